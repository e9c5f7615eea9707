#include "completion/stdout_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "manifest/error.h"

namespace tabrake {

namespace {

// Writes all `size` bytes at `data` to `fd`. Returns 0, or the error number
// of the write that failed (EIO for a write that took no bytes).
int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      // A signal that arrived before any byte was taken: try again.
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

[[noreturn]] void fail_printing(int error_number) {
  std::string report = "failed printing to stdout: ";
  report += os_error(error_number).message;
  report += '\n';
  // Standard error may be unwritable too; there is nowhere left to tell.
  (void)write_all(STDERR_FILENO, report.data(), report.size());
  // _exit, not exit: nothing that the run still holds may reach the
  // descriptor, and no destructor needs to run.
  _exit(101);
}

}  // namespace

void LineWriter::write_line(std::string_view text) {
  // The text and its line feed go to the system in one write; whatever ends
  // in a line feed is complete, so nothing stays buffered.
  buffer_.append(text);
  buffer_ += '\n';
  int error = write_all(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  if (error != 0) fail_printing(error);
}

void LineWriter::flush_ignoring_errors() {
  (void)write_all(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
}

LineWriter& standard_output() {
  static LineWriter* const writer = new LineWriter(STDOUT_FILENO);
  return *writer;
}

}  // namespace tabrake
