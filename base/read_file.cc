#include "base/read_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/messages.h"
#include "base/text_check.h"

namespace tabrake {

namespace {

constexpr std::size_t kUnknownSizeChunk = 8192;
// A reported size up to this is reserved at once; a larger one is not
// trusted (a sparse file can report any size), and the buffer grows with
// what was read instead.
constexpr std::size_t kTrustedSize = std::size_t{256} << 20;
// The most bytes one read asks for, so that each chunk is checked while it
// is still in the cache and a hopeless file ends after one chunk.
constexpr std::size_t kReadChunk = std::size_t{1} << 20;

}  // namespace

void prefault(char* data, std::size_t size) {
#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
  if (size < kPrefaultSize) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t last = (start + size) & ~(page - 1);
  if (last > first) {
    // madvise takes the page-aligned address that the arithmetic made.
    ::madvise(
        reinterpret_cast<void*>(first),  // NOLINT(performance-no-int-to-ptr)
        last - first, MADV_POPULATE_WRITE);
  }
#else
  (void)data;
  (void)size;
#endif
}

namespace {

// Reads `fd` into `text` until its end, or until `check` stops at a byte
// that no continuation can make valid: then an invalid sequence ends the
// text there, and a NUL byte ends it kBytesKeptAfterNul bytes later (or at
// the end of the file). Room for `expected_size` bytes is made up front.
// Returns 0 or the error number of the failed read.
int read_checked(int fd, std::size_t expected_size, std::string& text,
                 TextCheck& check) {
  // One byte beyond the reported size, so that the read which finds the end
  // of an unchanged file needs no second buffer.
  std::size_t capacity = expected_size > 0 && expected_size < kTrustedSize
                             ? expected_size + 1
                             : kUnknownSizeChunk;
  std::size_t wanted = static_cast<std::size_t>(-1);  // after a NUL
  for (;;) {
    std::size_t kept = text.size();
    if (kept == capacity) capacity = kept * 2;
    int error = 0;
    bool at_end = false;
    // The new bytes are read straight into the string, which is not zeroed
    // first: for a large manifest that would be a second pass over memory.
    text.resize_and_overwrite(capacity, [&](char* data, std::size_t room) {
      const std::size_t ask =
          std::min({room - kept, kReadChunk, wanted - kept});
      // Only the pages this read may fill: a file that ends early (or
      // stops at a NUL) never has the rest of a large buffer made ready.
      prefault(data + kept, ask);
      for (;;) {
        ssize_t n = ::read(fd, data + kept, ask);
        if (n < 0) {
          // Interrupted before any byte arrived: read again.
          if (errno == EINTR) continue;
          error = errno;
          return kept;
        }
        at_end = n == 0;
        return kept + static_cast<std::size_t>(n);
      }
    });
    if (error != 0) return error;
    check_text(text, at_end, check);
    if (check.stop == TextCheck::Stop::kInvalidUtf8) return 0;
    if (check.stop == TextCheck::Stop::kNul) {
      wanted = check.nul + 1 + kBytesKeptAfterNul;
      if (text.size() >= wanted) {
        text.resize(wanted);
        return 0;
      }
    }
    if (at_end) return 0;
  }
}

}  // namespace

Result<RegularFile> open_regular_file(const char* path) {
  // Only a regular file is read: a device such as /dev/zero never ends, and
  // a FIFO ends only when its writer says so. The type is known before the
  // open, for opening a device runs its driver (a watchdog arms, a serial
  // line raises DTR and resets the board on it), and waits on some.
  struct stat status;
  if (::stat(path, &status) != 0) return std::unexpected(os_error(errno));
  if (!S_ISREG(status.st_mode)) {
    return std::unexpected(Error{std::string(kComposerFileNotFound)});
  }
  // O_NONBLOCK: a FIFO put in the file's place since the stat opens at once
  // instead of waiting for a writer; O_NOCTTY: a terminal put there does
  // not become the process's. Regular files read the same either way.
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error(errno));

  // What was opened is checked again: the name may lead elsewhere now. The
  // size only sizes buffers; the file may still grow or shrink, and files
  // such as those under /proc report none.
  if (::fstat(fd, &status) != 0) {
    int error = errno;
    ::close(fd);
    return std::unexpected(os_error(error));
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return std::unexpected(Error{std::string(kComposerFileNotFound)});
  }
  return RegularFile{
      fd, status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0};
}

Result<std::string> read_manifest(const char* path) {
  Result<RegularFile> opened = open_regular_file(path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const int fd = opened->fd;
  const std::size_t expected_size = opened->size;
  std::string text;
  TextCheck check;
  int error = read_checked(fd, expected_size, text, check);
  ::close(fd);
  if (error != 0) return std::unexpected(os_error(error));
  if (check.stop == TextCheck::Stop::kInvalidUtf8) {
    return std::unexpected(Error{std::string(kNotUtf8)});
  }
  return text;
}

}  // namespace tabrake
