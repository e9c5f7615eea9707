// Finding "composer.json" one level below the working directory.
#ifndef TABRAKE_PLAIN_COMPOSER_LOCATION_H_
#define TABRAKE_PLAIN_COMPOSER_LOCATION_H_

#include <string>

#include "base/error.h"

namespace tabrake {

// Searches the working directory's own entry and its immediate entries that
// are not hidden for "<name>/composer.json" naming a regular file, on the
// process-wide worker pool. Returns that path (relative to the working
// directory), "Could not find composer file" when nothing matches, or the
// system's error when the working directory cannot be determined. When
// several entries match, any one of them is returned.
Result<std::string> get_composer_location();

}  // namespace tabrake

#endif  // TABRAKE_PLAIN_COMPOSER_LOCATION_H_
