// Composer completion in a real interactive fish: fish's own composer
// completions for commands, options and scripts, tabrake for the project's
// package names. fish reads the first composer.fish along
// $fish_complete_path, which the tests lay out as fish does: the user's
// completions, the vendor directory, then fish's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/composer_project.h"

namespace tabrake {
namespace {

using test_util::find_program;
using test_util::Keystrokes;
using test_util::make_dirs;
using test_util::missing;
using test_util::write_file;

constexpr const char* kOwnComposer =
    "/usr/share/fish/completions/composer.fish";

// What fish's own completions do beyond the common table, and require,
// where a name composer.json requires is no new one and fish's own offers
// none.
const std::vector<Keystrokes> kFishKeystrokes = {
    // Composer's own descriptions, from the command table.
    {"composer \t",
     "",
     {"(Shows", "short", "information", "about", "Composer)"}},
    {"composer bu\t", "bump"},
    {"composer upd\t", "update"},
    {"composer update --no-\t", "", {"--no-autoloader"}},
    {"composer require ex\t", "require|ex"},
    // A value in the option's word: the option stays as typed.
    {"composer show --format=j\t", "show|--format=json"},
    {"composer update --with=mon\t", "update|--with=monolog/monolog"},
};

class FishCompletionTest : public test_util::ComposerProjectTest {
 protected:
  // Starts fish with `completions` as the vendor directory of the
  // completion path and Composer's home in ../composer-home.
  std::unique_ptr<test_util::PtySession> start_completing(
      const std::string& completions, const std::string& setup = "") {
    return start_fish("set -gx COMPOSER_HOME '" + root_ + "/composer-home'\n" +
                      "set -gx COMPOSER_CACHE_DIR '" + cache_dir() + "'\n" +
                      "set -g fish_complete_path '" + home_ +
                      "/.config/fish/completions' " + completions +
                      " $__fish_data_dir/completions\n" + setup);
  }
};

std::string skip_reason() {
  if (find_program("fish").empty()) return missing("fish");
  struct stat status;
  if (stat(kOwnComposer, &status) != 0) {
    return missing("fish's own composer completions");
  }
  return "";
}

// The source tree's fish files, quoted for fish.
const std::string kShellDir = "'" TABRAKE_SOURCE_DIR "/shells/fish'";

TEST_F(FishCompletionTest, Keystrokes) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  auto fish = start_completing(kShellDir);
  ASSERT_NE(fish, nullptr);
  expect_keystrokes(*fish, test_util::kKeystrokes, "fish-test>");
  expect_keystrokes(*fish, kFishKeystrokes, "fish-test>");
  // Where tabrake cannot read the manifest (here: there is none), nothing
  // answers: fish's own would read the lock beside it with Python, and a
  // lock without end would hold the Tab.
  make_dirs(root_ + "/locked");
  write_file(root_ + "/locked/composer.lock",
             R"({"packages": [{"name": "locked/one"}],
                 "packages-dev": [{"name": "locked/two"}]})");
  EXPECT_EQ(words_after(*fish, "cd ../locked; composer moved"), "moved");
  expect_keystrokes(*fish, {{"composer show \t", "", {}}}, "fish-test>");
}

TEST_F(FishCompletionTest, GlobalWithoutComposerHome) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  std::string xdg = prepare_default_home();
  auto fish = start_completing(kShellDir,
                               "set -e COMPOSER_HOME\n"
                               "set -gx XDG_CONFIG_HOME '" +
                                   xdg + "'\n");
  ASSERT_NE(fish, nullptr);
  expect_default_home(*fish);
}

// tabrake killed by a signal (it aborts when memory runs out) leaves the Tab
// to fish's own, with no word about it over the prompt; other jobs that a
// signal ends are still reported.
TEST_F(FishCompletionTest, NothingShownWhenTabrakeAborts) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  std::string bin = root_ + "/aborting";
  make_dirs(bin);
  write_file(bin + "/tabrake", "#!/bin/sh\nkill -ABRT $$\n");
  ASSERT_EQ(chmod((bin + "/tabrake").c_str(), 0755), 0);
  auto fish = start_completing(kShellDir, "set -gx PATH '" + bin + "' $PATH\n");
  ASSERT_NE(fish, nullptr);
  for (const char* typed :
       {"composer update \t", "composer -d ../app update \t"}) {
    SCOPED_TRACE(typed);
    std::string shown = shown_after(*fish, typed);
    EXPECT_EQ(shown.find("signal"), std::string::npos) << shown;
  }
  EXPECT_NE(shown_after(*fish, "sh -c 'kill -ABRT $$'\r").find("SIGABRT"),
            std::string::npos);
}

