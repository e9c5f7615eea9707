// Composer completion in a real interactive bash with bash-completion, as a
// user types it: one table of keystrokes, run once with Composer's own
// completion installed beside tabrake's function and once without it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command_line/composer_commands.h"
#include "tests/composer_project.h"

namespace tabrake {
namespace {

using test_util::bash_listed;
using test_util::find_program;
using test_util::kBashCompletion;
using test_util::make_dirs;
using test_util::missing;
using test_util::read_file;
using test_util::write_file;

using test_util::kProjectPackages;
using test_util::without;

// One row: the keys typed, and either the words that composer receives
// once Enter is pressed (joined by "|"), or, when `words` is empty, exactly
// what bash lists, in its order.
struct BashKeystrokes {
  std::string typed;
  std::string words;
  std::vector<std::string> listed = {};
  // Listed only where Composer's own completion is installed; nothing
  // otherwise.
  bool composer_own = false;
  // The words where Composer's own completion is not installed, when they
  // differ from `words`.
  std::string words_alone = "";
};

// Composer's commands, their aliases and the project's scripts, in bash's
// sorted order, as Composer's own lists them.
std::vector<std::string> commands_and_scripts() {
  std::vector<std::string> names = {"lint", "test"};
  for (const Command& command : composer_commands()) {
    names.emplace_back(command.name);
    for (std::string_view alias : command.aliases) names.emplace_back(alias);
  }
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<BashKeystrokes>& keystrokes() {
  static const std::vector<BashKeystrokes> rows = {
      {"composer \t\t", "", commands_and_scripts()},
      // The command word is completed, never replaced by a package name.
      {"composer upd\t", "update"},
      {"composer u\t\t", "", {"u", "update", "upgrade"}},
      {"composer update\tmon\t", "update|monolog/monolog"},
      {"composer update --no-\t\t",
       "",
       {"--no-ansi", "--no-audit", "--no-autoloader", "--no-cache", "--no-dev",
        "--no-install", "--no-interaction", "--no-plugins", "--no-progress",
        "--no-scripts", "--no-suggest"}},
      {"composer update \t\t", "", kProjectPackages},
      {"composer update sym\t", "update|symfony/console"},
      {"composer update symfony/console \t\t", "",
       without(kProjectPackages, "symfony/console")},
      // remove keeps platform packages.
      {"composer remove mon\t", "remove|monolog/monolog"},
      {"composer remove ex\t", "remove|ext-json"},
      {"composer -d ../app update \t\t",
       "",
       {"laravel/framework", "pestphp/pest"}},
      // Every name on the line already: nothing more, and no hand-over to
      // Composer's own, which would offer them again.
      {"composer -d ../app update laravel/framework pestphp/pest \t\t", "", {}},
      {"composer update -d ../app \t\t",
       "",
       {"laravel/framework", "pestphp/pest"}},
      {"composer --working-dir=../app remove \t\t",
       "",
       {"laravel/framework", "pestphp/pest", "php"}},
      {"composer global update \t\t",
       "",
       {"laravel/installer", "phpstan/phpstan"}},
      {"composer.phar update mon\t", "update|monolog/monolog"},
      {"composer help up\t", "help|update"},
      {"composer update --with=sym\t", "update|--with=symfony/console"},
      {"composer outdated --ignore mon\t", "outdated|--ignore|monolog/monolog"},
      {"./composer.phar update p\t\t", "", {"phpunit/phpunit", "psr/log"}},
      // Scripts come from composer.json, as scripts and as commands.
      {"composer run-script \t\t", "", {"lint", "test"}},
      {"composer te\t", "test"},
      // A broken manifest: no name, and no message over the prompt.
      {"composer -d ../broken update \t\t", "", {}},
      // A name Composer would refuse (here one with a blank) is never
      // offered: nothing fits, and nothing else answers.
      {"composer -d ../blank update acme\t\t", "", {}},
      // Names of the lock file, here one that no manifest names.
      {"composer -d ../lockfile update symfony/\t",
       "-d|../lockfile|update|symfony/polyfill-mbstring"},
      // A broken lock file: the manifest's names still come.
      {"composer -d ../broken-lock update \t",
       "-d|../broken-lock|update|acme/solid"},
      // require: the packages Composer has cached.
      {"composer require acme/ro\t", "require|acme/rocket"},
      // Values Composer fixes, and config's keys: no PHP started.
      {"composer update --prefer-install=s\t",
       "update|--prefer-install=source"},
      {"composer config minimum-s\t", "config|minimum-stability"},
      // The cursor inside a word (C-b moves it back): only what precedes it
      // is completed. On the blanks before a typed name: that name is on
      // the line, not under the cursor.
      {"composer update monx\x02\t", "update|monolog/monologx"},
      {"composer update  symfony/console" + std::string(16, '\x02') + "\t\t",
       "", without(kProjectPackages, "symfony/console")},
  };
  return rows;
}

// The shell function that stands for composer: it prints its words, and
// hands Composer's own completion requests to the real composer.
const std::string kComposerFunction =
    "composer() {\n"
    "  if [[ $1 == _complete ]]; then command composer \"$@\"; return; fi\n"
    "  local IFS='|'; printf 'ARGS:%s:END\\n' \"$*\"\n"
    "}\n";

bool composer_installed() {
  return !find_program("composer").empty() &&
         access("/usr/share/bash-completion/completions/composer", R_OK) == 0;
}

class BashCompletionTest : public test_util::ComposerProjectTest {
 protected:
  void SetUp() override {
    ComposerProjectTest::SetUp();
    // A second name with a blank: bash then inserts only their common
    // beginning.
    write_file(root_ + "/blank/composer.json",
               R"({"require": {"acme/big tool": "^1", "acme/big toy": "^1"},
                   "require-dev": {}})");
    make_dirs(root_ + "/bash-completion");
  }

  // Starts bash with bash-completion and tabrake's function. Composer's own
  // completion is found where bash-completion looks when `composer_own`;
  // otherwise bash-completion's script runs from a copy in a directory of
  // its own, and no directory it searches holds a composer file.
  std::unique_ptr<test_util::PtySession> start_completing(
      bool composer_own, const std::string& rc = "") {
    std::string root = root_;
    std::string bash_completion = kBashCompletion;
    std::vector<std::string> env = {
        "COMPOSER_HOME=" + root + "/composer-home",
        "COMPOSER_CACHE_DIR=" + cache_dir(), "COMPOSER_ALLOW_SUPERUSER=1",
        "BASH_COMPLETION_COMPAT_DIR=" + root + "/empty"};
    if (!composer_own) {
      bash_completion = root + "/bash-completion/bash_completion";
      write_file(bash_completion, read_file(kBashCompletion));
      env.push_back("XDG_DATA_DIRS=" + root + "/empty");
      env.push_back("BASH_COMPLETION_USER_DIR=" + root + "/empty");
    }
    return start_bash(kComposerFunction + "source '" + bash_completion +
                          "'\nsource '" + TABRAKE_SOURCE_DIR +
                          "/shells/bash/tabrake.bash'\n" + rc,
                      test_util::directory_of(TABRAKE_BINARY), env);
  }

  void expect_keystrokes(bool composer_own) {
    auto bash = start_completing(composer_own);
    ASSERT_NE(bash, nullptr);
    for (const BashKeystrokes& row : keystrokes()) {
      SCOPED_TRACE(row.typed);
      if (!row.words.empty()) {
        EXPECT_EQ(words_after(*bash, row.typed),
                  composer_own || row.words_alone.empty() ? row.words
                                                          : row.words_alone);
        continue;
      }
      std::vector<std::string> expected = row.listed;
      if (row.composer_own && !composer_own) expected.clear();
      EXPECT_EQ(bash_listed(shown_after(*bash, row.typed)), expected);
    }
  }
};

// Why a bash test cannot run, or "".
std::string skip_reason() {
  if (find_program("bash").empty()) return missing("bash");
  if (access(kBashCompletion, R_OK) != 0) return missing("bash-completion");
  return "";
}

TEST_F(BashCompletionTest, KeystrokesWithComposersOwnCompletion) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  if (!composer_installed()) GTEST_SKIP() << missing("composer");
  expect_keystrokes(true);
}

TEST_F(BashCompletionTest, KeystrokesWithoutComposersOwnCompletion) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  expect_keystrokes(false);
}

