// Completion in real interactive shells: bash, zsh and fish run on a
// pseudo-terminal with a clean rc file, the test types a command line and
// Tab, and reads what the shell lists or puts on the line. A shell function
// named composer prints the words it was called with, so pressing Enter shows
// exactly what completion left on the line.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/pty_session.h"
#include "tests/run_process.h"
#include "tests/test_util.h"

namespace tabrake {
namespace {

using test_util::make_dirs;
using test_util::plain_text;
using test_util::ProcessOptions;
using test_util::ProcessResult;
using test_util::PtySession;
using test_util::TempDir;
using test_util::write_file;

// "require": php, a/log, a/cache, Z/core, monolog/monolog, "acme/big tool";
// "require-dev": a/log, b/test. No name is part of another, so a name that
// shows up anywhere in the shell's output was listed.
constexpr std::string_view kManifest = R"({
  "require": {"php": ">=8.2", "a/log": "^1", "a/cache": "^1", "Z/core": "*",
              "monolog/monolog": "^3", "acme/big tool": "^1"},
  "require-dev": {"a/log": "^1", "b/test": "^1"}
}
)";
const std::vector<std::string> kAllNames = {
    "Z/core", "a/cache",         "a/log", "acme/big tool",
    "b/test", "monolog/monolog", "php"};

// Ends a listing check: clears the line (^E to its end, ^U back to its
// start) and runs `composer listed`, whose output marks the point by which
// the shell has shown everything before it.
constexpr std::string_view kClearAndMark =
    "\x05\x15"
    "composer listed\r";
constexpr std::string_view kMark = "ARGS:listed:END";

