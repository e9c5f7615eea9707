// Standard output as the candidate lines need it: line-buffered, and fatal
// when a write fails.
#ifndef TABRAKE_COMPLETION_STDOUT_WRITER_H_
#define TABRAKE_COMPLETION_STDOUT_WRITER_H_

#include <string>
#include <string_view>

namespace tabrake {

// A line-buffered writer on one file descriptor. Each complete line goes to
// the system as soon as its line feed has been written, so the lines before
// a failure have been delivered. Owns its buffer, not the descriptor.
class LineWriter {
 public:
  explicit LineWriter(int fd) : fd_(fd) {}
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Writes `text` and a line feed. If the system refuses the bytes, writes
  // "failed printing to stdout: " and the error's text to standard error
  // and ends the process with exit status 101; it never returns a failure.
  void write_line(std::string_view text);

  // Hands whatever is still buffered to the system, ignoring any failure.
  void flush_ignoring_errors();

 private:
  int fd_;
  std::string buffer_;  // bytes not yet handed to the system
};

// Returns the process's standard output writer (descriptor 1), made on first
// use and never destroyed.
LineWriter& standard_output();

}  // namespace tabrake

#endif  // TABRAKE_COMPLETION_STDOUT_WRITER_H_
