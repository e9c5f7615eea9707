// Which names the word under the cursor takes, by command, argument and
// option, as Composer's own completion suggests them.
#ifndef TABRAKE_COMMAND_LINE_ARGUMENT_SETS_H_
#define TABRAKE_COMMAND_LINE_ARGUMENT_SETS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "command_line/composer_line.h"

namespace tabrake {

// The kinds of names a word takes.
enum class NameKind : unsigned char {
  kNotMine,           // Composer's own completion answers
  kRootRequirements,  // require and require-dev of composer.json
  kInstalled,         // the installed (or locked) packages
  kInstalledAndRoot,  // the same, and the root package's own name
  kAvailable,         // packages from the repositories (Packagist)
  kNewPackages,       // the same, less those composer.json requires
  kPlatform,          // platform packages only
  kScripts,           // the scripts of composer.json
  kCommands,          // commands, aliases and script commands
  kOptions,           // the options of the command and the global ones
  kDirectories,       // directories, completed by the shell
  kOptionValues,      // the values Composer fixes for the option
  kSettingKeys,       // config's setting keys
  kSettingValues,     // the values config takes for the setting given
  kBinaries,          // exec's binaries
  kVersions,          // the versions of one package, for a constraint
};

struct ArgumentSet {
  NameKind kind = NameKind::kNotMine;
  // Whether platform packages (php, ext-*, lib-*, composer-*-api, hhvm)
  // may be offered besides the kind's names.
  bool platform = false;
  // kVersions: the package, in lower case, and where its version begins
  // in the cursor word's value.
  std::string package = {};
  std::size_t version_offset = 0;
};

// Returns the names that the cursor word of `line` takes. The command
// word takes commands; a word starting with "-" takes options; the value
// of -d/--working-dir takes directories; package arguments and the
// package-valued options (update --with, show and outdated --ignore, init
// --require and --require-dev) take their command's kind, with the show
// argument following --available/--all/--platform as Composer's does;
// an option whose values Composer fixes (option_values) takes those;
// config's first argument takes setting keys and its second the values of
// the setting named by the first; exec's first takes binaries; everything
// else, and any word of an unknown command, is kNotMine. A constraint of
// a package named on the line (constraint_word of `word`, the cursor
// word's value up to the cursor) takes that package's versions.
ArgumentSet argument_set(const ComposerLine& line, std::string_view word);

}  // namespace tabrake

#endif  // TABRAKE_COMMAND_LINE_ARGUMENT_SETS_H_