std::string directory_of(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

// The absolute path of `name` on the test's PATH, or "" when there is none.
std::string find_program(const std::string& name) {
  const char* path = getenv("PATH");
  std::string dirs =
      std::string(path != nullptr ? path : "") + ":/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// How zsh shows a listed name: blanks escaped with a backslash.
std::string zsh_quoted(const std::string& name) {
  std::string quoted;
  for (char c : name) {
    if (c == ' ') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted;
}

struct LineCase {
  std::string typed;  // the line with its Tab presses
  std::string words;  // what composer then receives, joined by "|"
};

// What every shell must put on the line.
const std::vector<LineCase> kLineCases = {
    // A unique prefix is completed in place.
    {"composer update mo\t", "update|monolog/monolog"},
    // No second "php" after a blank: the word under the cursor is empty.
    {"composer update php \t", "update|php"},
    // A name with a blank stays one word.
    {"composer update acme\t", "update|acme/big tool"},
    {"composer.phar update mo\t", "update|monolog/monolog"},
};

constexpr const char* kBashCompletion =
    "/usr/share/bash-completion/bash_completion";

// Runs `program` with `args` in `cwd` with the test's own PATH, and
// returns what it wrote.
ProcessResult run(const std::string& program,
                  const std::vector<std::string>& args,
                  const std::vector<std::string>& env = {},
                  const std::string& cwd = "") {
  ProcessOptions options;
  options.args = args;
  const char* path = getenv("PATH");
  options.env = {
      "PATH=" + std::string(path != nullptr ? path : "/usr/bin:/bin"),
      "LC_ALL=C"};
  options.env.insert(options.env.end(), env.begin(), env.end());
  options.cwd = cwd;
  return test_util::run_process(program, options);
}

// The one file in `dir` whose name ends in `suffix`, or "".
std::string find_file(const std::string& dir, std::string_view suffix) {
  std::string found;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return found;
  while (dirent* entry = readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name.ends_with(suffix)) found = dir + "/" + std::string(name);
  }
  closedir(listing);
  return found;
}

class ShellCompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = dir_.path() + "/project";
    home_ = dir_.path() + "/home";
    make_dirs(project_);
    make_dirs(home_);
    write_file(project_ + "/composer.json", kManifest);
  }

  // A fresh environment: `bin_dir`, where tabrake is, first on PATH, and a
  // private home.
  std::vector<std::string> environment(std::string_view term,
                                       const std::string& bin_dir) const {
    return {"PATH=" + bin_dir + ":/usr/local/bin:/usr/bin:/bin",
            "HOME=" + home_, "TERM=" + std::string(term), "LANG=C.UTF-8"};
  }

  // Starts `argv` in the project and waits for `prompt`. Null when the shell
  // does not come up; the failure is recorded.
  std::unique_ptr<PtySession> start(const std::vector<std::string>& argv,
                                    const std::vector<std::string>& env,
                                    const std::string& prompt) {
    auto session = std::make_unique<PtySession>(argv, env, project_);
    if (!session->error().empty()) {
      ADD_FAILURE() << "cannot start " << argv[0] << ": " << session->error();
      return nullptr;
    }
    prompt_ = prompt;
    if (!session->wait_for(prompt, 0)) {
      ADD_FAILURE() << argv[0] << " showed no prompt:\n"
                    << plain_text(session->output());
      return nullptr;
    }
    return session;
  }

  // Starts an interactive bash that reads only `rc` after the common setup:
  // one candidate per line, never a question or a pager.
  std::unique_ptr<PtySession> start_bash(
      const std::string& rc,
      const std::string& bin_dir = directory_of(TABRAKE_BINARY),
      const std::vector<std::string>& more_env = {}) {
    std::string bash = find_program("bash");
    if (bash.empty()) return nullptr;
    std::string rc_path = dir_.path() + "/bashrc";
    write_file(rc_path,
               "PS1='bash-test$ '\n"
               "bind 'set completion-display-width 0'\n"
               "bind 'set completion-query-items 0'\n"
               "bind 'set page-completions off'\n"
               "bind 'set bell-style none'\n"
               "composer() { local IFS='|'; printf 'ARGS:%s:END\\n' \"$*\"; }\n"
               "composer.phar() { composer \"$@\"; }\n" +
                   rc);
    std::vector<std::string> env = environment("dumb", bin_dir);
    env.insert(env.end(), more_env.begin(), more_env.end());
    return start({bash, "--noprofile", "--rcfile", rc_path, "-i"}, env,
                 "bash-test$ ");
  }

  std::unique_ptr<PtySession> start_zsh(const std::string& rc) {
    std::string zsh = find_program("zsh");
    if (zsh.empty()) return nullptr;
    std::string zdotdir = dir_.path() + "/zdotdir";
    make_dirs(zdotdir);
    write_file(zdotdir + "/.zshrc",
               "PS1='zsh-test%# '\n"
               "unsetopt beep\n"
               "composer() { local IFS='|'; print -r -- \"ARGS:$*:END\"; }\n"
               "composer.phar() { composer \"$@\"; }\n" +
                   rc);
    std::vector<std::string> env =
        environment("xterm", directory_of(TABRAKE_BINARY));
    env.push_back("ZDOTDIR=" + zdotdir);
    // -d: no global rc files, only ours.
    return start({zsh, "-d", "-i"}, env, "zsh-test");
  }

  std::unique_ptr<PtySession> start_fish(const std::string& rc) {
    std::string fish = find_program("fish");
    if (fish.empty()) return nullptr;
    std::string rc_path = dir_.path() + "/config.fish";
    write_file(rc_path,
               "function fish_prompt; printf 'fish-test> '; end\n"
               "set -g fish_greeting\n"
               "function composer\n"
               "  printf 'ARGS:%s:END\\n' (string join '|' -- $argv)\n"
               "end\n"
               "function composer.phar; composer $argv; end\n" +
                   rc);
    return start({fish, "--no-config", "--interactive", "--init-command",
                  "source " + rc_path},
                 environment("xterm", directory_of(TABRAKE_BINARY)),
                 "fish-test> ");
  }

  // Types `line` (holding its Tab presses) and Enter, and returns the words
  // that the composer function received, joined by "|".
  std::string words_after(PtySession& shell, const std::string& line) const {
    std::size_t from = shell.output().size();
    EXPECT_TRUE(shell.type(line + "\r"));
    std::size_t end = run_finished(shell, from, ":END");
    std::string text = plain_text(shell.output().substr(from, end - from));
    std::size_t begin = text.rfind("ARGS:");
    if (begin == std::string::npos) return "";
    return text.substr(begin + 5);
  }

  // Types `keys` (a line and its Tab presses), then clears the line and
  // runs the mark: returns what the shell showed in between.
  std::string shown_after(PtySession& shell, const std::string& keys) const {
    std::size_t from = shell.output().size();
    EXPECT_TRUE(shell.type(keys));
    EXPECT_TRUE(shell.type(kClearAndMark));
    std::size_t end = run_finished(shell, from, kMark);
    return plain_text(shell.output().substr(from, end - from));
  }

  // Waits for `marker` from byte `from` on, and then for the prompt after it,
  // and returns where the marker begins. Typing before the prompt is back
  // would reach the terminal while the shell is not reading it: the
  // terminal's own line editing would then take the keys (^U erasing what
  // was typed, Tab staying a plain character).
  std::size_t run_finished(PtySession& shell, std::size_t from,
                           std::string_view marker) const {
    if (!shell.wait_for(marker, from)) {
      ADD_FAILURE() << "no " << marker << " in:\n"
                    << plain_text(shell.output().substr(from));
      return shell.output().size();
    }
    std::size_t end = shell.output().find(marker, from);
    EXPECT_TRUE(shell.wait_for(prompt_, end))
        << "no prompt after the command:\n"
        << plain_text(shell.output().substr(end));
    return end;
  }

  // Checks each of `cases` in turn on `shell`.
  void expect_lines(PtySession& shell, const std::vector<LineCase>& cases) {
    for (const LineCase& c : cases) {
      SCOPED_TRACE(c.typed);
      EXPECT_EQ(words_after(shell, c.typed), c.words);
    }
  }

  TempDir dir_;
  std::string prompt_;  // the running shell's prompt
  std::string project_;
  std::string home_;
};

