// The port seam: what differs between the systems and standard libraries
// tabrake builds on (glibc or musl Linux, macOS; libstdc++ or libc++),
// each piece with its portable fallback. Code elsewhere calls these and
// carries no platform test of its own.
#ifndef TABRAKE_BASE_PORT_H_
#define TABRAKE_BASE_PORT_H_

#include <cstddef>

namespace tabrake::port {

// The system's text for `error_number`: strerror_r in whichever of its two
// forms the C library has (GNU's returns the text, POSIX's fills
// `buffer`). Never null; the text may live in `buffer`.
const char* error_text(int error_number, char* buffer, std::size_t size);

// The processors this process may run on: its affinity mask where the
// system has one (Linux), else the processors online. At least 1.
std::size_t processor_count();

// Asks the allocator to keep one heap for all threads, where it has that
// knob (glibc's M_ARENA_MAX); elsewhere nothing.
void share_one_heap();

// The double nearest to the JSON number in [first, last), which the reader
// has checked already. `out_of_range` says its magnitude is too large or
// too small for a double, `value` is then left alone.
struct DoubleRead {
  double value = 0;
  bool out_of_range = false;
};
DoubleRead read_double(const char* first, const char* last);

// The descriptors a started program gets as its standard input, output
// and error.
struct StandardFiles {
  int in = -1;
  int out = -1;
  int err = -1;
};

// Starts the program at the absolute path `path` with the arguments
// `argv` and the environment `envp` (both ended by a null pointer) in the
// folder `dir`, with `files` as its descriptors 0 to 2, in a process group
// of its own (so that it can be stopped with all it starts) and with
// SIGPIPE's default action. posix_spawn where the C library can change the
// folder with it, else fork and exec. Returns the child's pid, or -1 with
// errno set: posix_spawn reports a program that cannot be run so, where
// after fork the child ends with status 127.
int spawn_program(const char* path, char* const argv[], char* const envp[],
                  const char* dir, StandardFiles files);

}  // namespace tabrake::port

#endif  // TABRAKE_BASE_PORT_H_
