#include "base/readable_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "base/messages.h"
#include "base/read_file.h"
#include "base/text_check.h"

namespace tabrake {
namespace {

// The bytes of one read. The file is checked and dropped a chunk at a
// time: a lock of any size needs no more memory than this.
constexpr std::size_t kChunk = std::size_t{64} << 10;

// A UTF-8 sequence that a chunk cuts short is carried into the next: at
// most three bytes.
constexpr std::size_t kMostCarried = 3;

}  // namespace

Result<void> check_readable_text(const char* path) {
  // The type is known before the file is opened: opening a device runs its
  // driver.
  struct stat status;
  // No file, or none that can be looked at: the reader that follows finds
  // nothing either.
  if (::stat(path, &status) != 0) return {};
  if (!S_ISREG(status.st_mode)) {
    return std::unexpected(Error{std::string(kComposerFileNotFound)});
  }
  Result<RegularFile> opened = open_regular_file(path);
  if (!opened) {
    // Swapped for something else between the two looks.
    if (opened.error().message == kComposerFileNotFound) {
      return std::unexpected(std::move(opened.error()));
    }
    return {};
  }
  const int fd = opened->fd;
  char buffer[kMostCarried + kChunk];
  std::size_t carried = 0;
  Result<void> result;
  for (;;) {
    const ssize_t n = ::read(fd, buffer + carried, kChunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      result = std::unexpected(os_error(errno));
      break;
    }
    const bool at_end = n == 0;
    const std::size_t size = carried + static_cast<std::size_t>(n);
    TextCheck check;
    check_text(std::string_view(buffer, size), at_end, check);
    if (check.stop == TextCheck::Stop::kInvalidUtf8) {
      result = std::unexpected(Error{std::string(kNotUtf8)});
      break;
    }
    if (check.stop == TextCheck::Stop::kNul) {
      result = std::unexpected(Error{std::string(kNulByte)});
      break;
    }
    if (at_end) break;
    carried = size - check.checked;
    std::memmove(buffer, buffer + check.checked, carried);
  }
  ::close(fd);
  return result;
}

}  // namespace tabrake
