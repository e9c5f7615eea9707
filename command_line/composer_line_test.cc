/*
 * Tests resolve_command, parse_composer_line and is_script_command against tables of cases, each
 * checked under SCOPED_TRACE so a failure names its input. The parse helper splits a line with the
 * cursor at its end; ArgumentsAfterTheCursorCount alone puts the cursor mid-line. The script list
 * holds names that clash with Composer's commands, aliases and events, so the cases check which
 * scripts become commands and how abbreviations resolve among commands and scripts together.
 */
#include "command_line/composer_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabrake {
namespace {

// The break set that every split_shell_words call in this file is given.
constexpr std::string_view kBashBreaks = " \t\n\"'><=;|&(:";
// "update", "u", "_complete", "post-install-cmd" and "Pre_Update_Cmd" clash with a command, an
// alias or an event, so the cases expect resolve_command to drop them; "serve" shares the prefix
// "se" with search, and "test:unit" gives "t:u" a namespaced match.
const std::vector<std::string> kScripts = {
    "test",           "test:unit", "lint", "post-install-cmd",
    "Pre_Update_Cmd", "update",    "u",    "_complete",
    "serve",
};

// Splits at line.size(), so the cursor is always at the end; "/home/me" is what a leading "~" in
// -d expands to in the working-directory cases.
std::optional<ComposerLine> parse(std::string_view line) {
  return parse_composer_line(split_shell_words(line, line.size(), kBashBreaks),
                             "/home/me", kScripts);
}

TEST(ResolveCommand, AsSymfonyFindsIt) {
  struct Case {
    std::string_view name;
    CommandState state;
    std::string_view command;
  };
  // "up" stays unambiguous because upgrade is only an alias of update; "UPD" resolves through the
  // case-insensitive pass; "li", "se" and "t" each prefix more than one candidate and so are
  // kUnknown with the word kept as typed.
  constexpr Case kCases[] = {
      {"update", CommandState::kKnown, "update"},
      {"u", CommandState::kKnown, "update"},
      {"upd", CommandState::kKnown, "update"},
      {"up", CommandState::kKnown, "update"},  // upgrade is its alias
      {"UPD", CommandState::kKnown, "update"},
      {"re", CommandState::kUnknown, "re"},  // reinstall, remove, require
      {"why", CommandState::kKnown, "depends"},
      {"why-", CommandState::kKnown, "prohibits"},
      {"dump", CommandState::kKnown, "dump-autoload"},
      {"glob", CommandState::kKnown, "global"},
      {"lint", CommandState::kScript, "lint"},
      {"li", CommandState::kUnknown, "li"},  // licenses, lint, list
      {"sea", CommandState::kKnown, "search"},
      {"se", CommandState::kUnknown, "se"},  // search, serve
      {"ser", CommandState::kScript, "serve"},
      {"test", CommandState::kScript, "test"},
      {"test:u", CommandState::kScript, "test:unit"},
      {"t:u", CommandState::kScript, "test:unit"},
      {"t", CommandState::kUnknown, "t"},  // test, and test:unit by namespace
      {"post-install-cmd", CommandState::kUnknown, "post-install-cmd"},
      {"Pre_Update_Cmd", CommandState::kUnknown, "Pre_Update_Cmd"},
      {"_complete", CommandState::kUnknown, "_complete"},
      {"_c", CommandState::kUnknown, "_c"},
      {"nothing", CommandState::kUnknown, "nothing"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ComposerLine resolved = resolve_command(c.name, kScripts);
    EXPECT_EQ(resolved.state, c.state);
    EXPECT_EQ(resolved.command_name, c.command);
  }
}

// One parse_composer_line case; `index` and `others` are read per role, so their meaning changes
// with `role`.
struct LineCase {
  std::string_view line;  // the cursor is at the end
  CommandState state;
  std::string_view command;
  CursorRole role;
  std::string_view option;  // for kOptionValue
  std::size_t index;        // argument_index, or value_offset for a value
  std::vector<std::string> others;  // other arguments, or option values
};

// clang-format off
const LineCase kLineCases[] = {
    {"composer ", CommandState::kNone, "", CursorRole::kCommandName, "", 0, {}},
    {"composer up", CommandState::kNone, "", CursorRole::kCommandName, "", 0,
     {}},
    {"./composer.phar -n --no-ansi -vvv ", CommandState::kNone, "",
     CursorRole::kCommandName, "", 0, {}},
    {"composer -d dir ", CommandState::kNone, "", CursorRole::kCommandName, "",
     0, {}},
    {"composer --dry-run -d dir ", CommandState::kUnknown, "dir",
     CursorRole::kArgument, "", 0, {}},
    {"composer upd a ", CommandState::kKnown, "update", CursorRole::kArgument,
     "", 1, {"a"}},
    {"composer update a  b", CommandState::kKnown, "update",
     CursorRole::kArgument, "", 1, {"a"}},
    {"composer update --with ", CommandState::kKnown, "update",
     CursorRole::kOptionValue, "with", 0, {}},
    {"composer update --with a --with=b --with ", CommandState::kKnown,
     "update", CursorRole::kOptionValue, "with", 0, {"a", "b"}},
    {"composer update --with=v/", CommandState::kKnown, "update",
     CursorRole::kOptionValue, "with", 7, {}},
    {"composer update --with= ", CommandState::kKnown, "update",
     CursorRole::kArgument, "", 0, {}},
    {"composer update --with -", CommandState::kKnown, "update",
     CursorRole::kOptionName, "", 0, {}},
    {"composer update --no-", CommandState::kKnown, "update",
     CursorRole::kOptionName, "", 0, {}},
    {"composer update -- --x ", CommandState::kKnown, "update",
     CursorRole::kArgument, "", 1, {"--x"}},
    {"composer update -- -", CommandState::kKnown, "update",
     CursorRole::kArgument, "", 0, {}},
    {"composer -d ", CommandState::kNone, "", CursorRole::kOptionValue,
     "working-dir", 0, {}},
    {"composer show -nd ", CommandState::kKnown, "show",
     CursorRole::kOptionValue, "working-dir", 0, {}},
    {"composer show -dsr", CommandState::kKnown, "show",
     CursorRole::kOptionValue, "working-dir", 2, {}},
    {"composer --working-dir=sr", CommandState::kNone, "",
     CursorRole::kOptionValue, "working-dir", 14, {}},
    {"composer init --type ", CommandState::kKnown, "init",
     CursorRole::kOptionValue, "type", 0, {}},
    {"composer update --dry-run x ", CommandState::kKnown, "update",
     CursorRole::kArgument, "", 1, {"x"}},
    {"composer show --format json ", CommandState::kKnown, "show",
     CursorRole::kArgument, "", 0, {}},
    {"composer show -f json ", CommandState::kKnown, "show",
     CursorRole::kArgument, "", 0, {}},
    {"composer lint ", CommandState::kScript, "lint", CursorRole::kArgument,
     "", 0, {}},
    {"composer nothing ", CommandState::kUnknown, "nothing",
     CursorRole::kArgument, "", 0, {}},
    {"composer '' ", CommandState::kKnown, "list", CursorRole::kArgument, "",
     0, {}},
    {"composer global ", CommandState::kNone, "", CursorRole::kCommandName, "",
     0, {}},
    {"composer global -v upd x ", CommandState::kKnown, "update",
     CursorRole::kArgument, "", 1, {"x"}},
    {"COMPOSER=x.json composer show ", CommandState::kKnown, "show",
     CursorRole::kArgument, "", 0, {}},
    // PHP running composer.phar: its options and the script are the
    // program's words, not Composer's.
    {"php composer.phar ", CommandState::kNone, "", CursorRole::kCommandName,
     "", 0, {}},
    {"php ./composer.phar update -", CommandState::kKnown, "update",
     CursorRole::kOptionName, "", 0, {}},
    {"COMPOSER=x.json /usr/bin/php8.3 -n -d memory_limit=-1 -dx=1 -c php.ini "
     "bin/composer.phar upd a ", CommandState::kKnown, "update",
     CursorRole::kArgument, "", 1, {"a"}},
    {"php composer.phar -d ", CommandState::kNone, "",
     CursorRole::kOptionValue, "working-dir", 0, {}},
};
// clang-format on

TEST(ParseComposerLine, CommandAndCursorRole) {
  // Only kOptionValue and kArgument cases check index and others; the other roles check state,
  // command and role alone.
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.line);
    std::optional<ComposerLine> line = parse(c.line);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->state, c.state);
    EXPECT_EQ(line->command_name, c.command);
    EXPECT_EQ(line->role, c.role);
    if (c.role == CursorRole::kOptionValue) {
      ASSERT_NE(line->option, nullptr);
      EXPECT_EQ(line->option->name, c.option);
      EXPECT_EQ(line->value_offset, c.index);
      // A value is in the cursor's word exactly when it starts after some prefix: "--with=v/"
      // gives offset 7, the length of "--with=", and "--working-dir=sr" gives 14.
      EXPECT_EQ(line->value_in_same_word, c.index != 0);
      EXPECT_EQ(line->other_option_values, c.others);
    } else if (c.role == CursorRole::kArgument) {
      EXPECT_EQ(line->argument_index, c.index);
      EXPECT_EQ(line->other_arguments, c.others);
    }
  }
}