// Why a test cannot run: loud, so that a missing shell is not mistaken
// for a pass.
std::string missing(const std::string& program) {
  return "*** " + program +
         " is not installed: its real-shell completion test cannot run "
         "(scripts/setup.sh installs it) ***";
}

// The names bash lists after `shown`: one per line with
// completion-display-width 0, between the echoed line and the prompt that
// bash draws again below the list.
std::vector<std::string> bash_listed(const std::string& shown) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < shown.size()) {
    std::size_t end = shown.find('\n', start);
    if (end == std::string::npos) end = shown.size();
    lines.push_back(shown.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string> listed;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].starts_with("bash-test$ ")) break;
    listed.push_back(lines[i]);
  }
  return listed;
}

// Each name of the manifest is shown exactly when it is in `expected`.
void expect_listed(const std::string& shown,
                   const std::vector<std::string>& expected, bool zsh) {
  for (const std::string& name : kAllNames) {
    SCOPED_TRACE(name);
    bool wanted =
        std::find(expected.begin(), expected.end(), name) != expected.end();
    std::string form = zsh ? zsh_quoted(name) : name;
    EXPECT_EQ(shown.find(form) != std::string::npos, wanted) << shown;
  }
}

TEST_F(ShellCompletionTest, BashPlainFormListsAndCompletesInPlace) {
  if (find_program("bash").empty()) GTEST_SKIP() << missing("bash");
  auto bash = start_bash("complete -C '" + std::string(TABRAKE_BINARY) +
                         "' composer\n");
  ASSERT_NE(bash, nullptr);
  EXPECT_EQ(bash_listed(shown_after(*bash, "composer update a/\t\t")),
            (std::vector<std::string>{"a/cache", "a/log"}));
  // The cursor moved back three characters (^B), behind a two-byte
  // character: bash counts COMP_POINT in characters as tabrake does, so the
  // word is a/, not a/l.
  EXPECT_EQ(bash_listed(shown_after(
                *bash, "composer update \u00e9 a/log\x02\x02\x02\t\t")),
            (std::vector<std::string>{"a/cache", "a/log"}));
  EXPECT_EQ(words_after(*bash, "composer update mo\t"),
            "update|monolog/monolog");
}

TEST_F(ShellCompletionTest, BashSnippetListsEveryNameAfterUpdate) {
  if (find_program("bash").empty()) GTEST_SKIP() << missing("bash");
  auto bash = start_bash("source '" + std::string(TABRAKE_SOURCE_DIR) +
                         "/shell/tabrake.bash'\n");
  ASSERT_NE(bash, nullptr);
  // Bash sorts and merges the list: a/log of both sections shows once, and
  // the name with a blank is one candidate.
  EXPECT_EQ(bash_listed(shown_after(*bash, "composer update \t\t")), kAllNames);
  EXPECT_EQ(bash_listed(shown_after(*bash, "composer update a/\t\t")),
            (std::vector<std::string>{"a/cache", "a/log"}));
  expect_lines(*bash, kLineCases);
}

