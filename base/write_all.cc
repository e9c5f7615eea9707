/*
 * Writes the whole of `text` to `fd` across partial and interrupted writes, returning 0 or an
 * errno value.
 */
#include "base/write_all.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace tabrake {

int write_all(int fd, std::string_view text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;  // a signal came first
    // A write that returns 0 is reported as EIO rather than repeated forever.
    if (n <= 0) return n < 0 ? errno : EIO;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace tabrake
