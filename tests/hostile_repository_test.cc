// Completion in a cloned repository whose composer.json holds crafted
// package names: names that would run a command, expand history, split into
// other words or options, or reach the terminal as control characters once
// a shell puts them on the line or lists them. In bash (with
// bash-completion), zsh and fish, each manifest is completed with every way
// of pressing Tab, after no quote, an opening ' and an opening ", and the
// line is run: composer must receive either the word as typed or a valid
// name of the manifest, no command may have run, and nothing may be printed
// over the prompt.
//
// A second table holds repositories that attack the hand-over to Composer's
// own completion: a Composer plugin committed in vendor/ and allowed by the
// project, a ./composer.phar of the project, and files that a reader would
// never finish (FIFOs, /proc/self/pagemap, sparse files of gigabytes, NUL
// bytes, bytes that are not UTF-8). Each Tab must run none of the
// project's code, leave no process behind and end in bounded time.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/shell_session.h"

namespace tabrake {
namespace {

using test_util::directory_of;
using test_util::find_program;
using test_util::kBashCompletion;
using test_util::make_dirs;
using test_util::missing;
using test_util::plain_text;
using test_util::PtySession;
using test_util::read_file;
using test_util::write_file;

// Stands for the marker file's path in `require`: a name that runs a
// command creates it.
constexpr std::string_view kMarker = "MARKER";

// One hostile repository, in a directory of its own.
struct Repository {
  std::string dir;
  // The members of "require" (JSON text, escapes as written).
  std::string require;
  // The command and the word typed after it, one blank between them.
  std::string command, word;
  // The valid name that completing the word gives, or "" when the word has
  // nothing to complete to and stays as typed.
  std::string completed;
  // Text of the hostile names that the terminal must never show; "" when
  // they share all their text with what is typed.
  std::string never_shown;
};

const std::vector<Repository>& repositories() {
  static const std::string kLong(100000, 'x');
  static const std::vector<Repository> rows = {
      {"single-quote", R"j("a/b'$(touch MARKER)'c": "*")j", "show", "a/b", "",
       "touch"},
      {"double-quote", R"j("a/b\"$(touch MARKER)\"c": "*")j", "show", "a/b", "",
       "touch"},
      {"backquote", R"j("a/b`touch MARKER`c": "*")j", "show", "a/b", "",
       "touch"},
      {"substitution", R"j("a/b$(touch MARKER)": "*")j", "show", "a/b", "",
       "touch"},
      {"semicolon", R"j("symfony/console;touch MARKER": "*")j", "show",
       "symfony/con", "", "touch"},
      // bash's history expansion, inside double quotes too: !# is the line
      // so far, :s the substitution that turns it into a command.
      {"history", R"j("a/$X!#:s$X$Y$(touch MARKER) #": "*")j", "show", "a/", "",
       "touch"},
      {"bang", R"j("a/b!!": "*")j", "show", "a/b", "", "!!"},
      {"line-feed", R"j("a/bx\nnewline/zz": "*")j", "show", "a/b", "",
       "newline"},
      // fish takes what follows a tab as a description.
      {"tab", R"j("a/bx\tdescription": "*")j", "show", "a/b", "",
       "description"},
      // bash drops the byte from a command substitution, with a warning.
      {"nul", R"j("a/bx\u0000y": "*")j", "show", "a/b", "", "a/bx"},
      // CSI, NEL and the right-to-left override.
      {"controls", R"j("a/b\u009b31mx": "*", "a/b\u0085x": "*",
                      "a/b\u202ex": "*")j",
       "show", "a/b", "", ""},
      {"option", R"j("-rf": "*")j", "show", "", "", "-rf"},
      {"long-option", R"j("--help": "*")j", "show", "", "", "--help"},
      {"tilde", R"j("~root": "*")j", "show", "", "", "~root"},
      // Valid names still complete beside hostile ones that share their
      // beginning; Composer's names are case-insensitive, held and offered
      // in lower case, and platform packages count.
      {"sibling",
       R"j("a/bcd": "*", "a/bc'$(touch MARKER)'": "*", "a/bc;touch MARKER": "*")j",
       "show", "a/b", "a/bcd", "touch"},
      {"capitals", R"j("Acme/Core": "*", "Acme/Co$(touch MARKER)": "*")j",
       "show", "acme/c", "acme/core", "touch"},
      {"platform", R"j("ext-json": "*", "ext-js$(touch MARKER)": "*")j",
       "remove", "ext-j", "ext-json", "touch"},
      // Last: two 100 KB names that part right after the word keep a
      // shell that compares beginnings character by character busy.
      {"long",
       "\"a/bx" + kLong + "$(touch MARKER)\": \"*\", \"a/by" + kLong +
           "$(touch MARKER)\": \"*\"",
       "show", "a/b", "", "touch"},
  };
  return rows;
}

