// Composer completion in a real interactive zsh with compinit: tabrake's
// answers, with zsh's own _composer where tabrake hands the word over. One
// Tab lists where zsh has nothing to insert.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/composer_project.h"

namespace tabrake {
namespace {

using test_util::find_program;
using test_util::Keystrokes;
using test_util::make_dirs;
using test_util::missing;
using test_util::read_file;
using test_util::write_file;

constexpr const char* kOwnComposer =
    "/usr/share/zsh/functions/Completion/Unix/_composer";

// What zsh's own _composer does beyond the common table.
const std::vector<Keystrokes> kZshKeystrokes = {
    // Composer's own commands and descriptions, from tabrake's table.
    {"composer \t",
     "",
     {"update", "u", "upgrade", "--", "dependencies", "composer.lock", "bump",
      "Increases"}},
    {"composer up\t", "", {"update", "upgrade"}},
    {"composer update --no-\t", "", {"--no-autoloader", "--no-audit"}},
    // A value in the option's word: the option stays as typed.
    {"composer show --format=j\t", "show|--format=json"},
    {"composer help \t", "", {"update", "require", "Increases"}},
    // The first Tab inserts "php", the second lists.
    {"composer why-not ph\t\t", "", {"php", "phpunit/phpunit"}},
};

class ZshCompletionTest : public test_util::ComposerProjectTest {
 protected:
  // Starts zsh with compinit over `fpath`, zsh's own _composer reachable,
  // and Composer's home in ../composer-home. Where zsh's own _composer asks
  // Composer (for the scripts), the real composer answers.
  std::unique_ptr<test_util::PtySession> start_completing(
      const std::string& setup) {
    return start_zsh(
        "LISTMAX=10000\n"
        "export COMPOSER_HOME='" +
        root_ +
        "/composer-home'\n"
        "export COMPOSER_CACHE_DIR='" +
        cache_dir() +
        "'\n"
        "export COMPOSER_ALLOW_SUPERUSER=1\n"
        // zsh's own would otherwise ask Packagist for every package name.
        "zstyle ':completion:*:composer:*' fetch-packages no\n"
        "composer() {\n"
        "  if [[ $* == *'run-script -l'* ]]; then command composer \"$@\"; "
        "return; fi\n"
        "  local IFS='|'; print -r -- \"ARGS:$*:END\"\n"
        "}\n" +
        setup);
  }

  std::string compinit() const {
    return "autoload -Uz compinit && compinit -u -d '" + root_ +
           "/zcompdump'\n";
  }
};

std::string skip_reason() {
  if (find_program("zsh").empty()) return missing("zsh");
  struct stat status;
  if (stat(kOwnComposer, &status) != 0) return missing("zsh's own _composer");
  return "";
}

TEST_F(ZshCompletionTest, Keystrokes) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  auto zsh = start_completing("fpath=('" + std::string(TABRAKE_SOURCE_DIR) +
                              "/shells/zsh' $fpath)\n" + compinit());
  ASSERT_NE(zsh, nullptr);
  expect_keystrokes(*zsh, test_util::kKeystrokes, "zsh-test");
  expect_keystrokes(*zsh, kZshKeystrokes, "zsh-test");
  // Where tabrake cannot read the manifest, nothing answers: zsh's own
  // would read the same files (and offer the packages in vendor/).
  make_dirs(root_ + "/broken/vendor/psr/log");
  EXPECT_EQ(words_after(*zsh, "composer -d ../broken update \t\t"),
            "-d|../broken|update");
}

TEST_F(ZshCompletionTest, GlobalWithoutComposerHome) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  std::string xdg = prepare_default_home();
  auto zsh = start_completing("fpath=('" + std::string(TABRAKE_SOURCE_DIR) +
                              "/shells/zsh' $fpath)\n" + compinit() +
                              "unset COMPOSER_HOME\n"
                              "export XDG_CONFIG_HOME='" +
                              xdg + "'\n");
  ASSERT_NE(zsh, nullptr);
  expect_default_home(*zsh);
}

