// Writing to a descriptor: the candidate lines, each going to the system as
// it is written, a failed write ending the process; and any whole text.
#ifndef TABRAKE_PROGRAM_STDOUT_WRITER_H_
#define TABRAKE_PROGRAM_STDOUT_WRITER_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tabrake {

// Writes all `size` bytes at `data` to `fd`, writing again after a partial
// write or an interrupted one. Returns 0, or the error number of the write
// that failed (EIO for a write that took no bytes).
int write_all(int fd, const char* data, std::size_t size);

// The exit status of a run whose standard output refused its bytes.
inline constexpr int kExitWriteFailed = 101;

// Writes `text` and a line feed to `fd` together, in one write unless the
// system takes them in parts; nothing is held back, so the lines before a
// failure have been delivered. If the system refuses the bytes, writes
// "failed printing to stdout: " and the error's text to standard error and
// ends the process with exit status kExitWriteFailed; it never returns a
// failure.
void write_line_or_exit(int fd, std::string_view text);

// Writes each of `lines` followed by a line feed to `fd`, all at once: for
// a shell function that reads the whole output before it uses any of it,
// many lines cost one write rather than one each. Fails as
// write_line_or_exit does.
void write_lines_or_exit(int fd, std::span<const std::string> lines);

}  // namespace tabrake

#endif  // TABRAKE_PROGRAM_STDOUT_WRITER_H_