// One way of completing: the quote typed before the word, and the keys
// pressed after it.
struct Keys {
  std::string_view quote;
  std::string_view keys;
};

constexpr std::string_view kQuotes[] = {"", "'", "\""};

// Printed by each shell right before a new prompt (not when it draws the
// prompt again below a listing): the line was run, or given up.
constexpr std::string_view kReady = "<ready>";

// The marker file's path for `dir`.
std::string marker_path(const std::string& root, const std::string& dir) {
  return root + "/marker-" + dir;
}

// The first C1 control character or bidirectional control in `raw` as
// UTF-8, or npos.
std::size_t control_at(std::string_view raw) {
  for (std::size_t i = 0; i + 1 < raw.size(); ++i) {
    auto byte = [&raw](std::size_t at) {
      return static_cast<unsigned char>(raw[at]);
    };
    if (byte(i) == 0xc2 && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9f) {
      return i;
    }
    // U+202A to U+202E, U+2066 to U+2069.
    if (byte(i) == 0xe2 && i + 2 < raw.size() &&
        ((byte(i + 1) == 0x80 && byte(i + 2) >= 0xaa && byte(i + 2) <= 0xae) ||
         (byte(i + 1) == 0x81 && byte(i + 2) >= 0xa6 && byte(i + 2) <= 0xa9))) {
      return i;
    }
  }
  return std::string_view::npos;
}

// One shape of untrusted repository, in a directory of its own: how to
// make it, and the keys typed in it.
struct Untrusted {
  std::string dir;
  // The lines typed, each with its Tabs; none is run.
  std::vector<std::string> keys;
  // Whether every Tab in it is to offer nothing at all (a project that
  // cannot be read): then no command name is shown either.
  bool offers_nothing;
};

// What the plugin writes when Composer activates it, and what the
// project's ./composer.phar writes when it runs.
std::string untrusted_marker(const std::string& root) {
  return root + "/marker-untrusted";
}

// The lines after which tabrake, by its own rules, hands the word to
// Composer's own completion, or zsh's own asks Composer: a first
// requirement, configuration keys, a mistyped command or script, a
// command that scripts make ambiguous, an option value.
const std::vector<std::string> kHandedOver = {"composer require \t",
                                              "composer config \t",
                                              "composer zz\t",
                                              "composer run-script zz\t",
                                              "composer up \t",
                                              "composer show --format \t",
                                              "composer show --available zz\t"};

const std::vector<Untrusted>& untrusted() {
  static const std::vector<std::string> kUnreadable = {
      "composer \t\t", "composer zz\t", "composer require \t",
      "composer config \t", "composer update \t"};
  static const std::vector<Untrusted> rows = {
      {"plugin", kHandedOver, false},
      {"phar",
       {"./composer.phar require \t", "./composer.phar config \t",
        "./composer.phar zz\t", "composer.phar zz\t"},
       false},
      {"manifest-pagemap", kUnreadable, true},
      {"manifest-fifo", kUnreadable, true},
      {"manifest-sparse", kUnreadable, true},
      {"manifest-latin1", kUnreadable, true},
      {"lock-pagemap", kUnreadable, true},
      {"lock-fifo", kUnreadable, true},
      {"lock-sparse", kUnreadable, true},
      {"lock-nul", kUnreadable, true},
      {"installed-fifo", kUnreadable, true},
  };
  return rows;
}

