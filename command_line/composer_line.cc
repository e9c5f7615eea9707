#include "command_line/composer_line.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/strings.h"

namespace tabrake {

namespace {

// The options of a script run as a command (Composer's ScriptAliasCommand).
constexpr Option kScriptOptions[] = {
    {"dev", "", OptionValue::kNone, false, "Sets the dev mode."},
    {"no-dev", "", OptionValue::kNone, false, "Disables the dev mode."},
};

// Composer's hidden command, which a script may not shadow either.
constexpr std::string_view kHiddenCommand = "_complete";

// The constants of Composer's ScriptEvents: a script of one of these names
// (in any case, with '-' or '_') runs on the event and is no command.
constexpr std::string_view kScriptEvents[] = {
    "PRE_INSTALL_CMD",
    "POST_INSTALL_CMD",
    "PRE_UPDATE_CMD",
    "POST_UPDATE_CMD",
    "PRE_STATUS_CMD",
    "POST_STATUS_CMD",
    "PRE_AUTOLOAD_DUMP",
    "POST_AUTOLOAD_DUMP",
    "POST_ROOT_PACKAGE_INSTALL",
    "POST_CREATE_PROJECT_CMD",
    "PRE_ARCHIVE_CMD",
    "POST_ARCHIVE_CMD",
};

// Symfony's abbreviation pattern: each ':'-separated part of `name` begins
// the same part of `candidate`. `whole` also wants no further part.
bool abbreviates(std::string_view name, std::string_view candidate,
                 bool ignore_case, bool whole) {
  while (true) {
    const std::size_t colon = name.find(':');
    const std::size_t candidate_colon = candidate.find(':');
    const std::string_view part = candidate.substr(0, candidate_colon);
    const std::string_view typed = name.substr(0, colon);
    if (!(ignore_case ? starts_with_ignoring_case(part, typed)
                      : part.starts_with(typed))) {
      return false;
    }
    if (colon == std::string_view::npos) {
      return !whole || candidate_colon == std::string_view::npos;
    }
    if (candidate_colon == std::string_view::npos) return false;
    name.remove_prefix(colon + 1);
    candidate.remove_prefix(candidate_colon + 1);
  }
}

// One name that the command word may resolve to.
struct Entry {
  std::string_view name;
  std::string_view command_name;  // the command it runs
  const Command* command;         // nullptr for a script or the hidden one
  bool hidden;
};

std::string_view base_name(std::string_view word) {
  const std::size_t slash = word.rfind('/');
  return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

bool is_composer_program(std::string_view word) {
  const std::string_view base = base_name(word);
  return base == "composer" || base == "composer.phar";
}

// PHP's command-line program in any folder: php, or php with a version
// (php8.3, php83), as distributions name it.
bool is_php_program(std::string_view word) {
  std::string_view base = base_name(word);
  if (!base.starts_with("php")) return false;
  base.remove_prefix(3);
  return std::all_of(base.begin(), base.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// The index of the last word of the program that runs Composer, from the
// word `first` on: composer or composer.phar, or PHP with its options
// (-d and -c alone take the next word as their value) and then a script
// named composer.phar. Nothing for any other program, or where the word
// under the cursor, `cursor`, is one of the program's.
std::optional<std::size_t> composer_program_last(
    const std::vector<ShellWord>& words, std::size_t first,
    std::size_t cursor) {
  if (is_composer_program(words[first].value)) return first;
  if (!is_php_program(words[first].value)) return std::nullopt;
  std::size_t k = first + 1;
  while (k < cursor && words[k].value.starts_with('-')) {
    k += words[k].value == "-d" || words[k].value == "-c" ? 2 : 1;
  }
  if (k >= cursor || base_name(words[k].value) != "composer.phar") {
    return std::nullopt;
  }
  return k;
}

// NAME=value, which bash reads as an assignment before the command.
bool is_assignment(std::string_view raw) {
  const std::size_t equals = raw.find('=');
  if (equals == 0 || equals == std::string_view::npos) return false;
  for (std::size_t i = 0; i < equals; ++i) {
    const char c = raw[i];
    const bool letter =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// The options a word may name: the global ones, then the command's own.
struct Definition {
  std::span<const Option> own;

  const Option* long_option(std::string_view name) const {
    if (const Option* o = find_long_option(global_options(), name)) return o;
    return find_long_option(own, name);
  }
  const Option* short_option(char letter) const {
    if (const Option* o = find_short_option(global_options(), letter)) {
      return o;
    }
    return find_short_option(own, letter);
  }
};

}  // namespace

bool is_script_command(std::string_view script) {
  // Only names as long as an event's are compared with the events.
  constexpr auto kEventSizes = [] {
    std::pair<std::size_t, std::size_t> sizes{SIZE_MAX, 0};
    for (std::string_view event : kScriptEvents) {
      sizes.first = std::min(sizes.first, event.size());
      sizes.second = std::max(sizes.second, event.size());
    }
    return sizes;
  }();
  if (script.size() >= kEventSizes.first &&
      script.size() <= kEventSizes.second) {
    std::string constant(script);
    for (char& c : constant) c = c == '-' ? '_' : ascii_upper(c);
    for (std::string_view event : kScriptEvents) {
      if (constant == event) return false;
    }
  }
  // Composer's command names and aliases, hashed once: a manifest may hold
  // tens of thousands of scripts.
  static const std::unordered_set<std::string_view> kTaken = [] {
    std::unordered_set<std::string_view> names{kHiddenCommand};
    for (const Command& command : composer_commands()) {
      names.insert(command.name);
      names.insert(command.aliases.begin(), command.aliases.end());
    }
    return names;
  }();
  return !kTaken.contains(script);
}

namespace {

// The names the command word may resolve to: Composer's commands, their
// aliases, the hidden command and the script commands, gathered once for
// every command word of a line.
class CommandNames {
 public:
  explicit CommandNames(std::span<const std::string> script_names) {
    for (const Command& command : composer_commands()) {
      entries_.push_back({command.name, command.name, &command, false});
      for (std::string_view alias : command.aliases) {
        entries_.push_back({alias, command.name, &command, false});
      }
    }
    entries_.push_back({kHiddenCommand, kHiddenCommand, nullptr, true});
    // A script named twice is one command. The names are kept in a set, so
    // that a manifest of many scripts costs no search per script.
    entries_.reserve(entries_.size() + script_names.size());
    std::unordered_set<std::string_view> names;
    names.reserve(entries_.capacity());
    for (const Entry& entry : entries_) names.insert(entry.name);
    for (const std::string& script : script_names) {
      if (is_script_command(script) && names.insert(script).second) {
        entries_.push_back({script, script, nullptr, false});
      }
    }
  }

  ComposerLine resolve(std::string_view name) const {
    ComposerLine result;
    result.state = CommandState::kUnknown;
    result.command_name = std::string(name);
    auto take = [&](const Entry& entry) {
      if (entry.hidden) return;
      result.state = entry.command != nullptr ? CommandState::kKnown
                                              : CommandState::kScript;
      result.command = entry.command;
      result.command_name = std::string(entry.command_name);
    };
    for (const Entry& entry : entries_) {
      if (entry.name == name) {
        // An exact name runs even a hidden command, which is none of ours.
        if (!entry.hidden) take(entry);
        return result;
      }
    }

    std::vector<const Entry*> found;
    for (bool ignore_case : {false, true}) {
      for (const Entry& entry : entries_) {
        if (abbreviates(name, entry.name, ignore_case, false)) {
          found.push_back(&entry);
        }
      }
      if (!found.empty()) break;
    }
    // Matching only namespaces ("a" for "a:b") finds nothing.
    const bool any_whole = std::any_of(
        found.begin(), found.end(),
        [&](const Entry* e) { return abbreviates(name, e->name, true, true); });
    if (!any_whole) return result;
    if (found.size() > 1) {
      // An alias drops out when its command is found too. Only Composer's
      // few aliases search the others, so this stays linear in the scripts.
      std::erase_if(found, [&](const Entry* e) {
        return e->name != e->command_name &&
               std::any_of(found.begin(), found.end(), [&](const Entry* other) {
                 return other->name == e->command_name;
               });
      });
    }
    if (found.size() > 1) {
      std::erase_if(found, [](const Entry* e) { return e->hidden; });
    }
    if (found.size() == 1) take(*found.front());
    return result;
  }

 private:
  std::vector<Entry> entries_;
};

}  // namespace

ComposerLine resolve_command(std::string_view name,
                             std::span<const std::string> script_names) {
  return CommandNames(script_names).resolve(name);
}

namespace {

// One pass over the words after the program's, as Symfony Console reads
// them for Composer, each kind of word read by its own method.
class LineParser {
 public:
  LineParser(const ShellCommand& line, std::string_view home,
             std::span<const std::string> script_names)
      : line_(line), home_(home), script_names_(script_names) {}

  // Reads the words into result_, and returns it: the NAME=value words
  // before `first`, the program's from `first` to `last`, Composer's
  // after `last`.
  ComposerLine parse(std::size_t first, std::size_t last);

 private:
  // Reads the word `k` as the value of the option pending_; false when it
  // looks like an option and so takes no value.
  bool read_pending_value(std::size_t k, std::string_view token);
  // Reads the option name under the cursor: what it names, and whether
  // its value starts in the same word ("--with=", "-dDIR").
  void read_option_at_cursor(std::string_view token);
  // Reads an option word before or after the cursor, giving values as it
  // goes; true when it names an option the command does not take.
  bool read_long_option(std::string_view token);
  bool read_short_options(std::string_view token);
  // Reads the command word, or "global" before it.
  void read_command_word(std::string_view token);
  // Records `value` given to `option` by the word `token`.
  void give(const Option* option, std::string_view token, std::string value);

  const ShellCommand& line_;
  std::string_view home_;
  std::span<const std::string> script_names_;
  ComposerLine result_;
  bool has_command_ = false;         // the command word has been read
  bool app_parse_ok_ = true;         // no unknown option before the command yet
  const Option* pending_ = nullptr;  // an option waiting for its value
  // The word that named pending_ (empty for a cluster), for the -d rule.
  std::string_view pending_token_;
  std::size_t argument_count_ = 0;
  Definition definition_;
  std::vector<std::pair<const Option*, std::string>> option_values_;
  std::optional<CommandNames> commands_;  // built at the first command word
};

// Composer reads its working directory apart from the parse
// (getParameterOption): from the first word that begins with "-d" or
// "--working-dir", so not from a cluster such as "-nd".
void LineParser::give(const Option* option, std::string_view token,
                      std::string value) {
  if (option->name == "working-dir" && !result_.working_dir &&
      (token.starts_with("-d") || token.starts_with("--working-dir"))) {
    result_.working_dir = value;
  }
  option_values_.emplace_back(option, std::move(value));
}

bool LineParser::read_pending_value(std::size_t k, std::string_view token) {
  const Option* option = pending_;
  pending_ = nullptr;
  // Symfony takes the next word as the value unless it looks like an
  // option; an empty word is a value.
  if (!token.empty() && token[0] == '-') return false;
  if (k == line_.cursor.index) {
    result_.role = CursorRole::kOptionValue;
    result_.option = option;
    return true;
  }
  std::string value = line_.words[k].value;
  const std::string& raw = line_.words[k].raw;
  // bash expands an unquoted "~" or "~/" that begins a word.
  if (option->name == "working-dir" && !raw.empty() && raw[0] == '~' &&
      (raw.size() == 1 || raw[1] == '/')) {
    value = std::string(home_) + value.substr(1);
  }
  give(option, pending_token_, std::move(value));
  return true;
}

void LineParser::read_option_at_cursor(std::string_view token) {
  result_.role = CursorRole::kOptionName;
  if (token.starts_with("--")) {
    const std::size_t equals = token.find('=');
    const Option* o =
        equals == std::string_view::npos
            ? nullptr
            : definition_.long_option(token.substr(2, equals - 2));
    if (o != nullptr && o->value != OptionValue::kNone) {
      result_.role = CursorRole::kOptionValue;
      result_.option = o;
      result_.value_in_same_word = true;
      result_.value_offset = equals + 1;
    }
    return;
  }
  for (std::size_t i = 1; i + 1 < token.size(); ++i) {
    const Option* o = definition_.short_option(token[i]);
    if (o == nullptr) return;
    if (o->value != OptionValue::kNone) {
      result_.role = CursorRole::kOptionValue;
      result_.option = o;
      result_.value_in_same_word = true;
      result_.value_offset = i + 1;
      return;
    }
  }
}

bool LineParser::read_long_option(std::string_view token) {
  const std::string_view body = token.substr(2);
  const std::size_t equals = body.find('=');
  const Option* o = definition_.long_option(body.substr(0, equals));
  if (o == nullptr) return true;
  result_.given_options.emplace_back(o->name);
  if (equals != std::string_view::npos) {
    give(o, token, std::string(body.substr(equals + 1)));
    return o->value == OptionValue::kNone;
  }
  if (o->value != OptionValue::kNone) {
    pending_ = o;
    pending_token_ = token;
  }
  return false;
}

// A short option, or a cluster: each letter a flag until one that takes a
// value, which takes the rest of the word, or the next word when nothing
// is left.
bool LineParser::read_short_options(std::string_view token) {
  for (std::size_t i = 1; i < token.size(); ++i) {
    const Option* o = definition_.short_option(token[i]);
    if (o == nullptr) return true;
    result_.given_options.emplace_back(o->name);
    if (o->value == OptionValue::kNone) continue;
    if (i + 1 < token.size()) {
      give(o, token, std::string(token.substr(i + 1)));
    } else {
      pending_ = o;
      // Only "-d" itself counts: a cluster is no "-d" to Composer.
      pending_token_ = i == 1 ? token : std::string_view();
    }
    return false;
  }
  return false;
}

void LineParser::read_command_word(std::string_view token) {
  // "" and "0" are false to PHP: Symfony runs its default command.
  const bool is_false = token.empty() || token == "0";
  // "composer global global ..." resolves a word after each "global".
  if (!commands_) commands_.emplace(script_names_);
  ComposerLine resolved = commands_->resolve(is_false ? "list" : token);
  result_.state = resolved.state;
  result_.command = resolved.command;
  result_.command_name = std::move(resolved.command_name);
  if (result_.state == CommandState::kKnown &&
      result_.command_name == "global") {
    // Composer runs the rest as a command line of its own, in its home
    // directory.
    result_.global = true;
    result_.state = CommandState::kNone;
    result_.command = nullptr;
    result_.command_name.clear();
    return;
  }
  has_command_ = true;
  if (result_.state == CommandState::kKnown) {
    definition_.own = result_.command->options;
  } else if (result_.state == CommandState::kScript) {
    definition_.own = kScriptOptions;
  }
}

ComposerLine LineParser::parse(std::size_t first, std::size_t last) {
  const std::vector<ShellWord>& words = line_.words;
  for (std::size_t k = 0; k < first; ++k) {
    result_.assignments.push_back(words[k].value);
  }
  bool options_done = false;  // after "--"
  for (std::size_t k = last + 1; k < words.size(); ++k) {
    const bool at_cursor = k == line_.cursor.index;
    const std::string_view token =
        at_cursor ? std::string_view(line_.cursor.value) : words[k].value;
    if (pending_ != nullptr && read_pending_value(k, token)) continue;
    if (!options_done && token == "--" && !at_cursor) {
      options_done = true;
      continue;
    }
    // A lone "-" is an argument to Symfony, but under the cursor it is
    // the start of an option name.
    if (!options_done && !token.empty() && token[0] == '-' &&
        (token != "-" || at_cursor)) {
      if (at_cursor) {
        read_option_at_cursor(token);
        continue;
      }
      const bool unknown = token.starts_with("--") ? read_long_option(token)
                                                   : read_short_options(token);
      // Before the command, an unknown option ends Symfony's first parse,
      // so no later option there takes the next word as its value.
      if (unknown && !has_command_) app_parse_ok_ = false;
      if (!has_command_ && !app_parse_ok_) pending_ = nullptr;
      continue;
    }
    if (!has_command_) {
      if (at_cursor) {
        result_.role = CursorRole::kCommandName;
        break;
      }
      read_command_word(token);
      continue;
    }
    if (at_cursor) {
      result_.role = CursorRole::kArgument;
      result_.argument_index = argument_count_;
    } else {
      result_.other_arguments.emplace_back(token);
    }
    ++argument_count_;
  }
  if (result_.role == CursorRole::kOptionValue) {
    for (auto& [option, value] : option_values_) {
      if (option == result_.option) {
        result_.other_option_values.push_back(std::move(value));
      }
    }
  }
  return std::move(result_);
}

}  // namespace

std::optional<ComposerLine> parse_composer_line(
    const ShellCommand& line, std::string_view home,
    std::span<const std::string> script_names) {
  if (line.place != CursorPlace::kWord) return std::nullopt;
  const std::vector<ShellWord>& words = line.words;
  std::size_t first = 0;
  while (first < words.size() && first != line.cursor.index &&
         is_assignment(words[first].raw)) {
    ++first;
  }
  if (first >= words.size() || first == line.cursor.index ||
      line.cursor.index >= words.size()) {
    return std::nullopt;
  }
  const std::optional<std::size_t> last =
      composer_program_last(words, first, line.cursor.index);
  if (!last) return std::nullopt;
  return LineParser(line, home, script_names).parse(first, *last);
}

}  // namespace tabrake