// Options of every command, with Composer's own descriptions, from the
// engine's table, not zsh's own older one; each kind of names under its own
// label.
TEST_F(ZshCompletionTest, OptionsAndLabelsFromTheEngine) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  make_dirs(project_ + "/vendor/bin");
  write_file(project_ + "/vendor/bin/phpunit", "");
  write_file(project_ + "/vendor/bin/phpstan", "");
  auto zsh = start_completing(
      "fpath=('" + std::string(TABRAKE_SOURCE_DIR) + "/shells/zsh' $fpath)\n" +
      compinit() + "zstyle ':completion:*:descriptions' format '[%d]'\n");
  ASSERT_NE(zsh, nullptr);
  struct Listing {
    std::string typed;
    std::vector<std::string> listed, not_listed;
  };
  const std::vector<Listing> rows = {
      {"composer require --\t",
       {"--dry-run", "--fixed", "--no-install", "--with-all-dependencies",
        "--no-audit", "--prefer-install", "[option]"},
       {"--optimize", "--no-autoload"}},
      {"composer bump --\t", {"--dev-only", "--no-dev-only", "--dry-run"}, {}},
      {"composer show --format \t", {"json", "text", "[option value]"}, {}},
      {"composer config pre\t",
       {"preferred-install", "prepend-autoloader", "[setting key]"},
       {}},
      {"composer exec php\t", {"phpunit", "phpstan", "[binary]"}, {}},
  };
  for (const Listing& row : rows) {
    SCOPED_TRACE(row.typed);
    const std::string shown = shown_after(*zsh, row.typed);
    std::vector<std::string> words = test_util::listed_words(shown, "zsh-test");
    std::string text;
    for (const std::string& word : words) text += word + " ";
    const auto has = [&](const std::string& word) {
      return word.starts_with('[')
                 ? shown.find(word) != std::string::npos
                 : std::find(words.begin(), words.end(), word) != words.end();
    };
    for (const std::string& word : row.listed) {
      EXPECT_TRUE(has(word)) << word << " is not listed in:\n" << shown;
    }
    for (const std::string& word : row.not_listed) {
      EXPECT_FALSE(has(word)) << word << " is listed in:\n" << shown;
    }
    EXPECT_EQ(shown.find("[package"), std::string::npos) << shown;
  }
}

// What composer.json requires is never a new requirement: not where tabrake
// answers, nor where zsh's own does (fewer than two local names fit), which
// would find laravel/scout in vendor/ and in the manifest.
TEST_F(ZshCompletionTest, RequireNeverOffersWhatTheManifestRequires) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  make_dirs(root_ + "/scout/vendor/laravel/scout");
  make_dirs(root_ + "/scout/vendor/laravel/socialite");
  write_file(root_ + "/scout/composer.json",
             R"({"require": {"laravel/scout": "^10"}})");
  auto zsh =
      start_completing("fpath=('" + std::string(TABRAKE_SOURCE_DIR) +
                       "/shells/zsh' $fpath)\n" + compinit() + "cd ../scout\n");
  ASSERT_NE(zsh, nullptr);
  EXPECT_EQ(words_after(*zsh, "composer require laravel/sc\t"),
            "require|laravel/sc");
  // zsh's own still answers the rest.
  EXPECT_EQ(words_after(*zsh, "composer require laravel/so\t"),
            "require|laravel/socialite");
  EXPECT_EQ(words_after(*zsh, "composer require laravel/\t"),
            "require|laravel/socialite");
}

// One row of a table that counts tabrake's runs.
struct CountedRow {
  std::string typed, words;
  long runs;  // tabrake's runs so far
};

class ZshCountingTest : public ZshCompletionTest {
 protected:
  // Starts zsh as start_completing does, with `setup` first and a tabrake
  // on PATH that counts its runs.
  std::unique_ptr<test_util::PtySession> start_counting(
      const std::string& setup) {
    std::string bin = root_ + "/counting";
    runs_ = root_ + "/runs";
    make_dirs(bin);
    write_file(bin + "/tabrake", "#!/bin/sh\necho >>'" + runs_ + "'\nexec '" +
                                     TABRAKE_BINARY + "' \"$@\"\n");
    EXPECT_EQ(chmod((bin + "/tabrake").c_str(), 0755), 0);
    write_file(runs_, "");
    return start_completing(setup + "path=('" + bin +
                            "' $path)\n"
                            "fpath=('" +
                            TABRAKE_SOURCE_DIR + "/shells/zsh' $fpath)\n" +
                            compinit());
  }

  void expect_rows(test_util::PtySession& zsh,
                   const std::vector<CountedRow>& rows) {
    for (const CountedRow& row : rows) {
      SCOPED_TRACE(row.typed);
      EXPECT_EQ(words_after(zsh, row.typed), row.words);
      std::string log = read_file(runs_);
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), row.runs);
    }
  }

  std::string runs_;  // a line per run
};

