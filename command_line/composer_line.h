// Composer's command line: which command a line runs, in which directory,
// and what the word under the cursor is to that command, as Symfony
// Console parses the line for Composer.
#ifndef TABRAKE_COMMAND_LINE_COMPOSER_LINE_H_
#define TABRAKE_COMMAND_LINE_COMPOSER_LINE_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/composer_commands.h"
#include "command_line/shell_words.h"

namespace tabrake {

// What the command word names.
enum class CommandState : unsigned char {
  kNone,     // no command word before the cursor (or "" or "0", which run list)
  kKnown,    // one of composer_commands()
  kScript,   // a script of composer.json that Composer runs as a command
  kUnknown,  // nothing, or an ambiguous abbreviation
};

// What the word under the cursor is.
enum class CursorRole : unsigned char {
  kCommandName,  // the command word (also the one after "global")
  kOptionName,   // a word starting with "-" where options are read
  kOptionValue,  // the value of `option`
  kArgument,     // the command's positional argument `argument_index`
};

struct ComposerLine {
  // The NAME=value words before the command, which bash gives it as
  // environment variables: after quote removal, in order.
  std::vector<std::string> assignments;
  // The value of the first -d DIR, -dDIR, --working-dir DIR or
  // --working-dir=DIR, after quote removal; an unquoted leading "~" or
  // "~/" in a separate word is replaced with the home directory given.
  std::optional<std::string> working_dir;
  // True after "global" (or an abbreviation of it): the command runs in
  // Composer's home directory.
  bool global = false;
  CommandState state = CommandState::kNone;
  const Command* command = nullptr;  // set for kKnown
  // kKnown: the command's name (not the alias typed); kScript: the
  // script's name; kUnknown: the word as typed.
  std::string command_name;

  CursorRole role = CursorRole::kCommandName;
  const Option* option = nullptr;  // for kOptionValue
  // For kOptionValue: true for "--opt=..." and "-oVALUE", where the value
  // shares the cursor word; `value_offset` is where it starts in the
  // cursor word's value (0 when the value is a word of its own).
  bool value_in_same_word = false;
  std::size_t value_offset = 0;
  std::size_t argument_index = 0;  // for kArgument, from 0

  // The other positional arguments of the command, before and after the
  // cursor, after quote removal (not the command word, not option values).
  std::vector<std::string> other_arguments;
  // For kOptionValue: the values given to the same option elsewhere.
  std::vector<std::string> other_option_values;
  // The long names of the options given elsewhere on the line.
  std::vector<std::string> given_options;
};

// Returns true when `script` becomes a command of its own: it is no
// Composer event name (PRE_INSTALL_CMD as written in uppercase with '_'
// for '-', and the other ScriptEvents) and no command name or alias.
bool is_script_command(std::string_view script);

// Returns the command that `name` runs, as Symfony's Application::find
// resolves it among Composer's commands, their aliases and the script
// commands of `script_names` (those that is_script_command accepts): an
// exact name, else an abbreviation of exactly one command (each
// ':'-separated part a prefix, case-sensitive first, then not). The
// result's state is kKnown, kScript or kUnknown, with its command and
// command_name filled in; nothing else is set.
ComposerLine resolve_command(std::string_view name,
                             std::span<const std::string> script_names);

// Returns what `line` asks of Composer, or nothing when its command is not
// Composer, the cursor is on the program's words, or the cursor is not in
// a word. Composer's program, after any NAME=value words, is "composer"
// or "composer.phar" in any directory, or "php" (or "php8.3", ...) in any
// directory with PHP's options and then the script "composer.phar" in any
// directory: `php -d memory_limit=-1 ./composer.phar update`. `home` replaces a
// leading "~" of the working directory; `script_names` are the scripts of the
// project's composer.json.
std::optional<ComposerLine> parse_composer_line(
    const ShellCommand& line, std::string_view home,
    std::span<const std::string> script_names);

}  // namespace tabrake

#endif  // TABRAKE_COMMAND_LINE_COMPOSER_LINE_H_
