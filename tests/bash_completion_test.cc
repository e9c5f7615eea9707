// Composer completion in a real interactive bash with bash-completion, as a
// user types it: one table of keystrokes, run once with Composer's own
// completion installed beside tabrake's function and once without it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell_session.h"

namespace tabrake {
namespace {

using test_util::bash_listed;
using test_util::find_program;
using test_util::kBashCompletion;
using test_util::make_dirs;
using test_util::missing;
using test_util::read_file;
using test_util::write_file;

// A dozen names and two scripts. Only one name starts with "sym" and one
// with "mon"; php and ext-json are platform packages.
constexpr std::string_view kProject = R"({
  "require": {"php": ">=8.2", "ext-json": "*", "symfony/console": "^6",
              "monolog/monolog": "^3", "guzzlehttp/guzzle": "^7",
              "doctrine/orm": "^3", "twig/twig": "^3", "psr/log": "^3",
              "nesbot/carbon": "^3"},
  "require-dev": {"phpunit/phpunit": "^10", "mockery/mockery": "^1",
                  "friendsofphp/php-cs-fixer": "^3", "psr/log": "^3"},
  "scripts": {"test": "phpunit", "lint": "php-cs-fixer check"}
}
)";
// What `update` offers in it: every name but the platform packages.
const std::vector<std::string> kProjectPackages = {
    "doctrine/orm",    "friendsofphp/php-cs-fixer", "guzzlehttp/guzzle",
    "mockery/mockery", "monolog/monolog",           "nesbot/carbon",
    "phpunit/phpunit", "psr/log",                   "symfony/console",
    "twig/twig"};

// ../app, named by -d and --working-dir.
constexpr std::string_view kApp = R"({
  "require": {"php": "^8.3", "laravel/framework": "^11"},
  "require-dev": {"pestphp/pest": "^2"}
})";
// Composer's home, for `global`.
constexpr std::string_view kHome = R"({
  "require": {"phpstan/phpstan": "^1", "laravel/installer": "^5"},
  "require-dev": {}
})";

std::vector<std::string> without(std::vector<std::string> names,
                                 const std::string& name) {
  names.erase(std::find(names.begin(), names.end(), name));
  return names;
}

// One row: the keys typed, and either the words that composer receives
// once Enter is pressed (joined by "|"), or, when `words` is empty, what
// bash lists.
struct Keystrokes {
  std::string typed;
  std::string words;
  std::vector<std::string> listed = {};
  // Listed only where Composer's own completion is installed; nothing
  // otherwise.
  bool composer_own = false;
};

// The commands of the table that the completion function reads, in its
// order (which is bash's sorted order).
std::vector<std::string> table_commands() {
  std::string table = read_file(std::string(TABRAKE_SOURCE_DIR) +
                                "/shell/composer_commands.bash");
  std::string key = "\n_tabrake_commands=(";
  std::size_t start = table.find(key);
  if (start == std::string::npos) return {};
  start += key.size();
  std::istringstream words(table.substr(start, table.find(')', start) - start));
  std::vector<std::string> commands;
  for (std::string word; words >> word;) commands.push_back(word);
  return commands;
}

const std::vector<Keystrokes>& keystrokes() {
  static const std::vector<Keystrokes> rows = {
      {"composer \t\t", "", table_commands()},
      // The command word is completed, never replaced by a package name.
      {"composer up\t", "update"},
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
      {"composer -d ../app update \t\t", "", {"laravel/framework", "pestphp/pest"}},
      {"composer --working-dir=../app remove \t\t",
       "",
       {"laravel/framework", "pestphp/pest", "php"}},
      {"composer global update \t\t",
       "",
       {"laravel/installer", "phpstan/phpstan"}},
      {"composer.phar update mon\t", "update|monolog/monolog"},
      {"./composer.phar update p\t\t", "", {"phpunit/phpunit", "psr/log"}},
      // Script names come from Composer's own completion.
      {"composer run-script \t\t", "", {"lint", "test"}, true},
      // A broken manifest: no name, and no message over the prompt.
      {"composer -d ../broken update \t\t", "", {}},
      // Names with a blank stay one word, also while only their common
      // beginning is inserted (first Tab); the list (two more Tabs) shows
      // them as they are typed.
      {"composer -d ../blank update acme\to\t",
       "-d|../blank|update|acme/big tool"},
      {"composer -d ../blank update acme\t\t\t",
       "",
       {"acme/big\\ tool", "acme/big\\ toy"}},
  };
  return rows;
}

