/*
 * Defines the keystroke tables that the real-shell tests type, and the fixture that builds their
 * Composer project with its sibling directories. SetUp writes every manifest, lock file and cache
 * entry under root_ once the base fixture's own setup has run. A test then starts a shell and
 * hands it, with a table, to expect_keystrokes. Each row either compares the words composer
 * receives after Enter, through words_after, or parses the shell's listing with listed_words and
 * checks it against every package name the manifests hold. prepare_default_home is called before a
 * shell starts and expect_default_home on that shell.
 */
#include "tests/composer_project.h"

#include <algorithm>
#include <sstream>

namespace tabrake::test_util {

// A row with words checks the line after one Tab: "update sym" holds one match and so completes. A
// row without words checks a listing: after "update symfony/console " that name is not offered
// again, and "why-not p" lists php because why-not keeps platform packages. "require acme/ro" fits
// both cached packages, acme/rocket and acme/rocket-fuel, so Tab inserts only their shared prefix,
// acme/rocket.
const std::vector<Keystrokes> kKeystrokes = {
    // The shell's own: commands, options.
    {"composer \t", "", {"about", "archive", "browse", "depends"}},
    {"composer update\t", "update"},
    {"composer update --no-\t",
     "",
     {"--no-dev", "--no-scripts", "--no-progress"}},
    // tabrake: the project's names, without the platform packages.
    {"composer update \t", "", kProjectPackages},
    {"composer update sym\t", "update|symfony/console"},
    {"composer update symfony/console \t", "",
     without(kProjectPackages, "symfony/console")},
    {"composer upgrade nes\t", "upgrade|nesbot/carbon"},
    {"composer show sym\t", "show|symfony/console"},
    {"composer bump twi\t", "bump|twig/twig"},
    // remove and why-not keep them.
    {"composer remove mon\t", "remove|monolog/monolog"},
    {"composer remove ex\t", "remove|ext-json"},
    {"composer why-not p\t", "", {"php", "phpunit/phpunit", "psr/log"}},
    // One package, then a version: no name after the first.
    {"composer why-not php \t", "", {}},
    {"composer -d ../app update \t", "", {"laravel/framework", "pestphp/pest"}},
    {"composer update -d ../app \t", "", {"laravel/framework", "pestphp/pest"}},
    {"composer --working-dir=../app remove \t",
     "",
     {"laravel/framework", "pestphp/pest", "php"}},
    {"composer global update \t", "", {"laravel/installer", "phpstan/phpstan"}},
    {"composer.phar update mon\t", "update|monolog/monolog"},
    // A manifest that does not decode: no name, no message.
    {"composer -d ../broken update \t", "", {}},
    // A name Composer would refuse (here one with a blank) is never offered.
    {"composer -d ../blank update acme\t", "-d|../blank|update|acme"},
    // Names of the lock file, here one that no manifest names.
    {"composer -d ../lockfile update symfony/\t",
     "-d|../lockfile|update|symfony/polyfill-mbstring"},
    // A broken lock file: the manifest's names still come.
    {"composer -d ../broken-lock update \t",
     "-d|../broken-lock|update|acme/solid"},
    // require: the packages Composer has cached, two here that fit.
    {"composer require acme/ro\t", "require|acme/rocket"},
    // Scripts, from composer.json.
    {"composer run-script \t", "", {"lint", "test"}},
    {"composer run l\t", "run|lint"},
    // Values Composer fixes, and config's keys: no PHP started.
    {"composer show --format j\t", "show|--format|json"},
    {"composer config minimum-s\t", "config|minimum-stability"},
};

const std::vector<Keystrokes> kSnippetKeystrokes = {
    {"composer -d ../app update \t", "", {"laravel/framework", "pestphp/pest"}},
    {"composer update sym\t", "update|symfony/console"},
    {"composer update --no-d\t", "update|--no-dev"}};

// name must be in names, because whatever find returns is erased, and only its first occurrence
// goes. names is a copy, so the caller's vector is unchanged.
std::vector<std::string> without(std::vector<std::string> names,
                                 const std::string& name) {
  names.erase(std::find(names.begin(), names.end(), name));
  return names;
}

std::vector<std::string> listed_words(const std::string& shown,
                                      const std::string& prompt) {
  std::vector<std::string> words;
  std::istringstream lines(shown);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(prompt) != std::string::npos) continue;
    // zsh draws the line being edited again after the list, with cursor
    // movements that plain_text drops: it then follows the list's last line.
    for (const char* command : {"composer ", "composer.phar "}) {
      // Both commands are cut separately because "composer.phar " does not contain "composer ".
      // For a command absent from the line, find returns npos and substr(0, npos) keeps the line
      // whole. For example, "psr/log  twig/twig composer update " yields psr/log and twig/twig.
      line = line.substr(0, line.find(command));
    }
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
  }
  return words;
}

