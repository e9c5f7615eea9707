/*
 * Turns the compiled command table into what a completion lists: command names (with aliases on
 * request) plus script commands, "--long" and "-x" option names, and one-line descriptions.
 * Descriptions are looked up with `find_command`, `find_long_option` and `find_short_option`.
 * Control bytes are flattened to spaces so that no description breaks the shell's one-line,
 * tab-separated output.
 */
#include "command_line/command_names.h"

#include "command_line/composer_line.h"
#include "composer/package_names.h"

namespace tabrake {
namespace {

// `text` on one line: a control byte becomes a space.
std::string one_line(std::string_view text) {
  // Bytes 0x80 and above survive the unsigned cast, so multibyte UTF-8 text is kept. Tabs and
  // newlines are below ' ' and become spaces.
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  }
  return out;
}

}  // namespace

// Order is each command's name, then its aliases, then the scripts. A script is kept only when it
// is a valid script name and does not shadow a command or event. A script listed twice appears
// twice.
std::vector<std::string> command_names(std::span<const std::string> scripts,
                                       bool with_aliases) {
  std::vector<std::string> names;
  for (const Command& command : composer_commands()) {
    names.emplace_back(command.name);
    if (!with_aliases) continue;
    for (std::string_view alias : command.aliases) names.emplace_back(alias);
  }
  for (const std::string& script : scripts) {
    if (is_script_name(script) && is_script_command(script)) {
      names.push_back(script);
    }
  }
  return names;
}

void add_option_names(std::span<const Option> options,
                      std::vector<std::string>& names) {
  for (const Option& option : options) {
    names.push_back("--" + std::string(option.name));
    std::string_view shortcuts = option.shortcut;
    // Splits on '|', so "v|vv|vvv" yields "-v", "-vv" and "-vvv". An empty shortcut adds only the
    // long form.
    while (!shortcuts.empty()) {
      const std::size_t bar = shortcuts.find('|');
      names.push_back("-" + std::string(shortcuts.substr(0, bar)));
      if (bar == std::string_view::npos) break;
      shortcuts.remove_prefix(bar + 1);
    }
  }
}

std::string command_description(std::string_view name) {
  if (const Command* found = find_command(name)) {
    return one_line(found->description);
  }
  // Any name not in the table is described as a script, whether or not such a script exists.
  return one_line("Runs the " + std::string(name) +
                  " script as defined in composer.json");
}

std::string option_description(std::string_view name, const Command* command) {
  const auto find = [name](std::span<const Option> options) -> const Option* {
    if (name.starts_with("--"))
      return find_long_option(options, name.substr(2));
    // Only the letter after the dash is looked up, so "-ft" finds the 'f' option. A lone "-" finds
    // nothing.
    return name.size() >= 2 ? find_short_option(options, name[1]) : nullptr;
  };
  // The command's own option wins over a global one with the same name or letter.
  const Option* option = command != nullptr ? find(command->options) : nullptr;
  if (option == nullptr) option = find(global_options());
  return option != nullptr ? one_line(option->description) : std::string();
}

}  // namespace tabrake
