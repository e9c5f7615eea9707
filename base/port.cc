#include "base/port.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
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

// posix_spawn changes the child's folder only through a _np action: glibc
// 2.29 on, macOS 10.15 on. Elsewhere (musl tells no version) fork and exec.
#if (defined(__GLIBC__) &&                                            \
     (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))) || \
    defined(__APPLE__)
#define TABRAKE_SPAWN_CHDIR 1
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

#if defined(TABRAKE_SPAWN_CHDIR)

int spawn_program(const char* path, char* const argv[], char* const envp[],
                  const char* dir, StandardFiles files) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (int error = posix_spawn_file_actions_init(&actions); error != 0) {
    errno = error;
    return -1;
  }
  if (int error = posix_spawnattr_init(&attributes); error != 0) {
    posix_spawn_file_actions_destroy(&actions);
    errno = error;
    return -1;
  }
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  int error = posix_spawn_file_actions_adddup2(&actions, files.in, 0);
  if (error == 0)
    error = posix_spawn_file_actions_adddup2(&actions, files.out, 1);
  if (error == 0)
    error = posix_spawn_file_actions_adddup2(&actions, files.err, 2);
  if (error == 0) error = posix_spawn_file_actions_addchdir_np(&actions, dir);
  if (error == 0) error = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (error == 0) error = posix_spawnattr_setpgroup(&attributes, 0);
  if (error == 0) {
    error = posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  }
  pid_t pid = -1;
  if (error == 0)
    error = posix_spawn(&pid, path, &actions, &attributes, argv, envp);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return pid;
}

#else

int spawn_program(const char* path, char* const argv[], char* const envp[],
                  const char* dir, StandardFiles files) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: only calls that are safe after fork, then exec.
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &action, nullptr);
  setpgid(0, 0);
  if (dup2(files.in, 0) < 0 || dup2(files.out, 1) < 0 ||
      dup2(files.err, 2) < 0 || chdir(dir) != 0) {
    _exit(127);
  }
  execve(path, argv, envp);
  _exit(127);
}

#endif

}  // namespace tabrake::port
