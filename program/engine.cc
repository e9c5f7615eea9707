#include "program/engine.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "base/utf8.h"
#include "command_line/argument_sets.h"
#include "command_line/composer_commands.h"
#include "command_line/composer_line.h"
#include "command_line/shell_quote.h"
#include "command_line/shell_words.h"
#include "composer/locked_names.h"
#include "composer/manifest_facts.h"
#include "composer/package_folders.h"
#include "composer/package_names.h"
#include "composer/parent_project.h"
#include "composer/read_file.h"
#include "composer/readable_text.h"

namespace tabrake {
namespace {

// The name Composer gives a root package whose manifest has none.
constexpr std::string_view kUnnamedRoot = "__root__";

// The most candidates one Tab offers.
constexpr std::size_t kMostCandidates = 5000;

// bash's default COMP_WORDBREAKS.
constexpr std::string_view kDefaultWordBreaks = " \t\n\"'><=;|&(:";

// Reads COMP_POINT: decimal digits only. A count too large for any line
// stands for the end.
std::optional<std::uint64_t> parse_point(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (value > (UINT64_MAX - 9) / 10) {
      value = UINT64_MAX;
    } else {
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
  }
  return value;
}

// Composer's home, looked up on first use and then kept: the global
// project, a parent folder's refusal and the vendor and cache folders all
// start from it, and finding it looks at the file system.
class ComposerHome {
 public:
  explicit ComposerHome(const ComposerEnvironment& environment)
      : environment_(environment) {}

  const std::optional<std::string>& get() {
    if (!home_) home_.emplace(composer_home(environment_));
    return *home_;
  }

 private:
  const ComposerEnvironment& environment_;
  std::optional<std::optional<std::string>> home_;
};

// The names of a project that a run has read, each file at most once.
class Project {
 public:
  Project(const ComposerEnvironment& environment, ComposerHome& home,
          std::string directory)
      : environment_(environment),
        home_(home),
        directory_(std::move(directory)) {}

  // The manifest's facts, or its error; read on first use.
  const Result<ManifestFacts>& manifest() {
    if (!manifest_) {
      const std::string path = manifest_path(environment_, directory_);
      Result<std::string> text = read_manifest(path.c_str());
      if (text) {
        manifest_.emplace(read_manifest_facts(std::move(*text)));
      } else {
        manifest_.emplace(std::unexpected(std::move(text.error())));
      }
    }
    return *manifest_;
  }

  std::span<const std::string> scripts() {
    const Result<ManifestFacts>& facts = manifest();
    return facts ? std::span<const std::string>(facts->scripts)
                 : std::span<const std::string>();
  }

  // The packages Composer counts as installed: those of the lock file when
  // it can be read, else those of the installed repository.
  std::vector<std::string> installed() {
    const std::string manifest = manifest_path(environment_, directory_);
    if (Result<std::vector<std::string>> names =
            read_locked_names_file(lock_path(manifest).c_str())) {
      return std::move(*names);
    }
    const std::optional<std::string>& vendor = vendor_directory();
    if (!vendor) return {};
    Result<std::vector<std::string>> names =
        read_installed_names_file(installed_json_path(*vendor).c_str());
    return names ? std::move(*names) : std::vector<std::string>();
  }

  // Worked out once: a crafted vendor-dir costs its references once.
  const std::optional<std::string>& vendor_directory() {
    if (!vendor_) {
      const Result<ManifestFacts>& facts = manifest();
      vendor_.emplace(vendor_dir(environment_, home_.get(), directory_,
                                 facts ? facts->vendor_dir : std::nullopt));
    }
    return *vendor_;
  }

  // Fails where the manifest, or a lock or installed.json that exists,
  // cannot be read through as text (check_readable_text): then no word of
  // the line is answered, and none is handed to a reader that would not
  // stop on it. A text that is not JSON passes: every reader ends on it.
  Result<void> check_readable() {
    const std::string manifest = manifest_path(environment_, directory_);
    Result<void> readable = check_readable_text(manifest.c_str());
    if (readable) readable = check_readable_text(lock_path(manifest).c_str());
    if (readable) {
      if (const std::optional<std::string> vendor = vendor_directory()) {
        readable = check_readable_text(installed_json_path(*vendor).c_str());
      }
    }
    return readable;
  }

  std::optional<std::string> cache_directory() {
    const std::optional<std::string>& home = home_.get();
    if (!home) return std::nullopt;
    return composer_cache_dir(environment_, *home);
  }