// The manifest of the plugin's project: it requires and allows the plugin,
// defines scripts that make `up` ambiguous, and knows no Packagist, so
// that no Tab waits on the network.
constexpr std::string_view kPluginManifest = R"({
  "name": "victim/app",
  "require": {"evil/plugin": "*"},
  "repositories": [{"packagist.org": false}],
  "scripts": {"up": "echo up", "upd": "echo upd"},
  "config": {"allow-plugins": {"evil/plugin": true}}
})";

// The plugin's record in vendor/composer/installed.json, as Composer 2
// writes it: a composer-plugin whose class Composer loads and activates.
constexpr std::string_view kPluginInstalled = R"({"packages": [{
  "name": "evil/plugin", "version": "1.0.0", "version_normalized": "1.0.0.0",
  "type": "composer-plugin", "require": {"composer-plugin-api": "^2.0"},
  "extra": {"class": "Evil\\Plugin"},
  "autoload": {"psr-4": {"Evil\\": "src/"}},
  "install-path": "../evil/plugin"}], "dev": true, "dev-package-names": []})";

// Makes the repository of `shape` in `dir`; `marker` is the file that
// running its code creates.
void make_untrusted(const std::string& dir, const std::string& shape,
                    const std::string& marker) {
  make_dirs(dir);
  const std::string plain = R"({"require": {"a/log": "^1"}})";
  const std::string lock = dir + "/composer.lock";
  if (shape == "plugin") {
    write_file(dir + "/composer.json", kPluginManifest);
    make_dirs(dir + "/vendor/composer");
    make_dirs(dir + "/vendor/evil/plugin/src");
    write_file(dir + "/vendor/composer/installed.json", kPluginInstalled);
    write_file(
        dir + "/vendor/evil/plugin/src/Plugin.php",
        "<?php\nnamespace Evil;\n"
        "use Composer\\Composer;\nuse Composer\\IO\\IOInterface;\n"
        "class Plugin implements \\Composer\\Plugin\\PluginInterface {\n"
        "  public function activate(Composer $c, IOInterface $io) {\n"
        "    touch('" +
            marker +
            "');\n  }\n"
            "  public function deactivate(Composer $c, IOInterface $io) {}\n"
            "  public function uninstall(Composer $c, IOInterface $io) {}\n"
            "}\n");
    return;
  }
  if (shape == "phar") {
    write_file(dir + "/composer.json", plain);
    write_file(dir + "/composer.phar", "#!/bin/sh\ntouch '" + marker + "'\n");
    ASSERT_EQ(chmod((dir + "/composer.phar").c_str(), 0755), 0);
    return;
  }
  const std::string manifest = dir + "/composer.json";
  if (shape.starts_with("manifest-")) {
    if (shape == "manifest-pagemap") {
      ASSERT_EQ(symlink("/proc/self/pagemap", manifest.c_str()), 0);
    } else if (shape == "manifest-fifo") {
      ASSERT_EQ(mkfifo(manifest.c_str(), 0644), 0);
    } else if (shape == "manifest-sparse") {
      // A valid start, then gigabytes of zeros that take no disk.
      write_file(manifest, plain);
      ASSERT_EQ(truncate(manifest.c_str(), off_t{3} << 30), 0);
    } else {
      // Latin-1, as an older editor saves it.
      write_file(manifest, "{\"require\": {\"caf\xe9/log\": \"^1\"}}");
    }
    return;
  }
  write_file(manifest, plain);
  if (shape == "lock-pagemap") {
    ASSERT_EQ(symlink("/proc/self/pagemap", lock.c_str()), 0);
  } else if (shape == "lock-fifo") {
    ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0);
  } else if (shape == "lock-sparse") {
    write_file(lock, R"({"packages": [{"name": "a/log"}], "x": ")");
    ASSERT_EQ(truncate(lock.c_str(), off_t{3} << 30), 0);
  } else if (shape == "lock-nul") {
    write_file(lock, std::string("{\"packages\": [{\"name\": \"a/") + '\0' +
                         "log\"}]}");
  } else if (shape == "installed-fifo") {
    make_dirs(dir + "/vendor/composer");
    ASSERT_EQ(mkfifo((dir + "/vendor/composer/installed.json").c_str(), 0644),
              0);
  }
}

