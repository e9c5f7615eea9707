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
using test_util::kAllNames;
using test_util::kBashCompletion;
using test_util::kLineCases;
using test_util::make_dirs;
using test_util::missing;
using test_util::ProcessResult;
using test_util::run;
using test_util::write_file;

class ShellCompletionTest : public test_util::ShellSessionTest {};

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
  // Bash sorts the list: a/log of both sections shows once, and the name
  // with a blank is one candidate. update leaves the platform package php
  // out.
  std::vector<std::string> names = kAllNames;
  std::erase(names, "php");
  EXPECT_EQ(bash_listed(shown_after(*bash, "composer update \t\t")), names);
  EXPECT_EQ(bash_listed(shown_after(*bash, "composer update a/\t\t")),
            (std::vector<std::string>{"a/cache", "a/log"}));
  expect_lines(*bash, kLineCases);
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
           "usr/share/zsh/vendor-completions/_tabrake_composer",
           "usr/share/fish/vendor_completions.d/composer.fish",
           "usr/share/fish/vendor_completions.d/composer.phar.fish",
       }) {
    struct stat status;
    EXPECT_EQ(stat((root + "/" + file).c_str(), &status), 0) << file;
  }
  // Debian's composer package owns this name.
  struct stat status;
  EXPECT_NE(stat((root + "/usr/share/bash-completion/completions/composer")
                     .c_str(),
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
  auto bash = start_bash("source " + std::string(kBashCompletion) + "\n",
                         root + "/usr/bin",
                         {"XDG_DATA_DIRS=" + root + "/usr/share",
                          "BASH_COMPLETION_COMPAT_DIR=" + root +
                              "/etc/bash_completion.d"});
  ASSERT_NE(bash, nullptr);
  EXPECT_EQ(bash_listed(shown_after(*bash, "composer.phar update a/\t\t")),
            (std::vector<std::string>{"a/cache", "a/log"}));
  expect_lines(*bash, kLineCases);
}

}  // namespace
}  // namespace tabrake
