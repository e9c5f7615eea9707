#include "command_line/argument_sets.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "command_line/constraint_words.h"
#include "command_line/option_values.h"

namespace tabrake {

namespace {

// What the positional arguments of a command take. `names` is how many
// leading arguments take names (0: every one); the next is a version or
// something else. A rule with `when` applies only when that option is
// given; the first rule that applies wins.
struct ArgumentRule {
  std::string_view command;
  std::string_view when;
  NameKind kind;
  bool platform;
  unsigned names;
};

// From each command's configure() and its suggest... callback in
// Composer's Command/*.php (CompletionTrait). Platform names follow the
// commands whose requirements may be platform packages.
constexpr ArgumentRule kArgumentRules[] = {
    {"remove", "", NameKind::kRootRequirements, true, 0},
    {"bump", "", NameKind::kRootRequirements, true, 0},
    {"update", "", NameKind::kInstalled, false, 0},
    {"reinstall", "", NameKind::kInstalled, false, 0},
    {"outdated", "", NameKind::kInstalled, false, 1},
    {"show", "available", NameKind::kAvailable, true, 1},
    {"show", "all", NameKind::kAvailable, true, 1},
    {"show", "platform", NameKind::kPlatform, true, 1},
    {"show", "", NameKind::kInstalled, false, 1},
    {"suggests", "", NameKind::kInstalledAndRoot, false, 0},
    {"browse", "", NameKind::kInstalledAndRoot, false, 0},
    {"depends", "", NameKind::kInstalledAndRoot, true, 1},
    {"require", "", NameKind::kNewPackages, true, 0},
    {"prohibits", "", NameKind::kAvailable, true, 1},
    {"create-project", "", NameKind::kNewPackages, false, 1},
    {"archive", "", NameKind::kAvailable, false, 1},
    {"run-script", "", NameKind::kScripts, false, 1},
    {"help", "", NameKind::kCommands, false, 1},
    {"config", "", NameKind::kSettingKeys, false, 1},
    {"exec", "", NameKind::kBinaries, false, 1},
};

// The options whose values are package names.
struct OptionRule {
  std::string_view command;
  std::string_view option;
  NameKind kind;
  bool platform;
};

constexpr OptionRule kOptionRules[] = {
    {"update", "with", NameKind::kInstalled, false},
    {"show", "ignore", NameKind::kInstalled, false},
    {"outdated", "ignore", NameKind::kInstalled, false},
    {"init", "require", NameKind::kNewPackages, true},
    {"init", "require-dev", NameKind::kNewPackages, true},
};

bool given(const ComposerLine& line, std::string_view option) {
  return std::find(line.given_options.begin(), line.given_options.end(),
                   option) != line.given_options.end();
}

}  // namespace

ArgumentSet argument_set(const ComposerLine& line, std::string_view word) {
  if (std::optional<ConstraintWord> constraint = constraint_word(line, word)) {
    return {.kind = NameKind::kVersions,
            .package = std::move(constraint->package),
            .version_offset = constraint->offset};
  }
  switch (line.role) {
    case CursorRole::kCommandName:
      return {NameKind::kCommands, false};
    case CursorRole::kOptionName:
      return {line.state == CommandState::kUnknown ? NameKind::kNotMine
                                                   : NameKind::kOptions,
              false};
    case CursorRole::kOptionValue:
      if (line.option->name == "working-dir") {
        return {NameKind::kDirectories, false};
      }
      if (line.state != CommandState::kKnown) return {};
      for (const OptionRule& rule : kOptionRules) {
        if (rule.command == line.command_name &&
            rule.option == line.option->name) {
          return {rule.kind, rule.platform};
        }
      }
      if (!option_values(line.command_name, line.option->name).empty()) {
        return {NameKind::kOptionValues, false};
      }
      return {};
    case CursorRole::kArgument:
      if (line.state != CommandState::kKnown) return {};
      if (line.command_name == "config") {
        // The value given to the setting that the first argument names.
        if (line.argument_index == 1) return {NameKind::kSettingValues, false};
        // The keys of a file named by --file are Composer's own to read.
        if (given(line, "file")) return {};
      }
      for (const ArgumentRule& rule : kArgumentRules) {
        if (rule.command != line.command_name) continue;
        if (!rule.when.empty() && !given(line, rule.when)) continue;
        if (rule.names != 0 && line.argument_index >= rule.names) return {};
        return {rule.kind, rule.platform};
      }
      return {};
  }
  return {};
}

}  // namespace tabrake
