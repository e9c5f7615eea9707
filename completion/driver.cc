/*
 * Both entry points answer through Result; the executable prints main's Error message and exits
 * with status 1.
 */
#include "completion/driver.h"

namespace tabrake {

Result<std::string> read_manifest(const char*) {
  return std::unexpected(Error{"not yet"});
}

Result<void> main() { return std::unexpected(Error{"Could not get arguments"}); }

}  // namespace tabrake
