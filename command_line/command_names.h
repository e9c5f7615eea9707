// The names of Composer's commands and options as a completion offers
// them, and Composer's own description of each.
#ifndef TABRAKE_COMMAND_LINE_COMMAND_NAMES_H_
#define TABRAKE_COMMAND_LINE_COMMAND_NAMES_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/composer_commands.h"

namespace tabrake {

// Returns every command's name, with its aliases where `with_aliases`,
// then the scripts of `scripts` that Composer runs as commands, as
// Composer's own completion lists them (help's argument takes no aliases).
std::vector<std::string> command_names(std::span<const std::string> scripts,
                                       bool with_aliases);

// Appends "--name" and each "-x" short form of every option of `options`
// to `names`.
void add_option_names(std::span<const Option> options,
                      std::vector<std::string>& names);

// Returns Composer's own description of the command `name` (as `composer
// list` gives it; a script command gets Composer's words for one), on one
// line with no tab: the shells read the first tab as its start.
std::string command_description(std::string_view name);

// Returns Composer's own description of the option `name` ("--name" or
// "-x"): `command`'s own option first (none when nullptr), then a global
// one; "" for a name neither has.
std::string option_description(std::string_view name, const Command* command);

}  // namespace tabrake

#endif  // TABRAKE_COMMAND_LINE_COMMAND_NAMES_H_