TEST_F(ShellCompletionTest, ZshThroughBashcompinit) {
  if (find_program("zsh").empty()) GTEST_SKIP() << missing("zsh");
  std::string snippet = std::string(TABRAKE_SOURCE_DIR) + "/shell/tabrake.zsh";
  // compinit first, as the snippet asks; and without it, which the snippet
  // then runs itself.
  for (std::string init : {"autoload -Uz compinit && compinit -u\n", ""}) {
    SCOPED_TRACE(init);
    auto zsh = start_zsh(init + "source '" + snippet + "'\n");
    ASSERT_NE(zsh, nullptr);
    // One Tab lists when the word is ambiguous.
    expect_listed(shown_after(*zsh, "composer update a/\t"),
                  {"a/cache", "a/log"}, true);
    expect_listed(shown_after(*zsh, "composer update \t"), kAllNames, true);
    expect_lines(*zsh, kLineCases);
  }
}

TEST_F(ShellCompletionTest, FishCompletionFile) {
  if (find_program("fish").empty()) GTEST_SKIP() << missing("fish");
  // Installed as composer.fish first on the completion path, as a user's
  // ~/.config/fish/completions/composer.fish would be.
  std::string completions = dir_.path() + "/fish-completions";
  make_dirs(completions);
  write_file(completions + "/composer.fish",
             test_util::read_file(std::string(TABRAKE_SOURCE_DIR) +
                                  "/shell/tabrake.fish"));
  auto fish = start_fish("set -g fish_complete_path '" + completions +
                         "' $fish_complete_path\n");
  ASSERT_NE(fish, nullptr);
  expect_listed(shown_after(*fish, "composer update a/\t"),
                {"a/cache", "a/log"}, false);
  expect_listed(shown_after(*fish, "composer update \t"), kAllNames, false);
  expect_lines(*fish, kLineCases);
}

// The Debian package of this build tree, unpacked: it holds the program,
// the man page and the snippets, its tabrake completes, and bash-completion
// loads its snippet on demand for composer and composer.phar.
TEST_F(ShellCompletionTest, DebianPackageWorksUnpacked) {
  std::string dpkg_deb = find_program("dpkg-deb");
  if (dpkg_deb.empty()) GTEST_SKIP() << missing("dpkg-deb");
  if (find_program("bash").empty()) GTEST_SKIP() << missing("bash");
  if (access(kBashCompletion, R_OK) != 0) {
    GTEST_SKIP() << missing("bash-completion");
  }
  std::string packages = dir_.path() + "/packages";
  ProcessResult built = run(
      TABRAKE_CPACK, {"-G", "DEB", "-B", packages, "--config",
                      std::string(TABRAKE_BUILD_DIR) + "/CPackConfig.cmake"});
  ASSERT_EQ(built.exit_status, 0) << built.out << built.err;
  std::string deb = find_file(packages, ".deb");
  ASSERT_NE(deb, "") << built.out;

  ProcessResult fields = run(dpkg_deb, {"-f", deb, "Package", "Section"});
  EXPECT_EQ(fields.out, "Package: tabrake\nSection: utils\n");

  std::string root = dir_.path() + "/root";
  ProcessResult unpacked = run(dpkg_deb, {"-x", deb, root});
  ASSERT_EQ(unpacked.exit_status, 0) << unpacked.err;
  for (const char* file : {
           "usr/bin/tabrake",
           "usr/share/man/man1/tabrake.1.gz",
           "usr/share/tabrake/tabrake.bash",
           "usr/share/tabrake/tabrake.zsh",
           "usr/share/tabrake/tabrake.fish",
           "usr/share/bash-completion/completions/composer",
           "usr/share/bash-completion/completions/composer.phar",
       }) {
    struct stat status;
    EXPECT_EQ(stat((root + "/" + file).c_str(), &status), 0) << file;
  }

  ProcessResult completed =
      run(root + "/usr/bin/tabrake", {},
          {"COMP_LINE=composer update a/", "COMP_POINT=18"}, project_);
  EXPECT_EQ(completed.out, "a/cache\na/log\na/log\n");
  EXPECT_EQ(completed.exit_status, 0) << completed.err;

  // Nothing registers composer: bash-completion finds the snippet under
  // the unpacked share/ on the first Tab, and the snippet runs the unpacked
  // tabrake.
  auto bash =
      start_bash("source " + std::string(kBashCompletion) + "\n",
                 root + "/usr/bin", {"XDG_DATA_DIRS=" + root + "/usr/share"});
  ASSERT_NE(bash, nullptr);
  EXPECT_EQ(bash_listed(shown_after(*bash, "composer.phar update a/\t\t")),
            (std::vector<std::string>{"a/cache", "a/log"}));
  expect_lines(*bash, kLineCases);
}

}  // namespace
}  // namespace tabrake