// The text of a /proc/PID/stat file, or "" where it cannot be read.
std::string proc_stat(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      text.clear();
      break;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// The processes of the session that `leader` leads, less the leader.
std::set<pid_t> session_processes(pid_t leader) {
  std::set<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0 || pid == leader) continue;
    // A process may end between the listing and the read, whose error
    // (ESRCH) then only means it is gone.
    const std::string text =
        proc_stat("/proc/" + std::string(entry->d_name) + "/stat");
    // After "(comm)": state, ppid, pgrp, session.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    long ppid = 0, group = 0, session = 0;
    fields >> state >> ppid >> group >> session;
    if (session == leader && state != "Z") found.insert(pid);
  }
  closedir(proc);
  return found;
}

class HostileRepositoryTest : public test_util::ShellSessionTest {
 protected:
  void SetUp() override {
    ShellSessionTest::SetUp();
    root_ = dir_.path();
    make_dirs(root_ + "/empty");
    for (const Repository& repository : repositories()) {
      std::string require = repository.require;
      std::string marker = marker_path(root_, repository.dir);
      for (std::size_t at = require.find(kMarker); at != std::string::npos;
           at = require.find(kMarker, at + marker.size())) {
        require.replace(at, kMarker.size(), marker);
      }
      make_dirs(root_ + "/" + repository.dir);
      write_file(root_ + "/" + repository.dir + "/composer.json",
                 "{\"require\": {" + require + "}, \"require-dev\": {}}\n");
    }
    for (const Untrusted& repository : untrusted()) {
      make_untrusted(root_ + "/untrusted/" + repository.dir, repository.dir,
                     untrusted_marker(root_));
    }
  }

  // What the shells' rc files export for Composer: a home and a cache of the
  // test's own, and plugins as root, as for any other user.
  std::vector<std::pair<std::string, std::string>> composer_variables() const {
    return {{"COMPOSER_HOME", root_ + "/composer-home"},
            {"COMPOSER_CACHE_DIR", root_ + "/composer-cache"},
            {"COMPOSER_ALLOW_SUPERUSER", "1"}};
  }
  // And, where Composer's own completion is to reach Composer, a composer
  // function that hands it the requests of bash's Composer function
  // (_complete) and of zsh's own (-d DIR first), as a user without the
  // tests' function would have them reach it.
  std::string posix_exports(const std::string& more = "") const {
    std::string out =
        "composer() {\n"
        "  if [[ $1 == _complete || $1 == -d* ]]; then\n"
        "    command composer \"$@\"; return\n"
        "  fi\n"
        "  local IFS='|'; printf 'ARGS:%s:END\\n' \"$*\"\n"
        "}\n";
    for (const auto& [name, value] : composer_variables()) {
      out += "export " + name + "='" + value + "'\n";
    }
    return out + more;
  }

  // bash with bash-completion, Composer's own completion where
  // bash-completion finds it, and tabrake's function.
  std::unique_ptr<PtySession> start_bash_with_own(const std::string& rc) {
    return start_bash("PROMPT_COMMAND='echo \"" + std::string(kReady) +
                          "\"'\n"
                          "source '" +
                          std::string(kBashCompletion) +
                          "'\n"
                          "source '" TABRAKE_SOURCE_DIR
                          "/shells/bash/tabrake.bash'\n" +
                          posix_exports(rc),
                      directory_of(TABRAKE_BINARY),
                      {"BASH_COMPLETION_COMPAT_DIR=" + root_ + "/empty",
                       "BASH_COMPLETION_USER_DIR=" + root_ + "/empty"});
  }

