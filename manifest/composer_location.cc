/*
 * Gives no composer file location: every call returns the error "Could not find composer file".
 */
#include "manifest/composer_location.h"

namespace tabrake {

Result<std::string> get_composer_location() {
  return std::unexpected(Error{"Could not find composer file"});
}

}  // namespace tabrake