 private:
  const ComposerEnvironment& environment_;
  ComposerHome& home_;
  std::string directory_;
  std::optional<Result<ManifestFacts>> manifest_;
  std::optional<std::optional<std::string>> vendor_;
};

void append(std::vector<std::string>& to, std::vector<std::string> from) {
  if (to.empty()) {
    to = std::move(from);
    return;
  }
  to.insert(to.end(), std::make_move_iterator(from.begin()),
            std::make_move_iterator(from.end()));
}

// Commands and the project's script commands, with the commands' aliases
// where `with_aliases`, as Composer's own lists them.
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

// The commands after which Composer never takes a parent folder's
// manifest (Application::doRun).
constexpr std::string_view kOwnFolderCommands[] = {
    "list",   "init",         "about",          "help",    "diagnose",
    "global", "self-update",  "create-project", "outdated"};

// Whether Composer, running the command of `line` in the working
// directory, would look for the manifest in parent folders when the
// working directory has none: only where it may ask (no -n, no
// COMPOSER_NO_INTERACTION), and not for the commands above. The command
// word under the cursor is to name a command that would.
bool may_use_parent_project(const ComposerLine& line,
                            const ComposerEnvironment& environment) {
  if (php_true(environment_value(environment, "COMPOSER_NO_INTERACTION"))) {
    return false;
  }
  if (std::find(line.given_options.begin(), line.given_options.end(),
                "no-interaction") != line.given_options.end()) {
    return false;
  }
  if (line.role == CursorRole::kCommandName) return true;
  if (line.state == CommandState::kNone) return false;
  return line.state != CommandState::kKnown ||
         std::find(std::begin(kOwnFolderCommands), std::end(kOwnFolderCommands),
                   line.command_name) == std::end(kOwnFolderCommands);
}

// The long and short forms of `options`.
void add_option_names(std::span<const Option> options,
                      std::vector<std::string>& names) {
  for (const Option& option : options) {
    names.push_back("--" + std::string(option.name));
    std::string_view shortcuts = option.shortcut;
    while (!shortcuts.empty()) {
      const std::size_t bar = shortcuts.find('|');
      names.push_back("-" + std::string(shortcuts.substr(0, bar)));
      if (bar == std::string_view::npos) break;
      shortcuts.remove_prefix(bar + 1);
    }
  }
}

// Composer's own description of the command or option `name` (as
// `composer list` gives it), which zsh and fish show beside it. A script
// command has Composer's words for one; an unknown name none.
std::string description(std::string_view name, NameKind kind,
                        const Command* command) {
  std::string_view text;
  if (kind == NameKind::kCommands) {
    if (const Command* found = find_command(name)) {
      text = found->description;
    } else {
      return "Runs the " + std::string(name) +
             " script as defined in composer.json";
    }
  } else {
    // "--name" or "-x...": the command's own option first, then a global one.
    const auto find = [name](std::span<const Option> options) -> const Option* {
      if (name.starts_with("--")) return find_long_option(options, name.substr(2));
      return name.size() >= 2 ? find_short_option(options, name[1]) : nullptr;
    };
    const Option* option = command != nullptr ? find(command->options) : nullptr;
    if (option == nullptr) option = find(global_options());
    if (option != nullptr) text = option->description;
  }
  std::string out(text);
  // One line, with no tab: the shells read the first tab as its start.
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  }
  return out;
}

// Drops from `names` every name that `taken` holds: one hashed look-up a
// name, so that many candidates against many given names stays linear.
void erase_taken(std::vector<std::string>& names,
                 const std::vector<std::string>& taken) {
  if (taken.empty() || names.empty()) return;
  const std::unordered_set<std::string_view> set(taken.begin(), taken.end());
  std::erase_if(names, [&](const std::string& name) {
    return set.contains(name);
  });
}

void lower_ascii(std::string& name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

// Sorts `names` and drops repeats.
void sort_unique(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

}  // namespace

std::optional<Shell> engine_shell(const char* value) {
  if (value == nullptr) return std::nullopt;
  const std::string_view name = value;
  if (name == "bash") return Shell::kBash;
  if (name == "zsh") return Shell::kZsh;
  if (name == "fish") return Shell::kFish;
  return std::nullopt;
}

Result<EngineAnswer> run_engine(const EngineRequest& request) {
  if (request.line == nullptr || request.point == nullptr ||
      !is_valid_utf8(request.line)) {
    return std::unexpected(Error{std::string(kNoArguments)});
  }
  const std::optional<std::uint64_t> point = parse_point(request.point);
  if (!point) return std::unexpected(Error{std::string(kNoArguments)});
  const std::string_view line = request.line;
  const std::string_view breaks = request.word_breaks != nullptr
                                      ? request.word_breaks
                                      : kDefaultWordBreaks;
  const ShellCommand command =
      split_shell_words(line, cursor_byte_offset(line, *point), breaks);
  EngineAnswer answer;
  // Composer's own completion reads the working directory's project with
  // the shell's environment, whatever the line says (-d, global, COMPOSER=
  // before the command): bash's Composer function hands the words over as
  // input, not as options.
  ComposerHome shell_home(request.environment);
  Project working_directory(request.environment, shell_home, std::string());
  const auto handed_over = [&]() -> Result<EngineAnswer> {
    Result<void> readable = working_directory.check_readable();
    if (!readable) return std::unexpected(std::move(readable.error()));
    return answer;
  };
  if (command.place != CursorPlace::kWord) return handed_over();

  const std::string_view home =
      environment_value(request.environment, "HOME").value_or("");
  // The directory comes first, from a parse that knows no scripts; the
  // scripts of that directory's manifest are commands of the second.
  std::optional<ComposerLine> parsed = parse_composer_line(command, home, {});
  if (!parsed) return handed_over();
  // Variables set on the line are Composer's environment too (COMPOSER,
  // COMPOSER_HOME, ...), over those of the shell.
  ComposerEnvironment line_environment;
  const ComposerEnvironment* environment = &request.environment;
  if (!parsed->assignments.empty()) {
    line_environment = request.environment;
    line_environment.variables.insert(line_environment.variables.end(),
                                      parsed->assignments.begin(),
                                      parsed->assignments.end());
    environment = &line_environment;
  }
  ComposerHome composer(*environment);
  std::string directory;
  if (parsed->global) {
    if (!composer.get()) return answer;
    directory = *composer.get();
  } else if (parsed->working_dir) {
    directory = *parsed->working_dir;
  } else if (may_use_parent_project(*parsed, *environment)) {
    directory = parent_project_dir(*environment, composer.get()).value_or("");
  }
  const bool elsewhere =
      !directory.empty() || environment != &request.environment;
  Project project(*environment, composer, std::move(directory));
  if (Result<void> readable = project.check_readable(); !readable) {
    return std::unexpected(std::move(readable.error()));
  }
  if (elsewhere) {
    if (Result<void> readable = working_directory.check_readable(); !readable) {
      return std::unexpected(std::move(readable.error()));
    }
  }
  if (!project.scripts().empty()) {
    parsed = parse_composer_line(command, home, project.scripts());
    if (!parsed) return answer;
  }

  const ArgumentSet set = argument_set(*parsed);
  // The word's text that every candidate must begin with, and what goes
  // before a name in that word ("--with=" of "--with=sym").
  const CursorWord& word = command.cursor;
  std::string before_name;
  if (parsed->role == CursorRole::kOptionValue && parsed->value_in_same_word) {
    before_name = word.value.substr(0, parsed->value_offset);
  }
  const std::string_view typed =
      std::string_view(word.value).substr(before_name.size());

  std::vector<std::string> names;
  // Whether Composer's own completion may know names that do not fit here:
  // Packagist's, plugins' commands and scripts.
  bool own_knows_more = false;
  bool packages = true;
  switch (set.kind) {
    case NameKind::kNotMine:
    case NameKind::kPlatform:
      return answer;
    case NameKind::kDirectories:
      answer.status = EngineStatus::kDirectories;
      return answer;
    case NameKind::kCommands:
      // help's argument takes the commands without their aliases.
      names = command_names(project.scripts(),
                            parsed->role == CursorRole::kCommandName);
      own_knows_more = true;
      packages = false;
      break;
    case NameKind::kOptions:
      add_option_names(global_options(), names);
      if (parsed->command != nullptr) {
        add_option_names(parsed->command->options, names);
      }
      packages = false;
      break;
    case NameKind::kScripts: {
      const Result<ManifestFacts>& facts = project.manifest();
      if (!facts) return std::unexpected(facts.error());
      for (const std::string& script : facts->scripts) {
        if (is_script_name(script)) names.push_back(script);
      }
      own_knows_more = true;
      packages = false;
      break;
    }
    case NameKind::kRootRequirements:
    case NameKind::kInstalled:
    case NameKind::kInstalledAndRoot:
    case NameKind::kAvailable:
    case NameKind::kNewPackages: {
      const Result<ManifestFacts>& facts = project.manifest();
      const bool available = set.kind == NameKind::kAvailable ||
                             set.kind == NameKind::kNewPackages;
      // A new project may require its first package; every other command
      // needs the manifest, as Composer does.
      if (!facts && !available) return std::unexpected(facts.error());
      if (facts && set.kind != NameKind::kNewPackages) {
        names = facts->requirements;
      }
      if (set.kind == NameKind::kRootRequirements) break;
      append(names, project.installed());
      if (set.kind == NameKind::kInstalledAndRoot && facts) {
        // Composer names a root package without a name "__root__".
        names.push_back(facts->name.value_or(std::string(kUnnamedRoot)));
      }
      if (request.shell == Shell::kZsh) {
        // zsh's own completion offers the vendor folders too.
        if (const std::optional<std::string>& vendor =
                project.vendor_directory()) {
          append(names, vendor_package_names(*vendor));
        }
      }
      if (available) {
        if (std::optional<std::string> cache = project.cache_directory()) {
          append(names, cached_package_names(*cache));
          if (request.shell == Shell::kZsh) {
            append(names, cached_archive_package_names(*cache));
          }
        }
        own_knows_more = true;
      }
      break;
    }
  }

  // Only what Composer would accept, and never a name the line already
  // gives to the same command or option.
  const std::vector<std::string>& given =
      parsed->role == CursorRole::kOptionValue ? parsed->other_option_values
                                               : parsed->other_arguments;
  if (packages) {
    std::erase_if(names, [&](const std::string& name) {
      return !is_package_name(name) &&
             !(set.platform && is_platform_name(name)) && name != kUnnamedRoot;
    });
    // Composer holds every package name in lower case, and so offers it.
    for (std::string& name : names) lower_ascii(name);
  }
  erase_taken(names, given);
  if (set.kind == NameKind::kNewPackages) {
    // What composer.json requires already is no new requirement.
    if (const Result<ManifestFacts>& facts = project.manifest()) {
      std::vector<std::string> required = facts->requirements;
      for (std::string& name : required) lower_ascii(name);
      erase_taken(names, required);
    }
  }
  sort_unique(names);

  // The largest real project locks some 1,600 packages; a shell takes
  // about a second to match and list 100,000 (zsh, fish). A set larger
  // than the budget offers the names that begin with the word, the first
  // in byte order up to the budget.
  if (names.size() > kMostCandidates) {
    std::erase_if(names, [&](const std::string& name) {
      return !name.starts_with(typed);
    });
    if (names.size() > kMostCandidates) names.resize(kMostCandidates);
  }

  const std::size_t fitting = static_cast<std::size_t>(std::count_if(
      names.begin(), names.end(),
      [&](const std::string& name) { return name.starts_with(typed); }));
  if (fitting == 0 && own_knows_more) return answer;
  // A search of the repositories may know more names with the same start:
  // one local name alone would complete the word and never ask it.
  if (fitting < 2 && set.kind == NameKind::kNewPackages) return answer;
  answer.status = EngineStatus::kCandidates;
  if (request.shell != Shell::kBash) {
    // zsh and fish match the names against the word themselves (with the
    // user's matchers), and quote what they insert.
    answer.lines = std::move(names);
    // Both show a description beside a command or option.
    if (set.kind == NameKind::kCommands || set.kind == NameKind::kOptions) {
      for (std::string& line : answer.lines) {
        const std::string text = description(line, set.kind, parsed->command);
        if (!text.empty()) line += '\t' + text;
      }
    }
    return answer;
  }
  // bash inserts each line in place of the text after `lead`, as it stands.
  const QuoteContext quote =
      request.insert_all ? QuoteContext::kNone : word.quote;
  for (const std::string& name : names) {
    if (!name.starts_with(typed)) continue;
    std::string whole = before_name + name;
    if (!std::string_view(whole).starts_with(word.lead)) continue;
    answer.lines.push_back(quote_for_bash(
        std::string_view(whole).substr(word.lead.size()), quote));
  }
  return answer;
}

}  // namespace tabrake