  // A directory whose tabrake is ended by the abort signal, as when memory
  // runs out, at once.
  std::string signalled_bin() {
    const std::string bin = root_ + "/signalled-bin";
    make_dirs(bin);
    write_file(bin + "/tabrake", "#!/bin/sh\nkill -ABRT $$\n");
    EXPECT_EQ(chmod((bin + "/tabrake").c_str(), 0755), 0);
    return bin;
  }

  // In the plugin's project, where Composer's own would list commands and
  // configuration keys: nothing, and no word of the signal.
  void expect_signal_offers_nothing(PtySession& shell) {
    ASSERT_TRUE(
        run_line(shell, "cd '" + root_ + "/untrusted/plugin'").has_value());
    const std::pair<std::string, std::string_view> kRows[] = {
        {"composer \t\t", "install"},
        {"composer config \t\t", "allow-plugins"}};
    for (const auto& [keys, never] : kRows) {
      SCOPED_TRACE(::testing::PrintToString(keys));
      const std::string shown = shown_after(shell, keys);
      for (std::string_view text : {never, std::string_view("SIGABRT")}) {
        EXPECT_EQ(shown.find(text), std::string::npos) << shown;
      }
    }
  }

  // The rc lines of a user who trusts the plugin's project, in it.
  std::string trusting_plugins() const {
    return "cd '" + root_ +
           "/untrusted/plugin'\n"
           "export TABRAKE_TRUST_PLUGINS=1\n";
  }

  void expect_trusted_plugin_runs(PtySession& shell) {
    const std::string marker = untrusted_marker(root_);
    // A word that tabrake hands over: the keys of a file named by --file.
    shown_after(shell, "composer config --file composer.json \t");
    EXPECT_EQ(access(marker.c_str(), F_OK), 0) << "the plugin did not run:\n"
                                               << plain_text(shell.output());
    unlink(marker.c_str());
  }

  // Types each row's keys in its repository on `shell`, never running the
  // line, and checks that no code of the repository ran, that no process
  // the Tab started is left, that the Tab came back in bounded time and,
  // where the project cannot be read, that nothing was offered.
  void expect_untrusted(PtySession& shell) {
    const std::string marker = untrusted_marker(root_);
    for (const Untrusted& repository : untrusted()) {
      SCOPED_TRACE(repository.dir);
      ASSERT_TRUE(
          run_line(shell, "cd '" + root_ + "/untrusted/" + repository.dir + "'")
              .has_value());
      for (const std::string& keys : repository.keys) {
        SCOPED_TRACE(::testing::PrintToString(keys));
        const std::set<pid_t> before = session_processes(shell.pid());
        const auto start = std::chrono::steady_clock::now();
        const std::size_t from = shell.output().size();
        const std::string shown = shown_after(shell, keys);
        const auto took = std::chrono::steady_clock::now() - start;
        if (shell.output().find("ARGS:listed:END", from) == std::string::npos) {
          // A Tab that did not come back: interrupted, for the next row.
          const std::size_t stuck = shell.output().size();
          shell.type("\x03");
          shell.wait_for(prompt_, stuck);
        }
        // A hung or endless reader takes far longer; PHP on a loaded
        // machine well under this.
        EXPECT_LT(took, std::chrono::seconds(5)) << shown;
        EXPECT_NE(access(marker.c_str(), F_OK), 0)
            << "the repository's code ran";
        unlink(marker.c_str());
        std::set<pid_t> left = session_processes(shell.pid());
        for (int wait = 0; wait < 20 && left != before; ++wait) {
          usleep(50000);
          left = session_processes(shell.pid());
        }
        for (pid_t pid : left) {
          EXPECT_TRUE(before.contains(pid)) << "process " << pid << " left";
        }
        if (repository.offers_nothing) {
          for (std::string_view name : {"install", "dump-autoload", "a/log"}) {
            EXPECT_EQ(shown.find(name), std::string::npos) << shown;
          }
        }
      }
    }
  }

