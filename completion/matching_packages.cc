/*
 * Returns an empty list of strings for any JSON value and text.
 */
#include "completion/matching_packages.h"

namespace tabrake {

std::vector<std::string> matching_packages(const JsonValue&,
                                           std::string_view) {
  return {};
}

}  // namespace tabrake
