// The package names of Composer's lock file and of its record of installed
// packages, read from their text without building any other value.
#ifndef TABRAKE_COMPOSER_LOCKED_NAMES_H_
#define TABRAKE_COMPOSER_LOCKED_NAMES_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tabrake {

// Returns the "name" of each element of the "packages" array, then of the
// "packages-dev" array, of the lock file text `text` (composer.lock), in
// text order; a top-level array (Composer before 1.0) is the list itself.
// An element without a "name" string may give its "package" string, as
// before 1.0. A repeated member counts once, with its last value, as PHP
// reads it; an element that is not an object, or whose name is not a
// string, names nothing. Every other value is checked as JSON and skipped,
// at any depth, without recursion. Fails with the decoder's base message
// and nothing else when the text is not one JSON object, so a broken lock
// never yields part of its names.
Result<std::vector<std::string>> read_locked_names(std::string_view text);

// Returns the "name" of each package of Composer's installed.json text
// `text`, in text order: the elements of the "packages" array of a
// top-level object (Composer 2), or of a top-level array (Composer 1).
// Elements, repeats and failures as read_locked_names.
Result<std::vector<std::string>> read_installed_names(std::string_view text);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_LOCKED_NAMES_H_
