// The Composer project that the keystroke tables of the real-shell tests
// run in, beside the directories they name: ../app (for -d and
// --working-dir), Composer's home (for global), ../broken (a manifest that
// does not decode) and ../blank (a name holding a blank). Each shell's
// table types into it and checks what the shell lists or leaves on the line.
#ifndef TABRAKE_TESTS_COMPOSER_PROJECT_H_
#define TABRAKE_TESTS_COMPOSER_PROJECT_H_

#include <string>
#include <string_view>
#include <vector>

#include "tests/shell_session.h"

namespace tabrake::test_util {

// A dozen names and two scripts. Only one name starts with "sym" and one
// with "mon"; php and ext-json are platform packages.
inline constexpr std::string_view kProject = R"({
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
inline const std::vector<std::string> kProjectPackages = {
    "doctrine/orm",      "friendsofphp/php-cs-fixer",
    "guzzlehttp/guzzle", "mockery/mockery",
    "monolog/monolog",   "nesbot/carbon",
    "phpunit/phpunit",   "psr/log",
    "symfony/console",   "twig/twig"};

// ../app, named by -d and --working-dir.
inline constexpr std::string_view kApp = R"({
  "require": {"php": "^8.3", "laravel/framework": "^11"},
  "require-dev": {"pestphp/pest": "^2"}
})";
// Composer's home, for `global`.
inline constexpr std::string_view kHome = R"({
  "require": {"phpstan/phpstan": "^1", "laravel/installer": "^5"},
  "require-dev": {}
})";

// ../lockfile's composer.lock, beside kApp: a package that only the lock
// names, as a dependency of a requirement.
inline constexpr std::string_view kLock = R"({
  "packages": [{"name": "laravel/framework", "version": "v11.0.0"},
               {"name": "symfony/polyfill-mbstring", "version": "v1.29.0"}],
  "packages-dev": [{"name": "pestphp/pest", "version": "v2.0.0"}]
})";

// `names` without `name`.
std::vector<std::string> without(std::vector<std::string> names,
                                 const std::string& name);

// One row of a keystroke table: the keys typed, and either the words that
// composer receives once Enter is pressed (joined by "|"), or, when `words`
// is empty, what the shell lists.
struct Keystrokes {
  std::string typed;
  std::string words;
  std::vector<std::string> listed = {};
};

// The keystroke table: what zsh and fish both do in the project, each with
// its own completion for commands and options and tabrake for the package
// names and scripts. One Tab lists where the shell has nothing to insert.
// Composer's cache is to be cache_dir() (COMPOSER_CACHE_DIR).
extern const std::vector<Keystrokes> kKeystrokes;

// A few rows for the snippets users source by hand: a directory after -d, a
// name, an option.
extern const std::vector<Keystrokes> kSnippetKeystrokes;

// The words that a shell's listing shows in `shown` (what shown_after
// returned), leaving out the lines that hold `prompt` and whatever follows
// "composer " on a line: those echo the line being typed.
std::vector<std::string> listed_words(const std::string& shown,
                                      const std::string& prompt);

class ComposerProjectTest : public ShellSessionTest {
 protected:
  // Makes the project, holding kProject, and ../app, ../broken, ../blank,
  // ../empty, ../composer-home, ../lockfile (kApp and kLock), ../broken-lock
  // and Composer's cache, ../cache, which holds acme/rocket, beside it.
  void SetUp() override;

  // Composer's cache directory of the fixture.
  std::string cache_dir() const;

  // Writes Composer's metadata for acme/rocket into the cache: v1.2.0,
  // v1.1.0, v2.0.0-beta1 and dev-main, in that order.
  void cache_rocket_versions() const;

  // Runs `rows` on `shell`, whose prompt holds `prompt`. A listing holds
  // each listed word; no package name of the three manifests that it does
  // not expect; and never an error message.
  void expect_keystrokes(PtySession& shell, const std::vector<Keystrokes>& rows,
                         const std::string& prompt);

  // Composer's default home, as Composer finds it when COMPOSER_HOME is not
  // set and an XDG_ variable is: $XDG_CONFIG_HOME/composer where it exists,
  // else ~/.composer where that exists. prepare_default_home() writes a
  // manifest into ~/.composer and returns what to export as
  // XDG_CONFIG_HOME, where none is yet; expect_default_home() checks
  // `global` on a shell started so, before and after writing one there.
  std::string prepare_default_home();
  void expect_default_home(PtySession& shell);

  // Installs this build tree under `prefix` in ../installed, and returns
  // that directory. The failure is recorded.
  std::string install(const std::string& prefix);

  std::string root_;  // the directory that holds the project
};

}  // namespace tabrake::test_util

#endif  // TABRAKE_TESTS_COMPOSER_PROJECT_H_
