#include "manifest/decode_manifest.h"

namespace tabrake {

Result<ComposerModules> decode_manifest(std::string_view) {
  return std::unexpected(Error{"not yet"});
}

}  // namespace tabrake
