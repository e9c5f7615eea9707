#include "program/engine.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "command_line/argument_sets.h"
#include "command_line/command_names.h"
#include "command_line/composer_commands.h"
#include "command_line/composer_line.h"
#include "command_line/config_keys.h"
#include "command_line/menu_descriptions.h"
#include "command_line/option_values.h"
#include "command_line/shell_quote.h"
#include "command_line/shell_words.h"
#include "composer/answer_files.h"
#include "composer/cached_versions.h"
#include "composer/exec_binaries.h"
#include "composer/names_index_project.h"
#include "composer/package_folders.h"
#include "composer/package_names.h"
#include "composer/project.h"
#include "composer/project_platform.h"
#include "program/answer_header.h"

namespace tabrake {
namespace {

// The most candidates one Tab offers.
constexpr std::size_t kMostCandidates = 5000;

// bash's default COMP_WORDBREAKS.
constexpr std::string_view kDefaultWordBreaks = " \t\n\"'><=;|&(:";

// Reads COMP_POINT: decimal digits only. A count too large for any line
// stands for the end.
std::optional<std::uint64_t> parse_point(std::string_view text) {
  const std::optional<Decimal> number = parse_decimal(text);
  if (!number) return std::nullopt;
  return number->value;
}

void append(std::vector<std::string>& to, std::vector<std::string> from) {
  if (to.empty()) {
    to = std::move(from);
    return;
  }
  to.insert(to.end(), std::make_move_iterator(from.begin()),
            std::make_move_iterator(from.end()));
}

bool given_already(const std::vector<std::string>& given,
                   std::string_view name) {
  return std::find(given.begin(), given.end(), name) != given.end();
}

// Drops from `names` every name that `taken` holds: one hashed look-up a
// name, so that many candidates against many given names stays linear.
void erase_taken(std::vector<std::string>& names,
                 const std::vector<std::string>& taken) {
  if (taken.empty() || names.empty()) return;
  const std::unordered_set<std::string_view> set(taken.begin(), taken.end());
  std::erase_if(names,
                [&](const std::string& name) { return set.contains(name); });
}

// Whether the set's names are package names (with platform packages and
// the root's "__root__"), which Composer holds in lower case.
bool is_package_set(NameKind kind) {
  switch (kind) {
    case NameKind::kRootRequirements:
    case NameKind::kInstalled:
    case NameKind::kInstalledAndRoot:
    case NameKind::kAvailable:
    case NameKind::kNewPackages:
    case NameKind::kPlatform:
      return true;
    default:
      return false;
  }
}

// Whether Composer's own completion may know names of the set that the
// project does not: Packagist's, plugins' commands and scripts.
bool own_knows_more(NameKind kind) {
  return kind == NameKind::kCommands || kind == NameKind::kScripts ||
         kind == NameKind::kAvailable || kind == NameKind::kNewPackages;
}

// The line's shell words, from COMP_LINE, COMP_POINT and COMP_WORDBREAKS;
// nothing when the line or the point is unset or not in its form.
std::optional<ShellCommand> read_shell_line(const EngineRequest& request) {
  if (request.line == nullptr || request.point == nullptr ||
      !is_valid_utf8(request.line)) {
    return std::nullopt;
  }
  const std::optional<std::uint64_t> point = parse_point(request.point);
  if (!point) return std::nullopt;
  const std::string_view line = request.line;
  const std::string_view breaks =
      request.word_breaks != nullptr ? request.word_breaks : kDefaultWordBreaks;
  return split_shell_words(line, cursor_byte_offset(line, *point), breaks);
}

// The command whose parent-folder rule applies to `line`: nothing while
// the command word is typed or for a command that is not Composer's own,
// "list" where none is given.
std::optional<std::string_view> command_for_parent_rule(
    const ComposerLine& line) {
  if (line.role == CursorRole::kCommandName) return std::nullopt;
  if (line.state == CommandState::kNone) return "list";
  if (line.state != CommandState::kKnown) return std::nullopt;
  return line.command_name;
}

// Composer's command line and the project it works on.
struct LineInProject {
  ComposerLine line;
  Project project;
};

// The project of the folder `cwd` as Composer's own completion reads it:
// with the shell's environment `environment`, whatever the line says (-d,
// global, COMPOSER= before the command), since bash's Composer function
// hands the words over as input, not as options.
Project own_completions_project(ComposerEnvironment environment,
                                std::string_view cwd) {
  // The working directory's own files: no parent folder's, which only
  // an interactive run may take.
  std::optional<ComposerFiles> files = resolve_composer_files(
      std::move(environment), {.cwd = cwd, .no_interaction = true});
  return Project(std::move(*files));
}

// Fails where the project's files, or those of the working directory's
// project that Composer's own completion reads where the line names
// another (`elsewhere`), cannot be read through as text.
Result<void> check_readable(Project& project, bool elsewhere,
                            std::size_t assignments, std::string_view cwd,
                            FileStamps* stamps) {
  if (Result<void> readable = project.check_readable(stamps); !readable) {
    return readable;
  }
  if (!elsewhere) return {};
  // The shell's environment is the project's less the line's assignments,
  // which come last.
  ComposerEnvironment environment = project.files().environment;
  environment.variables.resize(environment.variables.size() - assignments);
  return own_completions_project(std::move(environment), cwd)
      .check_readable(stamps);
}

// Parses `command` as Composer's command line and resolves its project;
// nothing when the line is no Composer command or it runs "global" where
// Composer has no home. Fails where the files that Composer, or its own
// completion, would read cannot be read through as text (check_readable),
// then for any word. The project's folder comes first, from a parse that
// knows no scripts; the scripts of that folder's manifest are commands of
// the second.
Result<std::optional<LineInProject>> parse_in_project(
    const ShellCommand& command, ComposerEnvironment environment,
    std::string_view cwd, FileStamps* stamps) {
  // A copy: the environment goes to the project's files below.
  const std::string home(environment_value(environment, "HOME").value_or(""));
  std::optional<ComposerLine> line =
      command.place == CursorPlace::kWord
          ? parse_composer_line(command, home, {})
          : std::nullopt;
  if (!line) {
    Result<void> readable = own_completions_project(std::move(environment), cwd)
                                .check_readable(stamps);
    if (!readable) return std::unexpected(std::move(readable.error()));
    return std::nullopt;
  }
  ProjectPlacement placement{
      .cwd = cwd,
      .assignments = line->assignments,
      .global = line->global,
      .no_interaction = given_already(line->given_options, "no-interaction"),
      .command = command_for_parent_rule(*line)};
  if (line->working_dir) placement.working_dir = *line->working_dir;
  std::optional<ComposerFiles> files =
      resolve_composer_files(std::move(environment), placement);
  if (!files) return std::nullopt;
  const bool elsewhere = files->directory != cwd || !line->assignments.empty();
  Project project(std::move(*files));
  if (Result<void> readable = check_readable(
          project, elsewhere, line->assignments.size(), cwd, stamps);
      !readable) {
    return std::unexpected(std::move(readable.error()));
  }
  if (!project.scripts().empty()) {
    line = parse_composer_line(command, home, project.scripts());
    if (!line) return std::nullopt;
  }
  return LineInProject{std::move(*line), std::move(project)};
}

// The project's packages that a package set of `kind` takes, before any
// filter: Composer's answers as its own completion gathers them, with the
// vendor folders and cached archives that zsh's own completion adds.
// Fails with the manifest's error where the set needs the manifest.
Result<std::vector<std::string>> gather_packages(NameKind kind, Shell shell,
                                                 Project& project,
                                                 FileStamps* stamps) {
  const Result<ManifestFacts>& facts = project.manifest();
  const bool available =
      kind == NameKind::kAvailable || kind == NameKind::kNewPackages;
  // A new project may require its first package; every other command
  // needs the manifest, as Composer does.
  if (!facts && !available) return std::unexpected(facts.error());
  std::vector<std::string> names;
  if (facts && kind != NameKind::kNewPackages) names = facts->requirements;
  if (kind == NameKind::kRootRequirements) {
    // The lock's versions and descriptions for zsh's and fish's menus.
    if (shell != Shell::kBash) project.installed_with_details();
    return names;
  }
  // zsh's and fish's menus show the packages' versions and descriptions,
  // read in the same pass; bash's shows names alone.
  append(names, shell == Shell::kBash ? project.installed()
                                      : project.installed_with_details());
  if (kind == NameKind::kInstalledAndRoot) {
    if (std::optional<std::string> root = project.root_name()) {
      names.push_back(std::move(*root));
    }
  }
  if (shell == Shell::kZsh) {
    if (const std::optional<std::string>& vendor = project.vendor_directory()) {
      append(names, vendor_package_names(*vendor, kFolderEntryBudget, stamps));
    }
  }
  if (available) {
    if (const std::optional<std::string>& cache = project.cache_directory()) {
      append(names, cached_package_names(*cache, kFolderEntryBudget, stamps));
      if (shell == Shell::kZsh) {
        append(names, cached_archive_package_names(*cache, kFolderEntryBudget,
                                                   stamps));
      }
    }
  }
  return names;
}

// Adds to `names` those of the index of the project's repositories that
// begin with `typed`, which the index holds in lower case. False where no
// index exists yet.
bool add_indexed_names(Project& project, std::string_view typed,
                       std::vector<std::string>& names, FileStamps* stamps) {
  std::string prefix(typed);
  lower_ascii(prefix);
  std::optional<std::vector<std::string>> indexed =
      indexed_package_names(project, prefix, kMostCandidates, stamps);
  if (!indexed) return false;
  append(names, std::move(*indexed));
  return true;
}

std::vector<std::string> copies(std::span<const std::string_view> values) {
  return {values.begin(), values.end()};
}

// Every name of the set `kind` for the cursor word of `line`, unfiltered.
// Fails with the manifest's error where the set needs the manifest.
Result<std::vector<std::string>> gather_names(NameKind kind, Shell shell,
                                              const ComposerLine& line,
                                              Project& project,
                                              FileStamps* stamps) {
  std::vector<std::string> names;
  switch (kind) {
    case NameKind::kCommands:
      // help's argument takes the commands without their aliases.
      return command_names(project.scripts(),
                           line.role == CursorRole::kCommandName);
    case NameKind::kOptions:
      add_option_names(global_options(), names);
      if (line.command != nullptr) {
        add_option_names(line.command->options, names);
      }
      return names;
    case NameKind::kScripts: {
      const Result<ManifestFacts>& facts = project.manifest();
      if (!facts) return std::unexpected(facts.error());
      for (const std::string& script : facts->scripts) {
        if (is_script_name(script)) names.push_back(script);
      }
      return names;
    }
    case NameKind::kOptionValues:
      return copies(option_values(line.command_name, line.option->name));
    case NameKind::kSettingKeys: {
      const auto given = [&](std::string_view option) {
        return given_already(line.given_options, option);
      };
      // Composer's own offers no key under these.
      if (given("auth") || given("list") || given("editor")) return names;
      return project_setting_keys(project, given("global"), given("unset"),
                                  stamps);
    }
    case NameKind::kSettingValues:
      // The setting is config's first argument, before the cursor.
      if (line.other_arguments.empty()) return names;
      return copies(setting_values(line.other_arguments.front()));
    case NameKind::kBinaries:
      return project_binaries(project, stamps);
    case NameKind::kPlatform:
      return names;  // platform_names adds them
    default:
      return gather_packages(kind, shell, project, stamps);
  }
}

// Whether the word takes the platform packages of the machine and the
// project, where Composer's own suggests them: always for depends and
// show --platform; for require, init --require, show --available and
// prohibits once the word begins as one (ext, lib, php, alone or with a
// "-"; or "com").
bool takes_platform(const ArgumentSet& set, std::string_view typed) {
  if (!set.platform) return false;
  switch (set.kind) {
    case NameKind::kPlatform:
    case NameKind::kInstalledAndRoot:
      return true;
    case NameKind::kAvailable:
    case NameKind::kNewPackages:
      for (const std::string_view prefix : {"ext", "lib", "php"}) {
        if (typed == prefix || (typed.starts_with(prefix) &&
                                typed.substr(prefix.size()).starts_with('-'))) {
          return true;
        }
      }
      return typed.starts_with("com");
    default:
      return false;
  }
}

// The versions of `package` that Composer's cache knows, newest first;
// none without a cache.
std::vector<std::string> package_versions(const std::string& package,
                                          Project& project) {
  const std::optional<std::string>& cache = project.cache_directory();
  if (!cache) return {};
  return cached_versions(*cache, package);
}

// Keeps of `names` only what Composer would accept for `set`, never a name
// `line` already gives to the same command or option, nor, for a new
// requirement, one the manifest requires; sorted, each once.
void filter_names(const ArgumentSet& set, const ComposerLine& line,
                  Project& project, std::vector<std::string>& names) {
  const std::vector<std::string>& given = line.role == CursorRole::kOptionValue
                                              ? line.other_option_values
                                              : line.other_arguments;
  if (is_package_set(set.kind)) {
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
}

// The cursor word as the names see it: `typed`, the text every candidate
// must begin with, and `before_name`, what goes before a name in the same
// word ("--with=" of "--with=sym").
struct NameInWord {
  std::string before_name;
  std::string_view typed;
};

NameInWord name_in_word(const CursorWord& word, const ComposerLine& line,
                        const ArgumentSet& set) {
  NameInWord in_word;
  if (set.kind == NameKind::kVersions) {
    // "vendor/name:" before the version.
    in_word.before_name = word.value.substr(0, set.version_offset);
  } else if (line.role == CursorRole::kOptionValue && line.value_in_same_word) {
    in_word.before_name = word.value.substr(0, line.value_offset);
  }
  in_word.typed =
      std::string_view(word.value).substr(in_word.before_name.size());
  return in_word;
}

// The largest real project locks some 1,600 packages; a shell takes about
// a second to match and list 100,000 (zsh, fish). A set larger than the
// budget keeps the names that begin with `typed`, the first in byte order
// up to the budget.
void bound_names(std::string_view typed, std::vector<std::string>& names) {
  if (names.size() <= kMostCandidates) return;
  std::erase_if(
      names, [&](const std::string& name) { return !name.starts_with(typed); });
  if (names.size() > kMostCandidates) names.resize(kMostCandidates);
}

// Whether the shell is to offer `names` rather than ask Composer's own
// completion: some name fits where Composer's own may know more, and, for
// a new requirement, two do (a search of the repositories may know more
// names with the same start: one local name alone would complete the word
// and never ask it).
bool offers_names(NameKind kind, std::string_view typed,
                  const std::vector<std::string>& names) {
  const std::size_t fitting = static_cast<std::size_t>(std::count_if(
      names.begin(), names.end(),
      [&](const std::string& name) { return name.starts_with(typed); }));
  if (fitting == 0 && own_knows_more(kind)) return false;
  return fitting >= 2 || kind != NameKind::kNewPackages;
}

// zsh's and fish's lines: every name (they match them against the word
// with the user's matchers, and quote what they insert), a command or
// option with a tab and its description, a script with its own, a locked
// or installed package with its version and description.
std::vector<std::string> names_with_descriptions(
    NameKind kind, const Command* command, Project& project,
    std::vector<std::string> names) {
  if (is_package_set(kind)) {
    describe_packages(project, names);
    return names;
  }
  const Result<ManifestFacts>& facts = project.manifest();
  const ManifestFacts* own = facts ? &*facts : nullptr;
  if (kind == NameKind::kScripts) {
    for (std::string& line : names) {
      const std::string text = script_description(line, own);
      if (!text.empty()) (line += '\t') += text;
    }
    return names;
  }
  if (kind != NameKind::kCommands && kind != NameKind::kOptions) return names;
  for (std::string& line : names) {
    const std::string text =
        kind == NameKind::kOptions      ? option_description(line, command)
        : find_command(line) != nullptr ? command_description(line)
                                        : script_description(line, own);
    if (!text.empty()) line += '\t' + text;
  }
  return names;
}

// bash's lines: each name that fits the word, as the text to insert in
// place of what readline completes (after the word's `lead`), quoted for
// where it goes.
std::vector<std::string> bash_lines(const EngineRequest& request,
                                    const CursorWord& word,
                                    const NameInWord& in_word,
                                    const std::vector<std::string>& names) {
  const QuoteContext quote =
      request.insert_all ? QuoteContext::kNone : word.quote;
  std::vector<std::string> lines;
  for (const std::string& name : names) {
    if (!name.starts_with(in_word.typed)) continue;
    std::string whole = in_word.before_name + name;
    if (!std::string_view(whole).starts_with(word.lead)) continue;
    lines.push_back(quote_for_bash(
        std::string_view(whole).substr(word.lead.size()), quote));
  }
  return lines;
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

// zsh's stamps of the files its answer reads; none for the other shells.
std::optional<FileStamps> answer_stamps(const EngineRequest& request) {
  if (request.shell != Shell::kZsh) return std::nullopt;
  struct timespec now = request.now;
  if (now.tv_sec == 0) clock_gettime(CLOCK_REALTIME, &now);
  return FileStamps(now);
}

// What composer.json requires, in Composer's lower case: no new
// requirement, and so nothing zsh's own or Composer's own may offer for
// one.
std::vector<std::string> withheld_names(NameKind kind, Project& project) {
  if (kind != NameKind::kNewPackages) return {};
  const Result<ManifestFacts>& facts = project.manifest();
  if (!facts) return {};
  std::vector<std::string> names = facts->requirements;
  for (std::string& name : names) lower_ascii(name);
  sort_unique(names);
  return names;
}

// The names the cursor word takes, filtered and bounded; `final` where an
// index of the repositories answered, which knows what Composer's own
// would find.
struct WordNames {
  std::vector<std::string> names;
  bool final = false;
};

// Gathers the names of `set` for `in_word`: the set's own, the index's
// where it exists, the platform packages where Composer's own offers
// them. Fails with the manifest's error where the set needs the manifest.
Result<WordNames> word_names(const ArgumentSet& set, const NameInWord& in_word,
                             Shell shell, const ComposerLine& line,
                             Project& project, FileStamps* stamps) {
  Result<std::vector<std::string>> gathered =
      set.kind == NameKind::kVersions
          ? package_versions(set.package, project)
          : gather_names(set.kind, shell, line, project, stamps);
  if (!gathered) return std::unexpected(std::move(gathered.error()));
  WordNames word{.names = std::move(*gathered)};
  word.final = set.kind == NameKind::kNewPackages &&
               add_indexed_names(project, in_word.typed, word.names, stamps);
  const bool platform = takes_platform(set, in_word.typed);
  if (platform) append(word.names, project_platform_names(project));
  // The versions and the machine's platform packages come from files no
  // stamp covers whole (each repository's metadata, the machine's list):
  // zsh asks again next time.
  if (stamps != nullptr && (platform || set.kind == NameKind::kVersions)) {
    stamps->refuse();
  }
  // Versions keep Composer's order, newest first.
  if (set.kind != NameKind::kVersions) {
    filter_names(set, line, project, word.names);
  }
  bound_names(in_word.typed, word.names);
  return word;
}

// Sets `answer`'s status and lines to offer `names` in the request's
// shell: bash's replies, or zsh's and fish's names with their
// descriptions.
void set_candidates(const EngineRequest& request, const CursorWord& cursor,
                    const ComposerLine& line, NameKind kind,
                    const NameInWord& in_word, Project& project,
                    std::vector<std::string> names, EngineAnswer& answer) {
  // zsh keeps the versions' order by their kind, in its header.
  answer.status = kind == NameKind::kVersions && request.shell != Shell::kZsh
                      ? EngineStatus::kInOrder
                      : EngineStatus::kCandidates;
  answer.lines = request.shell == Shell::kBash
                     ? bash_lines(request, cursor, in_word, names)
                     : names_with_descriptions(kind, line.command, project,
                                               std::move(names));
  if (request.shell == Shell::kFish) {
    // fish matches a candidate against the whole word and splits neither a
    // "name:" pair nor an "--option=" word: each name comes with what
    // precedes it in the word.
    for (std::string& name : answer.lines) name.insert(0, in_word.before_name);
  }
}

// Each step is a function of what the steps before it found: the shell's
// words, Composer's line in its project, the set the cursor word takes,
// its names gathered and filtered, and the lines for the shell.
Result<EngineAnswer> run_engine(EngineRequest request) {
  const std::optional<ShellCommand> command = read_shell_line(request);
  if (!command) return std::unexpected(Error{std::string(kNoArguments)});
  EngineAnswer answer;
  std::optional<FileStamps> stamps = answer_stamps(request);
  FileStamps* stamping = stamps ? &*stamps : nullptr;
  // zsh's header, once the answer is known.
  Project* project = nullptr;
  const auto answered = [&](NameKind kind, std::string_view before) {
    if (stamps) {
      if (project != nullptr) stamp_project_placement(*project, *stamps);
      answer.header = zsh_answer_header(
          kind, answer.status == EngineStatus::kCandidates, before, *stamps);
    }
    return std::move(answer);
  };
  Result<std::optional<LineInProject>> parsed = parse_in_project(
      *command, std::move(request.environment), request.working_dir, stamping);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  if (!*parsed) return answered(NameKind::kNotMine, {});
  std::optional<LineInProject>& in_project = *parsed;
  const ComposerLine& line = in_project->line;
  project = &in_project->project;

  const ArgumentSet set = argument_set(line, command->cursor.value);
  if (set.kind == NameKind::kNotMine) return answered(set.kind, {});
  if (set.kind == NameKind::kDirectories) {
    answer.status = EngineStatus::kDirectories;
    return answered(set.kind, {});
  }

  const NameInWord in_word = name_in_word(command->cursor, line, set);
  Result<WordNames> names = word_names(set, in_word, request.shell, line,
                                       in_project->project, stamping);
  if (!names) return std::unexpected(std::move(names.error()));
  if (!names->final && !offers_names(set.kind, in_word.typed, names->names)) {
    // zsh's own and bash's Composer's own do not leave out what the
    // manifest requires: they are told to.
    if (stamps || request.shell == Shell::kBash) {
      answer.withheld = withheld_names(set.kind, in_project->project);
    }
    // bash's Composer's own offers only names that begin with the word
    // (compgen -W): the rest need not cross. zsh's matchers may match
    // elsewhere in a name, so zsh gets them all.
    if (request.shell == Shell::kBash) {
      std::erase_if(answer.withheld, [&](const std::string& name) {
        return !starts_with_ignoring_case(name, in_word.typed);
      });
    }
    return answered(set.kind, in_word.before_name);
  }
  set_candidates(request, command->cursor, line, set.kind, in_word,
                 in_project->project, std::move(names->names), answer);
  return answered(set.kind, in_word.before_name);
}

}  // namespace tabrake
