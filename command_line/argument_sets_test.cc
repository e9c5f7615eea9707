/*
 * Checks which set of names `argument_set` offers for the word under the cursor of a composer
 * command line. Each case is split into shell words with the cursor at its very end, then parsed
 * by `parse_composer_line`, and the cursor word's value is handed to `argument_set`. The first
 * test compares the set's kind and platform flag over commands, aliases, options and option
 * values. The second test checks that a version constraint is completed from the versions of the
 * right package, starting at the right offset in the word.
 */
#include "command_line/argument_sets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabrake {
namespace {

// The break characters handed to `split_shell_words` in both tests. Keeping one string means the
// two tables see the same word boundaries.
constexpr std::string_view kBashBreaks = " \t\n\"'><=;|&(:";

// Every case line starts with "composer", so each must parse. A failed parse stops the case
// through `ASSERT_TRUE` before `argument_set` is called.
TEST(ArgumentSet, ByCommandArgumentAndOption) {
  struct Case {
    std::string_view line;  // the cursor is at the end
    NameKind kind;
    // The value `set.platform` must have for this line.
    bool platform;
  };
  // Aliases are expected to give their command's set: "u" and "upgrade" as update, "info" as show,
  // "why" as depends, "r" as require. "composer archive -ft" is a cluster: 'f' takes a value, so
  // the rest of the word, "t", is the option value under the cursor. "lint" is a script from the
  // list below, so "composer lint " runs a script and offers none of these sets.
  constexpr Case kCases[] = {
      {"composer ", NameKind::kCommands, false},
      {"composer global ", NameKind::kCommands, false},
      {"composer help ", NameKind::kCommands, false},
      {"composer help x ", NameKind::kNotMine, false},
      {"composer -", NameKind::kOptions, false},
      {"composer update --", NameKind::kOptions, false},
      {"composer nothing -", NameKind::kNotMine, false},
      {"composer -d ", NameKind::kDirectories, false},
      {"composer update --working-dir=", NameKind::kDirectories, false},
      {"composer remove ", NameKind::kRootRequirements, true},
      {"composer remove a b ", NameKind::kRootRequirements, true},
      {"composer bump ", NameKind::kRootRequirements, true},
      {"composer u ", NameKind::kInstalled, false},
      {"composer upgrade a ", NameKind::kInstalled, false},
      {"composer reinstall ", NameKind::kInstalled, false},
      {"composer outdated ", NameKind::kInstalled, false},
      {"composer outdated a ", NameKind::kNotMine, false},
      {"composer info ", NameKind::kInstalled, false},
      {"composer show a ", NameKind::kNotMine, false},  // a version
      {"composer show --available ", NameKind::kAvailable, true},
      {"composer show -p ", NameKind::kPlatform, true},
      {"composer suggests ", NameKind::kInstalledAndRoot, false},
      {"composer home ", NameKind::kInstalledAndRoot, false},
      {"composer why ", NameKind::kInstalledAndRoot, true},
      {"composer depends a ", NameKind::kNotMine, false},
      {"composer r ", NameKind::kNewPackages, true},
      {"composer why-not ", NameKind::kAvailable, true},
      {"composer prohibits a ", NameKind::kNotMine, false},
      {"composer create-project ", NameKind::kNewPackages, false},
      {"composer create-project a ", NameKind::kNotMine, false},
      {"composer run ", NameKind::kScripts, false},
      {"composer run-script a ", NameKind::kNotMine, false},
      {"composer update --with ", NameKind::kInstalled, false},
      {"composer show --ignore=", NameKind::kInstalled, false},
      {"composer outdated --ignore ", NameKind::kInstalled, false},
      {"composer init --require ", NameKind::kNewPackages, true},
      {"composer init --require-dev=", NameKind::kNewPackages, true},
      {"composer update --prefer-install ", NameKind::kOptionValues, false},
      {"composer show --format=", NameKind::kOptionValues, false},
      {"composer info -f ", NameKind::kOptionValues, false},
      {"composer archive -ft", NameKind::kOptionValues, false},
      {"composer init --stability ", NameKind::kOptionValues, false},
      {"composer search --type ", NameKind::kNotMine, false},
      {"composer config --file ", NameKind::kNotMine, false},
      {"composer config --file x.json ", NameKind::kNotMine, false},
      {"composer install ", NameKind::kNotMine, false},
      {"composer config ", NameKind::kSettingKeys, false},
      {"composer global config --unset ", NameKind::kSettingKeys, false},
      {"composer config minimum-stability ", NameKind::kSettingValues, false},
      {"composer config repositories.x vcs ", NameKind::kNotMine, false},
      {"composer exec ", NameKind::kBinaries, false},
      {"composer exec phpunit ", NameKind::kNotMine, false},
      {"composer lint ", NameKind::kNotMine, false},
      {"composer nothing ", NameKind::kNotMine, false},
      {"composer global remove ", NameKind::kRootRequirements, true},
  };
  // The one script of the manifest, so "lint" resolves as a script command rather than an unknown
  // word.
  const std::vector<std::string> scripts = {"lint"};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // Passing `c.line.size()` as the cursor puts it after the last character. A trailing space
    // therefore leaves an empty word under the cursor.
    const ShellCommand words =
        split_shell_words(c.line, c.line.size(), kBashBreaks);
    // "/home/me" is the home that a leading "~" of a working-dir value would expand to; no case
    // here uses "~".
    std::optional<ComposerLine> line =
        parse_composer_line(words, "/home/me", scripts);
    ASSERT_TRUE(line.has_value());
    // Only the cursor word's unquoted value is passed; the quote in "'symfony/console ^6" is
    // already gone from it.
    ArgumentSet set = argument_set(*line, words.cursor.value);
    EXPECT_EQ(set.kind, c.kind);
    EXPECT_EQ(set.platform, c.platform);
  }
}

