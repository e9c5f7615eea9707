// The port seam: what differs between the systems and standard libraries
// tabrake builds on (glibc or musl Linux, macOS; libstdc++ or libc++),
// each piece with its portable fallback. Code elsewhere calls these and
// carries no platform test of its own.
#ifndef TABRAKE_BASE_PORT_H_
#define TABRAKE_BASE_PORT_H_

#include <sys/stat.h>

#include <cstddef>
#include <ctime>
#include <string>

#include "base/error.h"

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

// Runs `work(context)` in a process of its own, detached from this one:
// a new session without a terminal, standard streams on /dev/null, no
// other descriptor inherited, "/" as its working directory (paths that
// `work` uses are absolute), so that neither the caller nor the shell
// that started it ever waits for it or reports it as a job. The caller
// goes on as soon as the process exists; the process ends when `work`
// returns. Returns false where no process could be made. Call it only
// while this process has a single thread.
bool start_detached(void (*work)(void* context), void* context);

// A file's modification and change times to the nanosecond: st_mtim and
// st_ctim (POSIX 2008), st_mtimespec and st_ctimespec on macOS.
struct FileTimes {
  struct timespec modified;
  struct timespec changed;
};
FileTimes file_times(const struct stat& status);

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
