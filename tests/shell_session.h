// What the real-shell tests share: a fixture that starts bash, zsh or fish
// on a pseudo-terminal with a clean rc file in a small project, types a
// command line and Tab, and reads what the shell lists or puts on the line.
// A shell function named composer prints the words it was called with, so
// pressing Enter shows exactly what completion left on the line.
#ifndef TABRAKE_TESTS_SHELL_SESSION_H_
#define TABRAKE_TESTS_SHELL_SESSION_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/pty_session.h"
#include "tests/run_process.h"
#include "tests/test_util.h"

namespace tabrake::test_util {

// "require": php, a/log, a/cache, Z/core, monolog/monolog, "acme/big tool";
// "require-dev": a/log, b/test. No name is part of another, so a name that
// shows up anywhere in the shell's output was listed.
inline constexpr std::string_view kManifest = R"({
  "require": {"php": ">=8.2", "a/log": "^1", "a/cache": "^1", "Z/core": "*",
              "monolog/monolog": "^3", "acme/big tool": "^1"},
  "require-dev": {"a/log": "^1", "b/test": "^1"}
}
)";
inline const std::vector<std::string> kAllNames = {
    "Z/core", "a/cache",         "a/log", "acme/big tool",
    "b/test", "monolog/monolog", "php"};

struct LineCase {
  std::string typed;  // the line with its Tab presses
  std::string words;  // what composer then receives, joined by "|"
};

// What every shell must put on the line.
inline const std::vector<LineCase> kLineCases = {
    // A unique prefix is completed in place.
    {"composer update mo\t", "update|monolog/monolog"},
    // No second "php" after a blank: the word under the cursor is empty.
    {"composer update php \t", "update|php"},
    // A name with a blank stays one word.
    {"composer update acme\t", "update|acme/big tool"},
    {"composer.phar update mo\t", "update|monolog/monolog"},
};

inline constexpr const char* kBashCompletion =
    "/usr/share/bash-completion/bash_completion";

// The directory part of `path`.
std::string directory_of(const std::string& path);

// The absolute path of `name` on the test's PATH, or "" when there is none.
std::string find_program(const std::string& name);

// Runs `program` with `args` in `cwd` with the test's own PATH, and
// returns what it wrote.
ProcessResult run(const std::string& program,
                  const std::vector<std::string>& args,
                  const std::vector<std::string>& env = {},
                  const std::string& cwd = "");

// The one file in `dir` whose name ends in `suffix`, or "".
std::string find_file(const std::string& dir, std::string_view suffix);

// Why a test cannot run: loud, so that a missing shell is not mistaken
// for a pass.
std::string missing(const std::string& program);

// The names bash lists after `shown`: one per line with
// completion-display-width 0, between the echoed line and the prompt that
// bash draws again below the list.
std::vector<std::string> bash_listed(const std::string& shown);

class ShellSessionTest : public ::testing::Test {
 protected:
  // Makes the project, holding kManifest, and a private home.
  void SetUp() override;

  // A fresh environment: `bin_dir`, where tabrake is, first on PATH, and a
  // private home.
  std::vector<std::string> environment(std::string_view term,
                                       const std::string& bin_dir) const;

  // Starts `argv` in the project and waits for `prompt`. Null when the shell
  // does not come up; the failure is recorded.
  std::unique_ptr<PtySession> start(const std::vector<std::string>& argv,
                                    const std::vector<std::string>& env,
                                    const std::string& prompt);

  // Starts an interactive bash that reads only `rc` after the common setup:
  // one candidate per line, never a question or a pager.
  std::unique_ptr<PtySession> start_bash(
      const std::string& rc,
      const std::string& bin_dir = directory_of(TABRAKE_BINARY),
      const std::vector<std::string>& more_env = {});
  std::unique_ptr<PtySession> start_zsh(const std::string& rc);
  std::unique_ptr<PtySession> start_fish(const std::string& rc);

  // Types `line` (holding its Tab presses) and Enter, and returns the words
  // that the composer function received, joined by "|".
  std::string words_after(PtySession& shell, const std::string& line) const;

  // Types `keys` (a line and its Tab presses), then clears the line and
  // runs a mark: returns what the shell showed in between.
  std::string shown_after(PtySession& shell, const std::string& keys) const;

  // Waits for `marker` from byte `from` on, and then for the prompt after it,
  // and returns where the marker begins.
  std::size_t run_finished(PtySession& shell, std::size_t from,
                           std::string_view marker) const;

  // Checks each of `cases` in turn on `shell`.
  void expect_lines(PtySession& shell, const std::vector<LineCase>& cases);

  TempDir dir_;
  std::string prompt_;  // the running shell's prompt
  std::string project_;
  std::string home_;
};

}  // namespace tabrake::test_util

#endif  // TABRAKE_TESTS_SHELL_SESSION_H_
