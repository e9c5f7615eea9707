// Completion in a real interactive bash (zsh and fish have files of their
// own): bash runs on a pseudo-terminal with a clean rc file, the test types
// a command line and Tab, and reads what the shell lists or puts on the
// line. A shell function named composer prints the words it was called
// with, so pressing Enter shows exactly what completion left on the line.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/shell_session.h"

namespace tabrake {
namespace {

using test_util::bash_listed;
using test_util::find_file;
using test_util::find_program;
using test_util::kBashCompletion;
using test_util::kLineCases;
using test_util::make_dirs;
using test_util::missing;
using test_util::ProcessResult;
using test_util::run;
using test_util::write_file;

class ShellCompletionTest : public test_util::ShellSessionTest {};

// What the completion function puts on the line: the plain form's cases,
// but a name Composer refuses (one with a blank) is never inserted.
std::vector<test_util::LineCase> function_line_cases() {
  std::vector<test_util::LineCase> cases = kLineCases;
  for (test_util::LineCase& line : cases) {
    if (line.words == "update|acme/big tool") line.words = "update|acme";
  }
  return cases;
}
const std::vector<test_util::LineCase> kFunctionLineCases =
    function_line_cases();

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

// The function sourced on its own, without bash-completion.
TEST_F(ShellCompletionTest, BashSnippetListsEveryNameAfterUpdate) {
  if (find_program("bash").empty()) GTEST_SKIP() << missing("bash");
  auto bash = start_bash("source '" + std::string(TABRAKE_SOURCE_DIR) +
                         "/shells/bash/tabrake.bash'\n");
  ASSERT_NE(bash, nullptr);
  // Bash sorts the list: a/log of both sections shows once, in lower case
  // as Composer holds names. update leaves the platform package php out,
  // and the name with a blank, which Composer refuses, is never offered.
  EXPECT_EQ(bash_listed(shown_after(*bash, "composer update \t\t")),
            (std::vector<std::string>{"a/cache", "a/log", "b/test",
                                      "monolog/monolog", "z/core"}));
  EXPECT_EQ(bash_listed(shown_after(*bash, "composer update a/\t\t")),
            (std::vector<std::string>{"a/cache", "a/log"}));
  expect_lines(*bash, kFunctionLineCases);
}

// The names are split without pathname expansion, and the user's own
// setting of it is left as it was.
TEST_F(ShellCompletionTest, BashSnippetKeepsTheGlobSetting) {
  if (find_program("bash").empty()) GTEST_SKIP() << missing("bash");
  for (const std::string noglob : {"", "f"}) {
    SCOPED_TRACE("set -" + noglob);
    auto bash = start_bash("source '" + std::string(TABRAKE_SOURCE_DIR) +
                           "/shells/bash/tabrake.bash'\n" +
                           (noglob.empty() ? "" : "set -f\n"));
    ASSERT_NE(bash, nullptr);
    EXPECT_EQ(words_after(*bash, "composer update mo\t ${-//[^f]/}x"),
              "update|monolog/monolog|" + noglob + "x");
  }
}

// The Debian package of this build tree, unpacked: it holds the program,
// the man page and the snippets, and none of Composer's file names; its
// tabrake completes, and bash-completion reads its loader at start-up,
// which registers the function for composer and composer.phar.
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
           "usr/share/doc/tabrake/copyright",
           "usr/share/tabrake/tabrake.bash",
           "usr/share/tabrake/tabrake.zsh",
           "usr/share/tabrake/tabrake.fish",
           "etc/bash_completion.d/tabrake",
           "usr/share/zsh/vendor-completions/_composer",
           "usr/share/fish/vendor_completions.d/composer.fish",
           "usr/share/fish/vendor_completions.d/composer.phar.fish",
           "usr/share/fish/vendor_completions.d/php.fish",
           "usr/share/fish/vendor_conf.d/tabrake.fish",
           "usr/share/zsh/vendor-completions/_php",
       }) {
    struct stat status;
    EXPECT_EQ(stat((root + "/" + file).c_str(), &status), 0) << file;
  }
  // Debian's composer package owns this name.
  struct stat status;
  EXPECT_NE(
      stat((root + "/usr/share/bash-completion/completions/composer").c_str(),
           &status),
      0);
  ProcessResult conffiles = run(
      "/bin/sh", {"-c", "\"$0\" --ctrl-tarfile \"$1\" | tar -xOf - ./conffiles",
                  dpkg_deb, deb});
  EXPECT_EQ(conffiles.out, "/etc/bash_completion.d/tabrake\n") << conffiles.err;

  ProcessResult completed =
      run(root + "/usr/bin/tabrake", {},
          {"COMP_LINE=composer update a/", "COMP_POINT=18"}, project_);
  EXPECT_EQ(completed.out, "a/cache\na/log\na/log\n");
  EXPECT_EQ(completed.exit_status, 0) << completed.err;

  // Nothing registers composer but the loader, from the unpacked etc/; it
  // finds the function beside the tabrake on PATH, the unpacked one.
  auto bash = start_bash(
      "source " + std::string(kBashCompletion) + "\n", root + "/usr/bin",
      {"XDG_DATA_DIRS=" + root + "/usr/share",
       "BASH_COMPLETION_COMPAT_DIR=" + root + "/etc/bash_completion.d"});
  ASSERT_NE(bash, nullptr);
  EXPECT_EQ(bash_listed(shown_after(*bash, "composer.phar update a/\t\t")),
            (std::vector<std::string>{"a/cache", "a/log"}));
  expect_lines(*bash, kFunctionLineCases);
}

}  // namespace
}  // namespace tabrake
