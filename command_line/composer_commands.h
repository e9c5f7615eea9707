// Composer's commands with their aliases, arguments and options, as
// `composer list` of the Composer the table was made from describes them,
// compiled in so that no Tab has to start PHP.
#ifndef TABRAKE_COMMAND_LINE_COMPOSER_COMMANDS_H_
#define TABRAKE_COMMAND_LINE_COMPOSER_COMMANDS_H_

#include <span>
#include <string_view>

namespace tabrake {

// Whether an option takes a value: never, always (the next word when none
// is attached), or only when one is attached or follows.
enum class OptionValue : unsigned char { kNone, kRequired, kOptional };

// One option. `name` is the long name without its leading "--" ("no-dev");
// `shortcut` is Symfony's list of short names without dashes, separated by
// '|' ("v|vv|vvv"), empty when there is none.
struct Option {
  std::string_view name;
  std::string_view shortcut;
  OptionValue value;
  bool is_multiple;  // may be given several times, each value kept
  std::string_view description;
};

// One positional argument; an array argument takes every later argument.
struct Argument {
  std::string_view name;
  bool is_required;
  bool is_array;
};

// One command. `options` holds only the command's own options; every
// command also takes global_options().
struct Command {
  std::string_view name;
  std::span<const std::string_view> aliases;
  std::string_view description;
  std::span<const Option> options;
  std::span<const Argument> arguments;
};

// Returns every visible command, sorted by name. The storage is static.
std::span<const Command> composer_commands();

// Returns the options that every command takes, in Composer's order.
std::span<const Option> global_options();

// Returns the command whose name or one of whose aliases is exactly `name`
// (case-sensitive, as Composer looks them up), or nullptr.
const Command* find_command(std::string_view name);

// Returns the option of `options` whose long name is `name` (without
// "--"), or nullptr.
const Option* find_long_option(std::span<const Option> options,
                               std::string_view name);

// Returns the option of `options` that has `letter` among its short names,
// or nullptr.
const Option* find_short_option(std::span<const Option> options, char letter);

}  // namespace tabrake

#endif  // TABRAKE_COMMAND_LINE_COMPOSER_COMMANDS_H_
