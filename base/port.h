// The port seam: what differs between the systems and standard libraries
// tabrake builds on (glibc or musl Linux, macOS; libstdc++ or libc++),
// each piece with its portable fallback. Code elsewhere calls these and
// carries no platform test of its own.
#ifndef TABRAKE_BASE_PORT_H_
#define TABRAKE_BASE_PORT_H_

#include <sys/stat.h>

#include <cstddef>
#include <ctime>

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

// A file's modification and change times to the nanosecond: st_mtim and
// st_ctim (POSIX 2008), st_mtimespec and st_ctimespec on macOS.
struct FileTimes {
  struct timespec modified;
  struct timespec changed;
};
FileTimes file_times(const struct stat& status);

}  // namespace tabrake::port

#endif  // TABRAKE_BASE_PORT_H_