// tabrake runs once per request (directory, line, cursor): a later Tab on
// the same line takes its answer, until the manifest changes.
TEST_F(ZshCountingTest, KeepsNamesUntilTheManifestChanges) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  // Names of a manifest changed in the last two seconds are not kept.
  sleep(3);
  auto zsh = start_counting("");
  ASSERT_NE(zsh, nullptr);
  expect_rows(*zsh, {{"composer update sym\t", "update|symfony/console", 1},
                     {"composer remove mon\t", "remove|monolog/monolog", 2},
                     {"composer -d ../app update la\t",
                      "-d|../app|update|laravel/framework", 3},
                     {"composer update -d ../app la\t",
                      "update|-d|../app|laravel/framework", 4},
                     {"composer update sym\t", "update|symfony/console", 4}});
  // The same size, another name.
  std::string text(test_util::kProject);
  text.replace(text.find("symfony/console"), 15, "symfony/consola");
  write_file(project_ + "/composer.json", text);
  expect_rows(*zsh, {{"composer update sym\t", "update|symfony/consola", 5}});
}

// A kept answer holds while the files tabrake read stay as they were: the
// installed.json of config.vendor-dir (not vendor/'s), and Composer's cache,
// which gains a package.
TEST_F(ZshCountingTest, KeptAnswersFollowTheFilesTabrakeRead) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  make_dirs(root_ + "/vendored/lib/composer");
  write_file(root_ + "/vendored/composer.json",
             R"({"require": {"a/one": "*"}, "config": {"vendor-dir": "lib"}})");
  const std::string installed = root_ + "/vendored/lib/composer/installed.json";
  write_file(installed,
             R"({"packages": [{"name": "a/one"}, {"name": "b/two"}]})");
  sleep(3);
  auto zsh = start_counting("");
  ASSERT_NE(zsh, nullptr);
  const std::string typed = "composer -d ../vendored update b/\t";
  expect_rows(*zsh, {{typed, "-d|../vendored|update|b/two", 1},
                     {typed, "-d|../vendored|update|b/two", 1}});
  write_file(installed,
             R"({"packages": [{"name": "a/one"}, {"name": "b/three"}]})");
  expect_rows(*zsh, {{typed, "-d|../vendored|update|b/three", 2}});

  // Two cached names start with acme/ro, then a third.
  const std::string require = "composer require acme/ro\t";
  expect_rows(*zsh, {{require, "require|acme/rocket", 3},
                     {require, "require|acme/rocket", 3}});
  write_file(
      cache_dir() + "/repo/https---repo.packagist.org/provider-acme~rover.json",
      "{}");
  expect_rows(*zsh, {{require, "require|acme/ro", 4}});
}

// With several matchers and completers, the completion system asks for the
// names of a Tab that matches nothing once for each: tabrake still runs
// once per Tab, where nothing is kept across Tabs (a directory without a
// manifest of its own, whose subdirectory holds one that Composer would not
// read) and where it fails (no manifest).
TEST_F(ZshCountingTest, RunsOncePerTabWithSeveralMatchers) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  make_dirs(root_ + "/nested/sub");
  write_file(root_ + "/nested/sub/composer.json",
             R"({"require": {"acme/widget": "^1"}, "require-dev": {}})");
  auto zsh = start_counting(
      "zstyle ':completion:*' matcher-list '' 'm:{a-z}={A-Z}' "
      "'r:|[._-]=* r:|=*'\n"
      "zstyle ':completion:*' completer _complete _approximate\n");
  ASSERT_NE(zsh, nullptr);
  expect_rows(
      *zsh,
      {{"composer -d ../nested update acme\t", "-d|../nested|update|acme", 1},
       {"composer -d ../nested update qqqq\t", "-d|../nested|update|qqqq", 2},
       {"composer -d ../nested update qqqq\t", "-d|../nested|update|qqqq", 3},
       {"composer -d ../empty update qqqq\t", "-d|../empty|update|qqqq", 4},
       // Asked before zsh's own _composer, which then finds
       // the answer of the same Tab.
       {"composer update qqqq\t", "update|qqqq", 5},
       {"composer config qqqq\t", "config|qqqq", 6}});
}