TEST_F(BashCompletionTest, GlobalWithoutComposerHome) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  std::string xdg = prepare_default_home();
  auto bash = start_completing(false,
                               "unset COMPOSER_HOME\n"
                               "export XDG_CONFIG_HOME='" +
                                   xdg + "'\n");
  ASSERT_NE(bash, nullptr);
  expect_default_home(*bash);
}

// COMPOSER names the manifest, and so the lock, as it does for Composer.
TEST_F(BashCompletionTest, ComposerVariableNamesTheManifest) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  auto bash = start_completing(false, "export COMPOSER=alt.json\n");
  ASSERT_NE(bash, nullptr);
  EXPECT_EQ(bash_listed(shown_after(*bash, "composer remove \t\t")),
            (std::vector<std::string>{"alt/one", "other/two"}));
}

// A subfolder of the project: Composer takes the parent's manifest, and so
// does the completion, scripts and all, the project being below the home.
TEST_F(BashCompletionTest, SubfolderTakesTheParentsManifest) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  auto bash =
      start_completing(false, "export HOME='" + root_ + "'\ncd src/deep\n");
  ASSERT_NE(bash, nullptr);
  EXPECT_EQ(words_after(*bash, "composer update sym\t"),
            "update|symfony/console");
  EXPECT_EQ(words_after(*bash, "composer te\t"), "test");
}