// Checks that words after the cursor still count toward arguments and options.
TEST(ParseComposerLine, ArgumentsAfterTheCursorCount) {
  const std::string_view text = "composer remove a  b --dry-run 'c d'";
  //                                                 ^ cursor
  ShellCommand words = split_shell_words(text, 18, kBashBreaks);
  std::optional<ComposerLine> line =
      parse_composer_line(words, "/home/me", kScripts);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->role, CursorRole::kArgument);
  EXPECT_EQ(line->argument_index, 1u);
  // "'c d'" comes back as one argument with its quotes removed, after the --dry-run that lies
  // beyond the cursor.
  EXPECT_EQ(line->other_arguments, (std::vector<std::string>{"a", "b", "c d"}));
  // dry-run appears here though it comes after the cursor, because given_options covers the whole
  // line.
  EXPECT_EQ(line->given_options, std::vector<std::string>{"dry-run"});
}

TEST(ParseComposerLine, WorkingDirectoryAndGlobal) {
  struct Case {
    std::string_view line;
    std::optional<std::string> working_dir;
    bool global;
  };
  // Only the first -d counts ("-d a -d b" gives "a"); "~" expands only when unquoted and in a word
  // of its own, so '~/p', ~root and --working-dir=~/p stay as typed; "-nd a" sets none; "glo"
  // abbreviates global; after "--", -d is an argument.
  const Case kCases[] = {
      {"composer show ", std::nullopt, false},
      {"composer -d a show ", "a", false},
      {"composer -da show ", "a", false},
      {"composer --working-dir a show ", "a", false},
      {"composer --working-dir=a show ", "a", false},
      {"composer show -d 'a b' ", "a b", false},
      {"composer -d a -d b show ", "a", false},
      {"composer -d ~ show ", "/home/me", false},
      {"composer -d ~/p show ", "/home/me/p", false},
      {"composer -d '~/p' show ", "~/p", false},
      {"composer -d ~root show ", "~root", false},
      {"composer --working-dir=~/p show ", "~/p", false},
      {"composer -nd a show ", std::nullopt, false},
      {"composer global show ", std::nullopt, true},
      {"composer -d a glo show ", "a", true},
      {"composer show -- -d a ", std::nullopt, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    std::optional<ComposerLine> line = parse(c.line);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->working_dir, c.working_dir);
    EXPECT_EQ(line->global, c.global);
    // Every case here is expected to resolve to show, whether or not -d or global precedes it.
    EXPECT_EQ(line->command_name, "show");
  }
}