// tabrake removed under an open session, before the first Tab and after
// it: zsh's own _composer answers, with no word over the prompt. The
// session loads compinit's dump, as every shell does but the one that
// writes it (which fixes where each function file is, zsh's own too).
TEST_F(ZshCompletionTest, RemovedUnderAnOpenSession) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  for (const bool tab_first : {false, true}) {
    SCOPED_TRACE(tab_first ? "after a Tab" : "before any Tab");
    const std::string installed = root_ + (tab_first ? "/after" : "/before");
    make_dirs(installed + "/bin");
    make_dirs(installed + "/functions");
    write_file(installed + "/bin/tabrake", read_file(TABRAKE_BINARY));
    ASSERT_EQ(chmod((installed + "/bin/tabrake").c_str(), 0755), 0);
    write_file(
        installed + "/functions/_composer",
        read_file(std::string(TABRAKE_SOURCE_DIR) + "/shells/zsh/_composer"));
    const std::string setup = "path=('" + installed + "/bin' ${path:#" +
                              test_util::directory_of(TABRAKE_BINARY) +
                              "})\n"
                              "fpath=('" +
                              installed + "/functions' $fpath)\n" + compinit();
    unlink((root_ + "/zcompdump").c_str());
    ASSERT_NE(start_completing(setup), nullptr);
    auto zsh = start_completing(setup);
    ASSERT_NE(zsh, nullptr);
    if (tab_first) {
      EXPECT_EQ(words_after(*zsh, "composer update sym\t"),
                "update|symfony/console");
    }
    ASSERT_EQ(unlink((installed + "/bin/tabrake").c_str()), 0);
    ASSERT_EQ(unlink((installed + "/functions/_composer").c_str()), 0);
    const std::string shown = shown_after(*zsh, "composer update --no-d\t");
    EXPECT_EQ(shown.find("not found"), std::string::npos) << shown;
    EXPECT_NE(shown.find("--no-dev"), std::string::npos) << shown;
  }
}

// A subfolder takes the parent's manifest, as Composer does, the project
// being below the home; COMPOSER names another one.
TEST_F(ZshCompletionTest, SubfolderAndComposerVariable) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  const std::string setup = "fpath=('" + std::string(TABRAKE_SOURCE_DIR) +
                            "/shells/zsh' $fpath)\n" + compinit();
  auto zsh = start_completing(setup + "export HOME='" + root_ + "'\n" +
                              "cd src/deep\n");
  ASSERT_NE(zsh, nullptr);
  expect_keystrokes(*zsh,
                    {{"composer update sym\t", "update|symfony/console"},
                     {"composer run-script \t", "", {"lint", "test"}}},
                    "zsh-test");
  zsh = start_completing(setup + "export COMPOSER=alt.json\n");
  ASSERT_NE(zsh, nullptr);
  EXPECT_EQ(words_after(*zsh, "composer remove al\t"), "remove|alt/one");
  // Set for the one command: zsh leaves the assignment out of `words`.
  zsh = start_completing(setup);
  ASSERT_NE(zsh, nullptr);
  expect_keystrokes(
      *zsh,
      {{"COMPOSER=alt.json composer remove al\t", "remove|alt/one"},
       {"X=1 COMPOSER='alt.json' composer remove ot\t", "remove|other/two"},
       {"true; composer remove al\t", "remove|al"}},
      "zsh-test");
}

// A ~/.zshrc that sources the snippet, with compinit run first or not.
TEST_F(ZshCompletionTest, SourcedSnippet) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  std::string snippet =
      std::string(TABRAKE_SOURCE_DIR) + "/shells/zsh/tabrake.zsh";
  for (const std::string& init : {compinit(), std::string()}) {
    SCOPED_TRACE(init);
    auto zsh = start_completing(init + "source '" + snippet + "'\n");
    ASSERT_NE(zsh, nullptr);
    expect_keystrokes(*zsh, test_util::kSnippetKeystrokes, "zsh-test");
  }
}

// Installed under /usr, the function is in Debian's vendor-completions,
// which compinit reads before zsh's own functions; under any other prefix
// in site-functions.
TEST_F(ZshCompletionTest, InstalledWhereCompinitFindsIt) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  install("/usr/local");
  std::string destdir = install("/usr");
  struct stat status;
  EXPECT_EQ(stat((destdir + "/usr/local/share/zsh/site-functions/"
                            "_composer")
                     .c_str(),
                 &status),
            0);
  auto zsh = start_completing("fpath=('" + destdir +
                              "/usr/share/zsh/vendor-completions' $fpath)\n" +
                              compinit());
  ASSERT_NE(zsh, nullptr);
  expect_keystrokes(*zsh,
                    {{"composer --working-dir=../app remove \t",
                      "",
                      {"laravel/framework", "pestphp/pest", "php"}},
                     {"composer update --no-d\t", "update|--no-dev"}},
                    "zsh-test");
}

