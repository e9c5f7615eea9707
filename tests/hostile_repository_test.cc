// Completion in a cloned repository whose composer.json holds crafted
// package names: names that would run a command, expand history, split into
// other words or options, or reach the terminal as control characters once
// a shell puts them on the line or lists them. In bash (with
// bash-completion), zsh and fish, each manifest is completed with every way
// of pressing Tab, after no quote, an opening ' and an opening ", and the
// line is run: composer must receive either the word as typed or a valid
// name of the manifest, no command may have run, and nothing may be printed
// over the prompt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>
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
        "PROMPT_COMMAND='echo \"" + std::string(kReady) + "\"'\n"
        "source '" + bash_completion + "'\n"
        "source '" TABRAKE_SOURCE_DIR "/shells/bash/tabrake.bash'\n" + rc,
        directory_of(TABRAKE_BINARY),
        {"BASH_COMPLETION_COMPAT_DIR=" + root_ + "/empty",
         "XDG_DATA_DIRS=" + root_ + "/empty",
         "BASH_COMPLETION_USER_DIR=" + root_ + "/empty"});
  }

  std::unique_ptr<PtySession> start_completing_zsh() {
    return start_zsh(
        "setopt interactivecomments\n"
        "LISTMAX=10000\n"
        "zstyle ':completion:*:composer:*' fetch-packages no\n"
        "precmd() { print -r -- '" + std::string(kReady) + "' }\n"
        "fpath=('" TABRAKE_SOURCE_DIR "/shells/zsh' $fpath)\n"
        "autoload -Uz compinit && compinit -u -d '" + root_ + "/zcompdump'\n");
  }

  std::unique_ptr<PtySession> start_completing_fish() {
    return start_fish(
        "function __ready --on-event fish_prompt; echo '" +
        std::string(kReady) + "'; end\n"
        "set -g fish_complete_path '" + home_ + "/.config/fish/completions' '"
        TABRAKE_SOURCE_DIR "/shells/fish' $__fish_data_dir/completions\n");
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

}  // namespace
}  // namespace tabrake
