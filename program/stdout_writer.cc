#include "program/stdout_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <span>
#include <string>

#include "base/error.h"
#include "base/messages.h"

namespace tabrake {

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

namespace {

[[noreturn]] void fail_printing(int error_number) {
  std::string report(kFailedPrinting);
  report += os_error(error_number).message;
  report += '\n';
  // Standard error may be unwritable too; there is nowhere left to tell.
  (void)write_all(STDERR_FILENO, report.data(), report.size());
  // _exit, not exit: nothing that the run still holds may reach the
  // descriptor, and no destructor needs to run.
  _exit(kExitWriteFailed);
}

}  // namespace

void write_line_or_exit(int fd, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line += text;
  line += '\n';
  int error = write_all(fd, line.data(), line.size());
  if (error != 0) fail_printing(error);
}

void write_lines_or_exit(int fd, std::span<const std::string> lines) {
  std::string text;
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 1;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  int error = write_all(fd, text.data(), text.size());
  if (error != 0) fail_printing(error);
}

}  // namespace tabrake