// PHP running composer.phar completes as composer.phar, through tabrake's
// _php in fpath; every other php line through zsh's own _php (its files
// and options).
TEST_F(ZshCompletionTest, PhpRunningComposerPhar) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  write_file(project_ + "/artisan.php", "<?php\n");
  auto zsh = start_completing(
      "php() { local IFS='|'; print -r -- \"ARGS:$*:END\"; }\n"
      "php8.3() { php \"$@\"; }\n"
      "fpath=('" +
      std::string(TABRAKE_SOURCE_DIR) + "/shells/zsh' $fpath)\n" + compinit());
  ASSERT_NE(zsh, nullptr);
  expect_keystrokes(
      *zsh,
      {{"php composer.phar update mon\t",
        "composer.phar|update|monolog/monolog"},
       {"php -d memory_limit=-1 ./composer.phar upd\t",
        "-d|memory_limit=-1|./composer.phar|update"},
       // zsh drops the slash it added, at Enter.
       {"php composer.phar -d ../ap\t", "composer.phar|-d|../app"},
       {"php art\t", "artisan.php"},
       {"php --versi\t", "--version"},
       // A PHP named with its version, as distributions install it.
       {"php8.3 composer.phar update mon\t",
        "composer.phar|update|monolog/monolog"}},
      "zsh-test");
}

// Names and descriptions in the menu as the project writes them: a
// script's colon is the name's, not the start of its description, and a
// backslash in a description (PHP namespaces: "The Hoa\\Compiler
// library.") is shown, not taken for an escape.
TEST_F(ZshCompletionTest, DescribedNamesAsWritten) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  make_dirs(root_ + "/described");
  write_file(root_ + "/described/composer.json",
             R"({"require": {"hoa/compiler": "*", "hoa/console": "*"},
                 "scripts": {"test:unit": "phpunit", "test:lint": "x"},
                 "scripts-descriptions": {"test:unit": "Runs Acme\\Unit"}})");
  write_file(root_ + "/described/composer.lock",
             R"({"packages": [
      {"name": "hoa/compiler", "description": "The Hoa\\Compiler library."},
      {"name": "hoa/console", "description": "The Hoa\\Console library."}],
                 "packages-dev": []})");
  auto zsh = start_completing("fpath=('" + std::string(TABRAKE_SOURCE_DIR) +
                              "/shells/zsh' $fpath)\n" + compinit() +
                              "cd ../described\n");
  ASSERT_NE(zsh, nullptr);
  std::string shown = shown_after(*zsh, "composer run-script test:\t");
  for (const char* text : {"test:unit", "test:lint", "Runs Acme\\Unit"}) {
    EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
  }
  EXPECT_EQ(shown.find("test\\:"), std::string::npos) << shown;
  shown = shown_after(*zsh, "composer update hoa/co\t");
  for (const char* text :
       {"The Hoa\\Compiler library.", "The Hoa\\Console library."}) {
    EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
  }
  EXPECT_EQ(words_after(*zsh, "composer run-script test:u\t"),
            "run-script|test:unit");
}

// Versions after "name:" from Composer's metadata cache, under their own
// label and in tabrake's order (newest first), not sorted again by zsh.
TEST_F(ZshCompletionTest, RequireVersionsInTheirOrder) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  cache_rocket_versions();
  auto zsh = start_completing(
      "fpath=('" + std::string(TABRAKE_SOURCE_DIR) + "/shells/zsh' $fpath)\n" +
      compinit() + "zstyle ':completion:*:descriptions' format '[%d]'\n");
  ASSERT_NE(zsh, nullptr);
  const std::string shown =
      shown_after(*zsh, "composer require acme/rocket:\t");
  EXPECT_NE(shown.find("[version]"), std::string::npos) << shown;
  const std::vector<std::string> words =
      test_util::listed_words(shown, "zsh-test");
  std::vector<std::string> versions;
  for (const std::string& word : words) {
    // zsh lists ^ and ~ quoted, as it inserts them.
    if (word == "\\^1.2" || word == "\\~1.2.0" || word == "v2.0.0-beta1" ||
        word == "v1.2.0" || word == "v1.1.0" || word == "dev-main") {
      versions.push_back(word);
    }
  }
  EXPECT_EQ(versions,
            (std::vector<std::string>{"\\^1.2", "\\~1.2.0", "v2.0.0-beta1",
                                      "v1.2.0", "v1.1.0", "dev-main"}))
      << shown;
  EXPECT_EQ(words_after(*zsh, "composer require acme/rocket:v1.1\t"),
            "require|acme/rocket:v1.1.0");
}

}  // namespace
}  // namespace tabrake