TEST(ParseComposerLine, NotComposer) {
  // Each line is expected to give no result: the cursor on the program word ("composer", "php
  // composer.phar"), a word that is not Composer ("compose", "phpx", "composer.phar.bak"), the
  // cursor on a redirection or comment, or a PHP line where composer.phar is taken as an option's
  // value.
  for (std::string_view text :
       {"", "composer", "compose update ", "composer show 2>",
        "composer show # x", "x=1 composer", "php ", "php composer.phar",
        "php other.php update ", "php -d composer.phar ", "phpx composer.phar ",
        "php -r x composer.phar update ", "php composer.phar.bak update "}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse(text).has_value());
  }
  // The program is recognised by its last path component, so a full path to composer.phar is
  // accepted.
  EXPECT_TRUE(parse("/usr/local/bin/composer.phar ").has_value());
}

TEST(IsScriptCommand, EventsAndCommandsExcluded) {
  struct Case {
    std::string_view script;
    bool command;
  };
  // clang-format off
  constexpr Case kCases[] = {
      {"test", true},           {"post-install-cmd", false},
      {"POST_INSTALL_CMD", false}, {"pre-autoload-dump", false},
      {"post-package-install", true},  // a package event, not a script one
      {"update", false},        {"why", false},
      {"_complete", false},     {"Update", true},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    // Event names are excluded in their dashed and uppercase forms, while command names match
    // case-sensitively: "update" is excluded but "Update" becomes a command.
    EXPECT_EQ(is_script_command(c.script), c.command);
  }
}

}  // namespace
}  // namespace tabrake