void ComposerProjectTest::SetUp() {
  // The base fixture's SetUp runs first, because root_ is taken from its dir_.
  ShellSessionTest::SetUp();
  root_ = dir_.path();
  write_file(project_ + "/composer.json", kProject);
  for (const char* dir :
       {"/app", "/broken", "/blank", "/composer-home", "/empty"}) {
    make_dirs(root_ + dir);
  }
  write_file(root_ + "/app/composer.json", kApp);
  // The value of "a/b" is missing, so this manifest does not decode.
  write_file(root_ + "/broken/composer.json", "{\"require\": {\"a/b\": }\n");
  // A package name holding a blank, which the shells must never offer.
  write_file(root_ + "/blank/composer.json",
             R"({"require": {"acme/big tool": "^1"}, "require-dev": {}})");
  write_file(root_ + "/composer-home/composer.json", kHome);
  make_dirs(root_ + "/lockfile");
  write_file(root_ + "/lockfile/composer.json", kApp);
  write_file(root_ + "/lockfile/composer.lock", kLock);
  make_dirs(root_ + "/broken-lock");
  write_file(root_ + "/broken-lock/composer.json",
             R"({"require": {"acme/solid": "^1"}})");
  // A lock file cut off inside its packages array, beside a manifest that still names acme/solid.
  write_file(root_ + "/broken-lock/composer.lock", "{\"packages\": [");
  // COMPOSER=alt.json names another manifest; src/deep is a subfolder
  // without one.
  write_file(project_ + "/alt.json",
             R"({"require": {"alt/one": "^1", "other/two": "^1"}})");
  make_dirs(project_ + "/src/deep");
  // The two empty provider files here give require completion the two cached packages that the
  // table expects.
  std::string repo = root_ + "/cache/repo/https---repo.packagist.org";
  make_dirs(repo);
  write_file(repo + "/provider-acme~rocket.json", "{}");
  write_file(repo + "/provider-acme~rocket-fuel.json", "{}");
}

std::string ComposerProjectTest::cache_dir() const { return root_ + "/cache"; }

void ComposerProjectTest::cache_rocket_versions() const {
  // Overwrites the empty provider file that SetUp wrote; only the first version entry carries the
  // package name.
  write_file(cache_dir() +
                 "/repo/https---repo.packagist.org/provider-acme~rocket.json",
             R"({"minified": "composer/2.0", "packages": {"acme/rocket": [
      {"name": "acme/rocket", "version": "v1.2.0", "version_normalized": "1.2.0.0"},
      {"version": "v1.1.0", "version_normalized": "1.1.0.0"},
      {"version": "v2.0.0-beta1", "version_normalized": "2.0.0.0-beta1"},
      {"version": "dev-main", "version_normalized": "dev-main"}]}})");
}

void ComposerProjectTest::expect_keystrokes(PtySession& shell,
                                            const std::vector<Keystrokes>& rows,
                                            const std::string& prompt) {
  // every_name gathers the names of the project, ../app and Composer's home, platform packages
  // included, so a listing is also checked against names from the wrong manifest.
  std::vector<std::string> every_name = kProjectPackages;
  for (const char* name :
       {"php", "ext-json", "laravel/framework", "pestphp/pest",
        "phpstan/phpstan", "laravel/installer"}) {
    every_name.emplace_back(name);
  }
  for (const Keystrokes& row : rows) {
    SCOPED_TRACE(row.typed);
    if (!row.words.empty()) {
      EXPECT_EQ(words_after(shell, row.typed), row.words);
      continue;
    }
    std::string shown = shown_after(shell, row.typed);
    // Any "Error" in the screen text fails the row, whatever the listing holds.
    EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
    std::vector<std::string> words = listed_words(shown, prompt);
    auto has = [&words](const std::string& word) {
      return std::find(words.begin(), words.end(), word) != words.end();
    };
    for (const std::string& word : row.listed) {
      EXPECT_TRUE(has(word)) << word << " is not listed in:\n" << shown;
    }
    // Each known name that the row does not expect must be absent; for "composer global update"
    // this rules out the project's own names.
    for (const std::string& name : every_name) {
      bool expected = std::find(row.listed.begin(), row.listed.end(), name) !=
                      row.listed.end();
      if (!expected) {
        EXPECT_FALSE(has(name)) << name << " is listed in:\n" << shown;
      }
    }
  }
}

std::string ComposerProjectTest::prepare_default_home() {
  make_dirs(home_ + "/.composer");
  write_file(home_ + "/.composer/composer.json",
             R"({"require": {"dot/composer": "*"}, "require-dev": {}})");
  // The returned directory does not exist yet, so a shell started with it as XDG_CONFIG_HOME finds
  // ~/.composer first.
  return root_ + "/xdg";
}

void ComposerProjectTest::expect_default_home(PtySession& shell) {
  EXPECT_EQ(words_after(shell, "composer global update \t"),
            "global|update|dot/composer");
  // Once $XDG_CONFIG_HOME/composer exists it takes precedence on the very next Tab, in the same
  // shell.
  make_dirs(root_ + "/xdg/composer");
  write_file(root_ + "/xdg/composer/composer.json",
             R"({"require": {"xdg/composer": "*"}, "require-dev": {}})");
  EXPECT_EQ(words_after(shell, "composer global update \t"),
            "global|update|xdg/composer");
}

std::string ComposerProjectTest::install(const std::string& prefix) {
  std::string destdir = root_ + "/installed";
  // DESTDIR puts the files under root_/installed followed by prefix. A failed install is only
  // recorded by EXPECT_EQ, and destdir is returned either way.
  ProcessResult installed =
      run(TABRAKE_CMAKE, {"--install", TABRAKE_BUILD_DIR, "--prefix", prefix},
          {"DESTDIR=" + destdir});
  EXPECT_EQ(installed.exit_status, 0) << installed.out << installed.err;
  return destdir;
}

}  // namespace tabrake::test_util