// tabrake removed under an open session, before the first Tab and after
// it: fish's own completion answers, its package names too, with no word
// over the prompt.
TEST_F(FishCompletionTest, RemovedUnderAnOpenSession) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  for (const bool tab_first : {false, true}) {
    SCOPED_TRACE(tab_first ? "after a Tab" : "before any Tab");
    const std::string installed = root_ + (tab_first ? "/after" : "/before");
    make_dirs(installed + "/bin");
    make_dirs(installed + "/completions");
    test_util::write_file(installed + "/bin/tabrake",
                          test_util::read_file(TABRAKE_BINARY));
    ASSERT_EQ(chmod((installed + "/bin/tabrake").c_str(), 0755), 0);
    for (const char* file : {"/composer.fish", "/composer.phar.fish"}) {
      test_util::write_file(
          installed + "/completions" + file,
          test_util::read_file(std::string(TABRAKE_SOURCE_DIR) +
                               "/shells/fish" + file));
    }
    auto fish = start_completing(
        "'" + installed + "/completions'",
        "set -gx PATH '" + installed + "/bin' (string match -v -- '" +
            test_util::directory_of(TABRAKE_BINARY) + "' $PATH)\n");
    ASSERT_NE(fish, nullptr);
    if (tab_first) {
      EXPECT_EQ(words_after(*fish, "composer update sym\t"),
                "update|symfony/console");
    }
    ASSERT_EQ(unlink((installed + "/bin/tabrake").c_str()), 0);
    for (const char* file : {"/composer.fish", "/composer.phar.fish"}) {
      ASSERT_EQ(unlink((installed + "/completions" + file).c_str()), 0);
    }
    const std::string shown = shown_after(*fish, "composer update --no-d\t");
    EXPECT_EQ(shown.find("nknown command"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("tabrake"), std::string::npos) << shown;
    EXPECT_EQ(words_after(*fish, "composer update --no-d\t"),
              "update|--no-dev");
    // fish's own helpers read the manifest with Python in tabrake's place.
    if (!find_program("python3").empty()) {
      EXPECT_EQ(words_after(*fish, "composer update sym\t"),
                "update|symfony/console");
    }
  }
}

// A subfolder takes the parent's manifest, as Composer does, the project
// being below the home; COMPOSER names another one.
TEST_F(FishCompletionTest, SubfolderAndComposerVariable) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  auto fish = start_completing(kShellDir,
                               "set -gx HOME '" + root_ + "'\ncd src/deep\n");
  ASSERT_NE(fish, nullptr);
  expect_keystrokes(*fish,
                    {{"composer update sym\t", "update|symfony/console"},
                     {"composer run-script \t", "", {"lint", "test"}}},
                    "fish-test>");
  fish = start_completing(kShellDir, "set -gx COMPOSER alt.json\n");
  ASSERT_NE(fish, nullptr);
  EXPECT_EQ(words_after(*fish, "composer remove al\t"), "remove|alt/one");
  // Set for the one command.
  fish = start_completing(kShellDir);
  ASSERT_NE(fish, nullptr);
  EXPECT_EQ(words_after(*fish, "COMPOSER=alt.json composer remove al\t"),
            "remove|alt/one");
}

// A config.fish that sources the snippet, with only fish's own completions
// on the path.
TEST_F(FishCompletionTest, SourcedSnippet) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  auto fish =
      start_completing("", "source '" + std::string(TABRAKE_SOURCE_DIR) +
                               "/shells/fish/tabrake.fish'\n");
  ASSERT_NE(fish, nullptr);
  expect_keystrokes(*fish, test_util::kSnippetKeystrokes, "fish-test>");
}

// Installed under /usr, the completion is in fish's vendor directory.
TEST_F(FishCompletionTest, InstalledWhereFishFindsIt) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  std::string destdir = install("/usr");
  // fish reads vendor_conf.d at start-up: here, by hand.
  write_file(project_ + "/composer.phar",
             "#!/bin/sh\nIFS='|'; printf 'ARGS:%s:END\\n' \"$*\"\n");
  ASSERT_EQ(chmod((project_ + "/composer.phar").c_str(), 0755), 0);
  auto fish = start_completing(
      "'" + destdir + "/usr/share/fish/vendor_completions.d'",
      "source '" + destdir + "/usr/share/fish/vendor_conf.d/tabrake.fish'\n");
  ASSERT_NE(fish, nullptr);
  expect_keystrokes(*fish,
                    {{"composer --working-dir=../app remove \t",
                      "",
                      {"laravel/framework", "pestphp/pest", "php"}},
                     {"composer.phar update --no-d\t", "update|--no-dev"},
                     {"./composer.phar update --no-d\t", "update|--no-dev"}},
                    "fish-test>");
}

