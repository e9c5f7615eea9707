#include "base/working_directory.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tabrake {

Result<std::string> working_directory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      return std::string(buffer.data());
    }
    // ERANGE: the path is longer than the buffer; try a larger one.
    if (errno != ERANGE) return std::unexpected(os_error(errno));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace tabrake
