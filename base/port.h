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

// A program for run_program: `path` is run with the arguments `argv` and
// the environment `envp` (both ended by a null pointer) in the folder
// `directory`, its standard input and error on /dev/null.
struct ProgramRun {
  const char* path = nullptr;
  const char* const* argv = nullptr;
  const char* const* envp = nullptr;
  const char* directory = nullptr;
  // The most bytes of standard output kept; more ends the run.
  std::size_t most_output = 0;
  // Seconds the program may take; then it and what it started are killed.
  int timeout_seconds = 0;
};

// Runs `run` in a process group of its own and returns what it wrote on
// standard output. Fails where it cannot be started, writes more than
// `most_output` bytes, outlasts its timeout (it is killed then) or ends
// other than with exit status 0.
Result<std::string> run_program(const ProgramRun& run);
// A file's modification and change times to the nanosecond: st_mtim and
// st_ctim (POSIX 2008), st_mtimespec and st_ctimespec on macOS.
struct FileTimes {
  struct timespec modified;
  struct timespec changed;
};
FileTimes file_times(const struct stat& status);

}  // namespace tabrake::port

#endif  // TABRAKE_BASE_PORT_H_