// require offers no name that composer.json requires already, and where
// fewer than two local names fit, Composer's own searches the repositories:
// here a local "package" repository in place of Packagist, whose answer
// loses the names the project requires too.
TEST_F(BashCompletionTest, RequireLeavesTheSearchToComposersOwn) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  if (!composer_installed()) GTEST_SKIP() << missing("composer");
  make_dirs(root_ + "/packages");
  write_file(root_ + "/packages/composer.json", R"({
    "repositories": [{"packagist.org": false}, {"type": "package", "package": [
      {"name": "symfony/console", "version": "6.0.0"},
      {"name": "symfony/string", "version": "6.0.0"},
      {"name": "symfony/process", "version": "6.0.0"},
      {"name": "symfony/polyfill-mbstring", "version": "1.0.0"},
      {"name": "symfony/service-contracts", "version": "3.0.0"}]}],
    "require": {"symfony/console": "^6"}})");
  auto bash = start_completing(true, "cd ../packages\n");
  ASSERT_NE(bash, nullptr);
  EXPECT_EQ(bash_listed(shown_after(*bash, "composer require symfony/\t\t")),
            // Less symfony/console, which the project requires already.
            (std::vector<std::string>{
                "symfony/polyfill-mbstring", "symfony/process",
                "symfony/service-contracts", "symfony/string"}));
}

// tabrake removed under an open session: Composer's own answers, with no
// word over the prompt.
TEST_F(BashCompletionTest, RemovedUnderAnOpenSession) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  if (!composer_installed()) GTEST_SKIP() << missing("composer");
  const std::string bin = root_ + "/installed";
  make_dirs(bin);
  write_file(bin + "/tabrake", read_file(TABRAKE_BINARY));
  ASSERT_EQ(chmod((bin + "/tabrake").c_str(), 0755), 0);
  auto bash = start_bash(
      kComposerFunction + "source " + kBashCompletion + "\nsource '" +
          TABRAKE_SOURCE_DIR + "/shells/bash/tabrake.bash'\n" +
          "command_not_found_handle() { echo NOT-FOUND-HANDLER; }\n",
      bin,
      {"COMPOSER_HOME=" + root_ + "/composer-home",
       "BASH_COMPLETION_COMPAT_DIR=" + root_ + "/empty",
       "COMPOSER_ALLOW_SUPERUSER=1"});
  ASSERT_NE(bash, nullptr);
  EXPECT_EQ(words_after(*bash, "composer update sym\t"),
            "update|symfony/console");
  ASSERT_EQ(unlink((bin + "/tabrake").c_str()), 0);
  const std::string shown = shown_after(*bash, "composer upd\t");
  EXPECT_EQ(shown.find("NOT-FOUND"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("tabrake"), std::string::npos) << shown;
  EXPECT_EQ(words_after(*bash, "composer upd\t"), "update");
}

// Installed from source: into /usr, the loader goes to bash-completion's
// compatibility directory; under /usr/local, where bash-completion's
// on-demand loader looks before /usr/share, and it still hands over to
// Composer's own file there. Neither takes the name of Composer's file
// under /usr.
TEST_F(BashCompletionTest, InstalledFromSource) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  install("/usr");
  std::string destdir = install("/usr/local");
  struct stat status;
  EXPECT_EQ(stat((destdir + "/etc/bash_completion.d/tabrake").c_str(), &status),
            0);
  EXPECT_NE(
      stat(
          (destdir + "/usr/share/bash-completion/completions/composer").c_str(),
          &status),
      0);
  std::string completions =
      destdir + "/usr/local/share/bash-completion/completions";
  for (const char* name : {"/composer", "/composer.phar", "/php"}) {
    EXPECT_EQ(stat((completions + name).c_str(), &status), 0) << name;
  }

  auto bash =
      start_bash(kComposerFunction + "source " + kBashCompletion + "\n",
                 destdir + "/usr/local/bin",
                 {"XDG_DATA_DIRS=" + destdir + "/usr/local/share:/usr/share",
                  "BASH_COMPLETION_COMPAT_DIR=" + root_ + "/empty",
                  "COMPOSER_ALLOW_SUPERUSER=1"});
  ASSERT_NE(bash, nullptr);
  // composer.phar first: its file loads the function for both commands.
  EXPECT_EQ(words_after(*bash, "composer.phar update mon\t"),
            "update|monolog/monolog");
  EXPECT_EQ(words_after(*bash, "composer upd\t"), "update");
  if (composer_installed()) {
    EXPECT_EQ(bash_listed(shown_after(*bash, "composer run-script \t\t")),
              (std::vector<std::string>{"lint", "test"}));
  }
}