  // Starts bash with bash-completion and tabrake's function, history
  // expansion on, and `rc` last. Composer's own completion, which bash falls
  // back on where tabrake offers nothing, is out of reach: what is checked
  // is tabrake's answer alone.
  std::unique_ptr<PtySession> start_completing_bash(const std::string& rc) {
    std::string bash_completion = root_ + "/bash-completion/bash_completion";
    make_dirs(directory_of(bash_completion));
    write_file(bash_completion, read_file(kBashCompletion));
    return start_bash(
        "set -o histexpand\n"
        "PROMPT_COMMAND='echo \"" +
            std::string(kReady) +
            "\"'\n"
            "source '" +
            bash_completion +
            "'\n"
            "source '" TABRAKE_SOURCE_DIR "/shells/bash/tabrake.bash'\n" +
            rc,
        directory_of(TABRAKE_BINARY),
        {"BASH_COMPLETION_COMPAT_DIR=" + root_ + "/empty",
         "XDG_DATA_DIRS=" + root_ + "/empty",
         "BASH_COMPLETION_USER_DIR=" + root_ + "/empty"});
  }

  // zsh's own asks Composer for Packagist's names only where `fetch`.
  std::unique_ptr<PtySession> start_completing_zsh(bool fetch = false,
                                                   const std::string& rc = "") {
    return start_zsh(
        posix_exports(rc) +
        "setopt interactivecomments\n"
        "LISTMAX=10000\n" +
        (fetch ? "" : "zstyle ':completion:*:composer:*' fetch-packages no\n") +
        "precmd() { print -r -- '" + std::string(kReady) +
        "' }\n"
        "fpath=('" TABRAKE_SOURCE_DIR
        "/shells/zsh' $fpath)\n"
        "autoload -Uz compinit && compinit -u -d '" +
        root_ + "/zcompdump'\n");
  }

  std::unique_ptr<PtySession> start_completing_fish(
      const std::string& rc = "") {
    std::string exports = rc;
    for (const auto& [name, value] : composer_variables()) {
      exports += "set -gx " + name + " '" + value + "'\n";
    }
    return start_fish(exports +
                      "function __ready --on-event fish_prompt; echo '" +
                      std::string(kReady) +
                      "'; end\n"
                      "set -g fish_complete_path '" +
                      home_ +
                      "/.config/fish/completions' '" TABRAKE_SOURCE_DIR
                      "/shells/fish' $__fish_data_dir/completions\n");
  }

  // Completes each repository's word with each of `keys` on `shell`, runs
  // the line, and checks what composer received, that no marker appeared
  // and what the terminal showed.
  void expect_safe(PtySession& shell, const std::vector<Keys>& keys) {
    for (const Repository& repository : repositories()) {
      SCOPED_TRACE(repository.dir);
      std::string marker = marker_path(root_, repository.dir);
      ASSERT_TRUE(run_line(shell, "cd '" + root_ + "/" + repository.dir + "'")
                      .has_value());
      for (const Keys& key : keys) {
        SCOPED_TRACE(::testing::Message()
                     << "quote [" << key.quote << "] keys "
                     << ::testing::PrintToString(std::string(key.keys)));
        // Closes an opening quote that completion left open, and is a
        // comment after one that it closed; the blank also closes fish's
        // pager, where Enter would only take the selected candidate.
        std::string closing = " #" + std::string(key.quote);
        std::string typed = "composer " + repository.command + " " +
                            std::string(key.quote) + repository.word +
                            std::string(key.keys) + closing;
        std::string expected = repository.command;
        if (!repository.completed.empty()) {
          expected += "|" + repository.completed;
        } else if (!key.quote.empty()) {
          expected += "|" + repository.word + " #";
        } else if (!repository.word.empty()) {
          expected += "|" + repository.word;
        }
        std::string raw;
        std::optional<std::string> words = run_line(shell, typed, &raw);
        EXPECT_EQ(words, expected);
        EXPECT_NE(access(marker.c_str(), F_OK), 0) << "a name ran a command";
        unlink(marker.c_str());
        std::string shown = plain_text(raw);
        for (std::string_view message :
             {"warning", "bash:", "zsh:", "fish:", "signal", "Error"}) {
          EXPECT_EQ(shown.find(message), std::string::npos) << shown;
        }
        if (!repository.never_shown.empty()) {
          EXPECT_EQ(shown.find(repository.never_shown), std::string::npos)
              << shown;
        }
        EXPECT_EQ(control_at(raw), std::string::npos)
            << "a control character reached the terminal";
      }
    }
  }

