// Selecting the package names that the completion word calls for.
#ifndef TABRAKE_PLAIN_MATCHING_PACKAGES_H_
#define TABRAKE_PLAIN_MATCHING_PACKAGES_H_

#include <string>
#include <string_view>
#include <vector>

#include "json/json_value.h"

namespace tabrake {

// Returns copies of the member names of `section` that `word` selects, in
// the object's order: every name when `word` is exactly "update", otherwise
// the names that begin with `word`. A section that is not an object gives
// the empty list.
std::vector<std::string> matching_packages(const JsonValue& section,
                                           std::string_view word);

}  // namespace tabrake

#endif  // TABRAKE_PLAIN_MATCHING_PACKAGES_H_
