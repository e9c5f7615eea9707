#include "base/port.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

namespace tabrake::port {

namespace {

// The two forms of strerror_r, told apart by their return type.
[[maybe_unused]] const char* strerror_r_text(const char* text, char*) {
  return text;  // GNU: the text, which need not be in the buffer
}
[[maybe_unused]] const char* strerror_r_text(int status, char* buffer) {
  return status == 0 ? buffer : "Unknown error";  // POSIX
}

}  // namespace

const char* error_text(int error_number, char* buffer, std::size_t size) {
  buffer[0] = '\0';
  return strerror_r_text(strerror_r(error_number, buffer, size), buffer);
}

std::size_t processor_count() {
#if defined(__linux__) && defined(CPU_ALLOC)
  // The mask may be larger than a cpu_set_t on machines with many
  // processors: grow it until the kernel accepts its size.
  for (int processors = CPU_SETSIZE; processors <= (1 << 20); processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (set == nullptr) break;
    std::size_t size = CPU_ALLOC_SIZE(processors);
    if (sched_getaffinity(0, size, set) == 0) {
      int count = CPU_COUNT_S(size, set);
      CPU_FREE(set);
      return count > 0 ? static_cast<std::size_t>(count) : 1;
    }
    int error = errno;
    CPU_FREE(set);
    if (error != EINVAL) break;
  }
  return 1;
#else
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::size_t>(online) : 1;
#endif
}

void share_one_heap() {
#if defined(M_ARENA_MAX)
  mallopt(M_ARENA_MAX, 1);
#endif
}

DoubleRead read_double(const char* first, const char* last) {
  DoubleRead read;
#if defined(__cpp_lib_to_chars)
  // Rounds correctly and reads many digits in linear time.
  const std::from_chars_result result =
      std::from_chars(first, last, read.value);
  read.out_of_range = result.ec == std::errc::result_out_of_range;
#else
  // libc++ before 20 has no floating-point from_chars. strtod rounds
  // correctly too, in the "C" locale the program never leaves, and needs
  // the text ended by a null byte.
  const std::string text(first, last);
  errno = 0;
  const double value = strtod(text.c_str(), nullptr);
  // ERANGE also marks a subnormal result, which is in range.
  read.out_of_range = errno == ERANGE && (std::isinf(value) || value == 0);
  if (!read.out_of_range) read.value = value;
#endif
  return read;
}

FileTimes file_times(const struct stat& status) {
#if defined(__APPLE__)
  return {status.st_mtimespec, status.st_ctimespec};
#else
  return {status.st_mtim, status.st_ctim};
#endif
}

}  // namespace tabrake::port