// PHP running composer.phar is completed as composer, whatever PHP's
// options; every other php line goes to the php completion registered
// before tabrake's file was read, or, with none, to bash's file names.
TEST_F(BashCompletionTest, PhpRunningComposerPhar) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  write_file(project_ + "/artisan", "<?php\n");
  const std::string php =
      "php() { local IFS='|'; printf 'ARGS:%s:END\\n' \"$*\"; }\n";
  for (const bool own_php : {false, true}) {
    SCOPED_TRACE(own_php ? "a php completion before" : "no php completion");
    const std::string rc = own_php
                               ? php +
                                     "_my_php() { COMPREPLY=(from-own-php); }\n"
                                     "complete -F _my_php php\n"
                                     "source '" TABRAKE_SOURCE_DIR
                                     "/shells/bash/tabrake.bash'\n"
                               : php;
    auto bash = start_completing(false, rc);
    ASSERT_NE(bash, nullptr);
    EXPECT_EQ(words_after(*bash, "php composer.phar update mon\t"),
              "composer.phar|update|monolog/monolog");
    EXPECT_EQ(
        words_after(*bash, "php -d memory_limit=-1 ./composer.phar upd\t"),
        "-d|memory_limit=-1|./composer.phar|update");
    EXPECT_EQ(words_after(*bash, "php -n bin/composer.phar -d ../ap\t"),
              "-n|bin/composer.phar|-d|../app/");
    EXPECT_EQ(words_after(*bash, "php art\t"),
              own_php ? "from-own-php" : "artisan");
    EXPECT_EQ(words_after(*bash, "php artisan mon\t"),
              own_php ? "artisan|from-own-php" : "artisan|mon");
  }
}

// Versions after "name:" from Composer's metadata cache: readline replaces
// what follows the ':', which COMP_WORDBREAKS holds; and after the name
// in a word of its own.
TEST_F(BashCompletionTest, RequireVersionsFromTheCache) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  cache_rocket_versions();
  auto bash = start_completing(false);
  ASSERT_NE(bash, nullptr);
  EXPECT_EQ(
      bash_listed(shown_after(*bash, "composer require acme/rocket:\t\t")),
      // Newest first, as tabrake gives them: readline does not sort them.
      (std::vector<std::string>{"^1.2", "\\~1.2.0", "v2.0.0-beta1", "v1.2.0",
                                "v1.1.0", "dev-main"}));
  EXPECT_EQ(words_after(*bash, "composer require acme/rocket:de\t"),
            "require|acme/rocket:dev-main");
  EXPECT_EQ(words_after(*bash, "composer require acme/rocket=v2\t"),
            "require|acme/rocket=v2.0.0-beta1");
  EXPECT_EQ(words_after(*bash, "composer require acme/rocket ^\t"),
            "require|acme/rocket|^1.2");
}

// Where require's word goes to Composer's own (fewer than two local
// names fit, no names index yet), what composer.json requires is taken out
// of Composer's own answer.
TEST_F(BashCompletionTest, RequireHandOverLeavesOutTheRequirements) {
  if (std::string reason = skip_reason(); !reason.empty())
    GTEST_SKIP() << reason;
  make_dirs(root_ + "/scout");
  write_file(root_ + "/scout/composer.json",
             R"({"require": {"Laravel/Scout": "^10"}})");
  auto bash = start_completing(
      false,
      "_my_composer() {\n"
      "  COMPREPLY=($(compgen -W 'laravel/scout laravel/socialite' -- "
      "\"${COMP_WORDS[COMP_CWORD]}\"))\n"
      "}\n"
      "complete -F _my_composer composer\n"
      "source '" TABRAKE_SOURCE_DIR
      "/shells/bash/tabrake.bash'\n"
      "cd ../scout\n");
  ASSERT_NE(bash, nullptr);
  EXPECT_EQ(words_after(*bash, "composer require laravel/s\t"),
            "require|laravel/socialite");
  // Elsewhere Composer's own answer is left whole.
  EXPECT_EQ(words_after(*bash, "composer search laravel/sc\t"),
            "search|laravel/scout");
}

}  // namespace
}  // namespace tabrake