// A lock and a manifest whose texts fish's menu shows: versions and
// descriptions of packages, scripts-descriptions; one crafted to set the
// terminal's title and split the line.
void write_described_project(const std::string& dir) {
  make_dirs(dir);
  write_file(dir + "/composer.json", R"({"require": {"acme/plain": "^1"},
      "scripts": {"fmt": "x", "lint": "y"},
      "scripts-descriptions": {"fmt": "Formats\tthe\ncode"}})");
  write_file(dir + "/composer.lock", R"({"packages": [
      {"name": "acme/plain", "version": "v1.2.3", "description": "Plain one"},
      {"name": "acme/crafted", "version": "2.0",
       "description": "\u001b]0;PWNED\u0007 tab\there\nnext"}]})");
}

// fish's menu shows what the engine gives after the tab: a package's
// version and description, a script's own description; nothing of a
// crafted text reaches the terminal but its characters.
TEST_F(FishCompletionTest, DescriptionsInTheMenu) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  write_described_project(root_ + "/described");
  auto fish = start_completing(kShellDir);
  ASSERT_NE(fish, nullptr);
  const std::size_t from = fish->output().size();
  expect_keystrokes(*fish,
                    {{"composer -d ../described update \t",
                      "",
                      {"acme/plain", "(v1.2.3", "Plain", "one)", "acme/crafted",
                       "(2.0", "]0;PWNED", "tab", "here", "next)"}},
                     {"composer -d ../described run-script \t",
                      "",
                      {"fmt", "(Formats", "the", "code)", "lint", "(Runs"}}},
                    "fish-test>");
  const std::string raw = fish->output().substr(from);
  EXPECT_EQ(raw.find("\x1b]0;PWNED"), std::string::npos);
  EXPECT_NE(raw.find("PWNED"), std::string::npos);
}

// composer.phar with a path, as fish reads it at start-up
// (vendor_conf.d), and PHP running composer.phar: completed as composer;
// any other line of php keeps fish's own file completion.
TEST_F(FishCompletionTest, ComposerPharWithAPathAndPhp) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  write_file(project_ + "/composer.phar",
             "#!/bin/sh\nIFS='|'; printf 'ARGS:%s:END\\n' \"$*\"\n");
  ASSERT_EQ(chmod((project_ + "/composer.phar").c_str(), 0755), 0);
  write_file(project_ + "/artisan", "<?php\n");
  auto fish = start_completing(
      kShellDir,
      "function php\n"
      "  printf 'ARGS:%s:END\\n' (string join '|' -- $argv)\n"
      "end\n"
      "source " TABRAKE_SOURCE_DIR "/shells/fish/conf.d/tabrake.fish\n");
  ASSERT_NE(fish, nullptr);
  expect_keystrokes(
      *fish,
      {{"./composer.phar update mon\t", "update|monolog/monolog"},
       {"./composer.phar upd\t", "update"},
       {"php composer.phar update mon\t",
        "composer.phar|update|monolog/monolog"},
       {"php -d memory_limit=-1 ./composer.phar update --no-d\t",
        "-d|memory_limit=-1|./composer.phar|update|--no-dev"},
       {"php composer.phar -d ../ap\t", "composer.phar|-d|../app/"},
       {"php art\t", "artisan"},
       {"php artisan art\t", "artisan|artisan"}},
      "fish-test>");
}

// Versions after "name:" from Composer's metadata cache, each with the
// word's name before it, in tabrake's order (newest first), not sorted
// again by fish.
TEST_F(FishCompletionTest, RequireVersionsInTheirOrder) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  cache_rocket_versions();
  auto fish = start_completing(kShellDir);
  ASSERT_NE(fish, nullptr);
  const std::string shown = shown_after(
      *fish, "complete -C 'composer require acme/rocket:' | string join ,\r");
  EXPECT_NE(shown.find("acme/rocket:^1.2,acme/rocket:~1.2.0,"
                       "acme/rocket:v2.0.0-beta1,"
                       "acme/rocket:v1.2.0,acme/rocket:v1.1.0,"
                       "acme/rocket:dev-main"),
            std::string::npos)
      << shown;
}

}  // namespace
}  // namespace tabrake
