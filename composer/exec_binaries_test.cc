/*
 * Tests exec_binaries against a real temporary bin folder, and bin_dir against a table of
 * environments, project folders and manifest settings. In that table, vendor_dir supplies the
 * vendor folder each case would use.
 */
#include "composer/exec_binaries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/test_util.h"

namespace tabrake {
namespace {

using test_util::make_dirs;
using test_util::TempDir;
using test_util::write_file;

// Joins with spaces so that a whole listing, order included, compares in one EXPECT_EQ.
std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += ' ';
    out += name;
  }
  return out;
}

ComposerEnvironment environment(std::vector<std::string> variables) {
  // A home that does not exist keeps the lookups away from the machine's own Composer home.
  variables.emplace_back("COMPOSER_HOME=/nonexistent/home");
  return ComposerEnvironment{std::move(variables), false};
}

TEST(ExecBinaries, ListsTheBinDirAsGlobDoesThenTheProjectsOwn) {
  TempDir dir;
  const std::string bin = dir.path() + "/bin";
  make_dirs(bin + "/folder");
  for (const char* name : {"phpunit", "phpunit.bat", "php-cs-fixer", ".hidden",
                           "Zeta", "doctrine.php"}) {
    write_file(bin + "/" + name, "#!/bin/sh\n");
  }
  // Entries are offered by name and never followed: a dangling link, a
  // FIFO that would block an open, and a link out of the folder alike.
  ASSERT_EQ(::symlink("/nonexistent", (bin + "/dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo((bin + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/etc/passwd", (bin + "/passwd").c_str()), 0);
  // Names a shell could misread are never offered.
  for (const char* name : {"with space", "quote'", "new\nline", "-rf",
                           "caf\xc3\xa9", "semi;colon", "dollar$"}) {
    write_file(bin + "/" + name, "");
  }
  // "bin/tool.bat" directly follows "bin/tool", so it is dropped. "scripts/run/" gives "run", as
  // the trailing slash is ignored, and "../evil name" is dropped for its space.
  const std::vector<std::string> own = {"bin/tool", "bin/tool.bat",
                                        "scripts/run/", "../evil name"};
  // The folder's names come first, sorted as bytes: "Zeta" precedes lowercase, ".hidden" is left
  // out, "phpunit.bat" is dropped after "phpunit", and the unsafe names are gone. The project's
  // own names follow.
  EXPECT_EQ(joined(exec_binaries(bin, own)),
            "Zeta dangling doctrine.php fifo folder passwd php-cs-fixer "
            "phpunit tool run");
}

TEST(ExecBinaries, MissingOrUnreadableFolderGivesTheOwnOnly) {
  TempDir dir;
  write_file(dir.path() + "/file", "");
  const std::vector<std::string> own = {"bin/console"};
  // A missing folder and a path to a plain file both list nothing, leaving only the own binaries.
  EXPECT_EQ(joined(exec_binaries(dir.path() + "/missing", own)), "console");
  EXPECT_EQ(joined(exec_binaries(dir.path() + "/file", {})), "");
}

TEST(ExecBinaries, StopsAtTheEntryBudget) {
  TempDir dir;
  for (int i = 0; i < 50; ++i) {
    write_file(dir.path() + "/b" + std::to_string(i), "");
  }
  // The budget caps entries read, not names offered, so fewer than 10 may come back.
  EXPECT_LE(exec_binaries(dir.path(), {}, 10).size(), 10u);
  EXPECT_EQ(exec_binaries(dir.path(), {}).size(), 50u);
}

TEST(ExecBinaries, BinDirAsComposerDecidesIt) {
  struct Case {
    std::vector<std::string> variables;
    std::string_view project_dir;
    std::optional<std::string> vendor;
    std::optional<std::string> bin;
    std::optional<std::string> expected;
  };
  // COMPOSER_BIN_DIR replaces the manifest's "tools" and, being relative, is joined to "app". A
  // trailing slash, as in "tools/", is dropped.
  const Case kCases[] = {
      {{}, "", std::nullopt, std::nullopt, "vendor/bin"},
      {{}, "app", std::nullopt, std::nullopt, "app/vendor/bin"},
      {{}, "", "lib/", std::nullopt, "lib/bin"},
      {{}, "", std::nullopt, "tools/", "tools"},
      {{}, "app", std::nullopt, "tools", "app/tools"},
      {{}, "app", std::nullopt, "/opt/bin", "/opt/bin"},
      {{}, "", "deps", "{$vendor-dir}/exe", "deps/exe"},
      {{"COMPOSER_BIN_DIR=env/bin"},
       "app",
       std::nullopt,
       "tools",
       "app/env/bin"},
      {{"COMPOSER_VENDOR_DIR=v"}, "", std::nullopt, std::nullopt, "v/bin"},
      // What only Composer can expand.
      {{}, "", std::nullopt, "{$home}/bin", std::nullopt},
      {{}, "", std::nullopt, "~/bin", std::nullopt},
  };
  for (const Case& c : kCases) {
    const ComposerEnvironment env = environment(c.variables);
    const std::optional<std::string> vendor =
        vendor_dir(env, "/nonexistent/home", c.project_dir, c.vendor);
    EXPECT_EQ(bin_dir(env, vendor, c.project_dir, c.bin), c.expected)
        << c.project_dir << " " << c.bin.value_or("(none)");
  }
}

}  // namespace
}  // namespace tabrake
