#include "composer/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "base/utf8.h"
#include "composer/composer_location.h"

namespace tabrake {

namespace {

constexpr std::size_t kUnknownSizeChunk = 8192;

// Reads `fd` to its end into `text`, with room for `expected_size` bytes
// made up front. Returns 0 or the error number of the failed read.
int read_to_end(int fd, std::size_t expected_size, std::string& text) {
  // One byte beyond the reported size, so that the read which finds the end
  // of an unchanged file needs no second buffer.
  std::size_t capacity =
      expected_size > 0 ? expected_size + 1 : kUnknownSizeChunk;
  int error = 0;
  bool at_end = false;
  while (!at_end && error == 0) {
    std::size_t kept = text.size();
    // The new bytes are read straight into the string, which is not zeroed
    // first: for a large manifest that would be a second pass over memory.
    text.resize_and_overwrite(capacity, [&](char* data, std::size_t room) {
      std::size_t size = kept;
      while (size < room) {
        ssize_t n = ::read(fd, data + size, room - size);
        if (n < 0) {
          // Interrupted before any byte arrived: read again.
          if (errno == EINTR) continue;
          error = errno;
          break;
        }
        if (n == 0) {
          at_end = true;
          break;
        }
        size += static_cast<std::size_t>(n);
      }
      return size;
    });
    // The file was longer than reported (or had no size): grow and go on.
    capacity = text.size() * 2;
  }
  return error;
}

}  // namespace

Result<std::string> read_manifest(const char* path) {
  // O_NONBLOCK: a FIFO without a writer opens at once instead of waiting for
  // one. Regular files read the same either way.
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error(errno));

  // Only a regular file is read: a device such as /dev/zero never ends, and
  // a FIFO ends only when its writer says so. The size only sizes the
  // buffer; the file may still grow or shrink, and files such as those under
  // /proc report none.
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    int error = errno;
    ::close(fd);
    return std::unexpected(os_error(error));
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return std::unexpected(Error{std::string(kComposerFileNotFound)});
  }
  std::size_t expected_size =
      status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
  std::string text;
  int error = read_to_end(fd, expected_size, text);
  ::close(fd);
  if (error != 0) return std::unexpected(os_error(error));
  if (!is_valid_utf8(text)) {
    return std::unexpected(Error{"stream did not contain valid UTF-8"});
  }
  return text;
}

}  // namespace tabrake
