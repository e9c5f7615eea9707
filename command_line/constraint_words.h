// Where the word under the cursor is the version constraint of a package
// named on the line, as Composer pairs names and constraints
// (VersionParser::parseNameVersionPairs): "vendor/name:1.0",
// "vendor/name=1.0", "vendor/name 1.0" in one word, or a constraint word
// after the name's own.
#ifndef TABRAKE_COMMAND_LINE_CONSTRAINT_WORDS_H_
#define TABRAKE_COMMAND_LINE_CONSTRAINT_WORDS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "command_line/composer_line.h"

namespace tabrake {

// The package whose version the cursor word takes, in lower case as
// Composer holds it, and where the version begins in the cursor word's
// value.
struct ConstraintWord {
  std::string package;
  std::size_t offset = 0;
};

// Returns the constraint that the cursor word `word` (its value up to the
// cursor) of `line` types, for the commands that take name and constraint
// pairs: require's arguments, init's --require and --require-dev values,
// create-project's first argument and its third ("version", which takes
// the versions of the package the first names). A pair in one word takes
// the text after the first ":", "=" or " " that follows a name. A word of
// its own is require's constraint of the name before it where Composer
// pairs them: the name has no constraint of its own, and the word has no
// "/", no "*" beside a name's character and is no platform package name;
// and, since it is still being typed, only once it begins as a constraint
// and no package name does: a digit, one of "^~<>=!*@", "v" and a digit,
// or "dev-". Nothing elsewhere.
std::optional<ConstraintWord> constraint_word(const ComposerLine& line,
                                              std::string_view word);

}  // namespace tabrake

#endif  // TABRAKE_COMMAND_LINE_CONSTRAINT_WORDS_H_