// A constraint takes the versions of the package it pairs with, as
// Composer pairs names and constraints; every other word keeps its set.
TEST(ArgumentSet, ConstraintsTakeVersions) {
  struct Case {
    std::string_view line;     // the cursor is at the end
    std::string_view package;  // "" where the word takes no versions
    // Where the version starts in the cursor word's value, counted in bytes. In "symfony/Console:"
    // the colon ends at 16. In "--require-dev=a/b:^1" it is 14 plus 4, giving 18. For
    // "'symfony/console ^6" the quote is dropped, so "symfony/console " also gives 16.
    std::size_t offset = 0;
  };
  // The expected package is lower-cased ("symfony/Console" gives "symfony/console"). In
  // "create-project a/b:1 dir " the empty word after the directory still takes a/b's versions, at
  // offset 0. A word that only may later become a constraint ("sym", "ext-", "2*") is still
  // expected to be a name.
  constexpr Case kCases[] = {
      {"composer require symfony/Console:", "symfony/console", 16},
      {"composer require symfony/console=6", "symfony/console", 16},
      {"composer require 'symfony/console ^6", "symfony/console", 16},
      {"composer r a/b c/d:1", "c/d", 4},
      {"composer require a/b ^6", "a/b", 0},
      {"composer require a/b 6.4", "a/b", 0},
      {"composer require a/b v6", "a/b", 0},
      {"composer require a/b dev-ma", "a/b", 0},
      {"composer require a/b 1.* c/d ~2", "c/d", 0},
      // Names, not constraints: what is typed may still become one.
      {"composer require a/b ", ""},
      {"composer require a/b sym", ""},
      {"composer require a/b ext-", ""},
      {"composer require a/b 2*", ""},      // a name pattern to Composer
      {"composer require a/b 1.0 ^2", ""},  // a/b took 1.0
      {"composer require a/b:1 ^2", ""},
      {"composer require ^2", ""},
      {"composer require :1", ""},
      {"composer init --require a/b:", "a/b", 4},
      {"composer init --require-dev=a/b:^1", "a/b", 18},
      {"composer init --require a/b ^1", ""},
      {"composer create-project a/b:1", "a/b", 4},
      {"composer create-project a/b:1 dir ", "a/b", 0},
      {"composer create-project a/b ", ""},  // the directory
      {"composer remove a/b:", ""},
      {"composer update a/b:", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const ShellCommand words =
        split_shell_words(c.line, c.line.size(), kBashBreaks);
    std::optional<ComposerLine> line =
        parse_composer_line(words, "/home/me", {});
    ASSERT_TRUE(line.has_value());
    const ArgumentSet set = argument_set(*line, words.cursor.value);
    // An empty `package` asserts only that the set is not versions; its kind is left unchecked.
    if (c.package.empty()) {
      EXPECT_NE(set.kind, NameKind::kVersions);
      continue;
    }
    EXPECT_EQ(set.kind, NameKind::kVersions);
    EXPECT_EQ(set.package, c.package);
    EXPECT_EQ(set.version_offset, c.offset);
  }
}

}  // namespace
}  // namespace tabrake