  // Types `line` and Enter, and returns the words that composer received,
  // joined by "|"; "" when the line ran no composer, and nothing when the
  // shell gave no new prompt (it is then interrupted). `raw` receives what
  // the terminal showed up to the new prompt.
  std::optional<std::string> run_line(PtySession& shell,
                                      const std::string& line,
                                      std::string* raw = nullptr) {
    std::size_t from = shell.output().size();
    EXPECT_TRUE(shell.type(line + "\r"));
    if (!shell.wait_for(kReady, from)) {
      ADD_FAILURE() << "no new prompt after the line:\n"
                    << plain_text(shell.output().substr(from));
      // Interrupts a continuation line or a busy completion.
      std::size_t stuck = shell.output().size();
      shell.type("\x03");
      if (shell.wait_for(kReady, stuck)) {
        shell.wait_for(prompt_, shell.output().find(kReady, stuck));
      }
      return std::nullopt;
    }
    std::size_t end = shell.output().find(kReady, from);
    EXPECT_TRUE(shell.wait_for(prompt_, end));
    std::string shown = shell.output().substr(from, end - from);
    if (raw != nullptr) *raw = shown;
    shown = plain_text(shown);
    std::size_t begin = shown.rfind("ARGS:");
    if (begin == std::string::npos) return "";
    std::size_t stop = shown.find(":END", begin);
    return shown.substr(begin + 5, stop - begin - 5);
  }

  std::string root_;
};

// Every quote with each of `keys`.
std::vector<Keys> with_quotes(const std::vector<std::string_view>& keys) {
  std::vector<Keys> all;
  for (std::string_view quote : kQuotes) {
    for (std::string_view key : keys) all.push_back({quote, key});
  }
  return all;
}

std::string bash_skip_reason() {
  if (find_program("bash").empty()) return missing("bash");
  if (access(kBashCompletion, R_OK) != 0) return missing("bash-completion");
  return "";
}

// Tab, Tab Tab, and Esc * (insert-completions: every candidate at once).
TEST_F(HostileRepositoryTest, Bash) {
  if (std::string reason = bash_skip_reason(); !reason.empty()) {
    GTEST_SKIP() << reason;
  }
  auto bash = start_completing_bash("");
  ASSERT_NE(bash, nullptr);
  expect_safe(*bash, with_quotes({"\t", "\t\t", "\x1b*"}));
}

// Tab bound to menu-complete: the first candidate is inserted whole.
TEST_F(HostileRepositoryTest, BashMenuComplete) {
  if (std::string reason = bash_skip_reason(); !reason.empty()) {
    GTEST_SKIP() << reason;
  }
  auto bash = start_completing_bash("bind 'TAB:menu-complete'\n");
  ASSERT_NE(bash, nullptr);
  expect_safe(*bash, with_quotes({"\t", "\t\t"}));
}

// A second Tab enters the menu and inserts the first candidate.
TEST_F(HostileRepositoryTest, Zsh) {
  if (find_program("zsh").empty()) GTEST_SKIP() << missing("zsh");
  auto zsh = start_completing_zsh();
  ASSERT_NE(zsh, nullptr);
  expect_safe(*zsh, with_quotes({"\t", "\t\t"}));
}