class BashCompletionTest : public test_util::ShellSessionTest {
 protected:
  void SetUp() override {
    ShellSessionTest::SetUp();
    std::string root = dir_.path();
    write_file(project_ + "/composer.json", kProject);
    for (const char* dir : {"/app", "/broken", "/blank", "/composer-home",
                            "/empty", "/bash-completion"}) {
      make_dirs(root + dir);
    }
    write_file(root + "/app/composer.json", kApp);
    write_file(root + "/broken/composer.json", "{\"require\": {\"a/b\": }\n");
    write_file(root + "/blank/composer.json",
               R"({"require": {"acme/big tool": "^1", "acme/big toy": "^1"},
                   "require-dev": {}})");
    write_file(root + "/composer-home/composer.json", kHome);
  }

  // Starts bash with bash-completion and tabrake's function. Composer's own
  // completion is found where bash-completion looks when `composer_own`;
  // otherwise bash-completion's script runs from a copy in a directory of
  // its own, and no directory it searches holds a composer file.
  std::unique_ptr<test_util::PtySession> start_completing(bool composer_own) {
    std::string root = dir_.path();
    std::string bash_completion = kBashCompletion;
    std::vector<std::string> env = {
        "COMPOSER_HOME=" + root + "/composer-home",
        "COMPOSER_ALLOW_SUPERUSER=1",
        "BASH_COMPLETION_COMPAT_DIR=" + root + "/empty"};
    if (!composer_own) {
      bash_completion = root + "/bash-completion/bash_completion";
      write_file(bash_completion, read_file(kBashCompletion));
      env.push_back("XDG_DATA_DIRS=" + root + "/empty");
      env.push_back("BASH_COMPLETION_USER_DIR=" + root + "/empty");
    }
    // The real composer answers Composer's own completion function.
    return start_bash(
        "composer() {\n"
        "  if [[ $1 == _complete ]]; then command composer \"$@\"; return; fi\n"
        "  local IFS='|'; printf 'ARGS:%s:END\\n' \"$*\"\n"
        "}\n"
        "source '" + bash_completion + "'\n"
        "source '" + TABRAKE_SOURCE_DIR + "/shell/tabrake.bash'\n",
        test_util::directory_of(TABRAKE_BINARY), env);
  }

  void expect_keystrokes(bool composer_own) {
    auto bash = start_completing(composer_own);
    ASSERT_NE(bash, nullptr);
    for (const Keystrokes& row : keystrokes()) {
      SCOPED_TRACE(row.typed);
      if (!row.words.empty()) {
        EXPECT_EQ(words_after(*bash, row.typed), row.words);
        continue;
      }
      std::vector<std::string> expected = row.listed;
      if (row.composer_own && !composer_own) expected.clear();
      EXPECT_EQ(bash_listed(shown_after(*bash, row.typed)), expected);
    }
  }
};

TEST_F(BashCompletionTest, KeystrokesWithComposersOwnCompletion) {
  if (find_program("bash").empty()) GTEST_SKIP() << missing("bash");
  if (access(kBashCompletion, R_OK) != 0) {
    GTEST_SKIP() << missing("bash-completion");
  }
  if (find_program("composer").empty() ||
      access("/usr/share/bash-completion/completions/composer", R_OK) != 0) {
    GTEST_SKIP() << missing("composer");
  }
  expect_keystrokes(true);
}

TEST_F(BashCompletionTest, KeystrokesWithoutComposersOwnCompletion) {
  if (find_program("bash").empty()) GTEST_SKIP() << missing("bash");
  if (access(kBashCompletion, R_OK) != 0) {
    GTEST_SKIP() << missing("bash-completion");
  }
  expect_keystrokes(false);
}

}  // namespace
}  // namespace tabrake
