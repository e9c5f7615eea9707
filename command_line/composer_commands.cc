/*
 * Gives access to the compiled `kCommands` and `kGlobalOptions` tables and searches them linearly.
 * Including the table inside the unnamed namespace keeps both arrays private to this file, so
 * callers reach them only through these functions.
 */
#include "command_line/composer_commands.h"

namespace tabrake {

namespace {

#include "command_line/composer_commands.inc"

}  // namespace

std::span<const Command> composer_commands() { return kCommands; }

std::span<const Option> global_options() { return kGlobalOptions; }

// Within each command, its name is checked before its aliases. The first match in table order
// wins, and an empty or differently-cased name matches nothing.
const Command* find_command(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
    for (std::string_view alias : command.aliases) {
      if (alias == name) return &command;
    }
  }
  return nullptr;
}

const Option* find_long_option(std::span<const Option> options,
                               std::string_view name) {
  for (const Option& option : options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

const Option* find_short_option(std::span<const Option> options, char letter) {
  for (const Option& option : options) {
    // Symfony registers each '|'-separated shortcut on its own, so "v|vv"
    // has the one-letter shortcut "v" and the unusable "vv".
    std::string_view rest = option.shortcut;
    while (!rest.empty()) {
      std::size_t bar = rest.find('|');
      std::string_view one = rest.substr(0, bar);
      // Only one-letter pieces can match, so a multi-letter piece such as "vv" is never returned
      // for any letter.
      if (one.size() == 1 && one[0] == letter) return &option;
      if (bar == std::string_view::npos) break;
      rest.remove_prefix(bar + 1);
    }
  }
  return nullptr;
}

}  // namespace tabrake