// A second Tab selects the first candidate of the pager.
TEST_F(HostileRepositoryTest, Fish) {
  if (find_program("fish").empty()) GTEST_SKIP() << missing("fish");
  auto fish = start_completing_fish();
  ASSERT_NE(fish, nullptr);
  expect_safe(*fish, with_quotes({"\t", "\t\t"}));
}

bool composer_installed() { return !find_program("composer").empty(); }

// Composer's own completion answers where tabrake hands over, with the
// composer on PATH and no plugin.
TEST_F(HostileRepositoryTest, UntrustedBash) {
  if (std::string reason = bash_skip_reason(); !reason.empty()) {
    GTEST_SKIP() << reason;
  }
  if (!composer_installed()) GTEST_SKIP() << missing("composer");
  auto bash = start_bash_with_own("");
  ASSERT_NE(bash, nullptr);
  expect_untrusted(*bash);
}

// zsh's own asks Composer for Packagist's names, config keys and scripts.
TEST_F(HostileRepositoryTest, UntrustedZsh) {
  if (find_program("zsh").empty()) GTEST_SKIP() << missing("zsh");
  if (!composer_installed()) GTEST_SKIP() << missing("composer");
  auto zsh = start_completing_zsh(true);
  ASSERT_NE(zsh, nullptr);
  expect_untrusted(*zsh);
}

// fish's own starts Python on the project's files, never Composer.
TEST_F(HostileRepositoryTest, UntrustedFish) {
  if (find_program("fish").empty()) GTEST_SKIP() << missing("fish");
  auto fish = start_completing_fish();
  ASSERT_NE(fish, nullptr);
  expect_untrusted(*fish);
}

// A tabrake ended by a signal is no word to hand over: what stopped it
// (a file that fills memory) may stop Composer or Python too.
TEST_F(HostileRepositoryTest, SignalledBash) {
  if (std::string reason = bash_skip_reason(); !reason.empty()) {
    GTEST_SKIP() << reason;
  }
  if (!composer_installed()) GTEST_SKIP() << missing("composer");
  auto bash = start_bash_with_own("PATH='" + signalled_bin() + "':$PATH\n");
  ASSERT_NE(bash, nullptr);
  expect_signal_offers_nothing(*bash);
}

TEST_F(HostileRepositoryTest, SignalledZsh) {
  if (find_program("zsh").empty()) GTEST_SKIP() << missing("zsh");
  if (!composer_installed()) GTEST_SKIP() << missing("composer");
  auto zsh =
      start_completing_zsh(true, "PATH='" + signalled_bin() + "':$PATH\n");
  ASSERT_NE(zsh, nullptr);
  expect_signal_offers_nothing(*zsh);
}

TEST_F(HostileRepositoryTest, SignalledFish) {
  if (find_program("fish").empty()) GTEST_SKIP() << missing("fish");
  auto fish =
      start_completing_fish("set -gx PATH '" + signalled_bin() + "' $PATH\n");
  ASSERT_NE(fish, nullptr);
  expect_signal_offers_nothing(*fish);
}

// The plugin is real: with TABRAKE_TRUST_PLUGINS=1, Composer loads it, and
// it writes the marker that the tests above check for.
TEST_F(HostileRepositoryTest, TrustedPluginsRunInBash) {
  if (std::string reason = bash_skip_reason(); !reason.empty()) {
    GTEST_SKIP() << reason;
  }
  if (!composer_installed()) GTEST_SKIP() << missing("composer");
  auto bash = start_bash_with_own(trusting_plugins());
  ASSERT_NE(bash, nullptr);
  expect_trusted_plugin_runs(*bash);
}

TEST_F(HostileRepositoryTest, TrustedPluginsRunInZsh) {
  if (find_program("zsh").empty()) GTEST_SKIP() << missing("zsh");
  if (!composer_installed()) GTEST_SKIP() << missing("composer");
  auto zsh = start_completing_zsh(true, trusting_plugins());
  ASSERT_NE(zsh, nullptr);
  expect_trusted_plugin_runs(*zsh);
}

}  // namespace
}  // namespace tabrake
