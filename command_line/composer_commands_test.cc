/*
 * Checks the compiled command table against Composer's behaviour: exact, case-sensitive lookup of
 * names and aliases; each option's value kind and shortcut list; matching of single-letter short
 * names; and sorted, unique command words whose own options never repeat a global one.
 */
#include "command_line/composer_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tabrake {
namespace {

// "upd" proves that prefixes are not expanded, and "Update" that case matters. "_complete" shows
// the hidden command is not in the table, and "" finds nothing.
TEST(ComposerCommands, FindsNamesAndAliasesExactly) {
  struct Case {
    std::string_view word, command;  // "" for none
  };
  // clang-format off
  constexpr Case kCases[] = {
      {"update", "update"},     {"u", "update"},
      {"upgrade", "update"},    {"why", "depends"},
      {"why-not", "prohibits"}, {"r", "require"},
      {"home", "browse"},       {"info", "show"},
      {"run", "run-script"},    {"cc", "clear-cache"},
      {"clearcache", "clear-cache"},
      {"i", "install"},         {"global", "global"},
      {"upd", ""},              {"Update", ""},
      {"_complete", ""},        {"", ""},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    const Command* command = find_command(c.word);
    // A missing command is compared as "", so the same column covers both outcomes.
    EXPECT_EQ(command == nullptr ? "" : command->name, c.command);
  }
}

TEST(ComposerCommands, OptionsKeepValueKindAndShortcuts) {
  struct Case {
    std::string_view command;  // "" for the global options
    std::string_view option;
    OptionValue value;
    std::string_view shortcut;
  };
  // Each row names a command, or "" for the global options, with an option's expected value kind
  // and raw shortcut string. "v|vv|vvv" must be kept unsplit.
  constexpr Case kCases[] = {
      {"update", "with", OptionValue::kRequired, ""},
      {"update", "with-all-dependencies", OptionValue::kNone, "W"},
      {"update", "dry-run", OptionValue::kNone, ""},
      {"init", "type", OptionValue::kOptional, ""},
      {"init", "require-dev", OptionValue::kRequired, ""},
      {"show", "ignore", OptionValue::kRequired, ""},
      {"archive", "format", OptionValue::kRequired, "f"},
      {"", "working-dir", OptionValue::kRequired, "d"},
      {"", "verbose", OptionValue::kNone, "v|vv|vvv"},
      {"", "no-interaction", OptionValue::kNone, "n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.command) + " --" + std::string(c.option));
    // A row with an empty command searches the global options only.
    std::span<const Option> options = global_options();
    if (!c.command.empty()) {
      const Command* command = find_command(c.command);
      ASSERT_NE(command, nullptr);
      options = command->options;
    }
    const Option* option = find_long_option(options, c.option);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->value, c.value);
    EXPECT_EQ(option->shortcut, c.shortcut);
  }
}

TEST(ComposerCommands, ShortNamesAreSingleLetters) {
  const Option* verbose = find_short_option(global_options(), 'v');
  ASSERT_NE(verbose, nullptr);
  EXPECT_EQ(verbose->name, "verbose");
  ASSERT_NE(find_short_option(global_options(), 'd'), nullptr);
  EXPECT_EQ(find_short_option(global_options(), 'd')->name, "working-dir");
  // "vv" is registered too, but no letter of it names another option.
  EXPECT_EQ(find_short_option(global_options(), 'x'), nullptr);
  // The '|' separator must never be taken for a short name.
  EXPECT_EQ(find_short_option(global_options(), '|'), nullptr);
}

TEST(ComposerCommands, CommandsSortedWithOwnOptionsOnly) {
  std::set<std::string_view> words;
  std::string_view previous;
  for (const Command& command : composer_commands()) {
    SCOPED_TRACE(command.name);
    // Names must be strictly ascending. Starting from an empty `previous`, the first name must
    // also be non-empty.
    EXPECT_LT(previous, command.name);
    previous = command.name;
    // Names and aliases share one set, so no alias may repeat any command's name or any other
    // alias.
    EXPECT_TRUE(words.insert(command.name).second);
    for (std::string_view alias : command.aliases) {
      EXPECT_TRUE(words.insert(alias).second) << alias;
    }
    // The global options live in global_options() alone.
    for (const Option& option : global_options()) {
      // A command that also listed a global option would duplicate it in completions and
      // descriptions.
      EXPECT_EQ(find_long_option(command.options, option.name), nullptr)
          << option.name;
    }
  }
  EXPECT_NE(find_command("prohibits"), nullptr);
  // prohibits must keep both of its positional arguments in the table.
  EXPECT_EQ(find_command("prohibits")->arguments.size(), 2u);
}

}  // namespace
}  // namespace tabrake
