// The port seam's detached processes, on POSIX: fork and setsid.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

#include "base/port.h"

namespace tabrake::port {

namespace {

// Descriptors above the standard three that a detached process closes:
// what a shell passes on stays well below this.
constexpr int kDescriptorsClosed = 4096;

// Puts /dev/null on descriptors 0 to 2 and closes every other one up to
// kDescriptorsClosed.
void detach_descriptors() {
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    if (null > 2) ::close(null);
  }
  const long open_max = ::sysconf(_SC_OPEN_MAX);
  const int last = open_max > 0 && open_max < kDescriptorsClosed
                       ? static_cast<int>(open_max)
                       : kDescriptorsClosed;
  for (int fd = 3; fd < last; ++fd) ::close(fd);
}

// Waits for `child` and returns its status; retries when a signal
// interrupts the wait.
int wait_for(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

bool start_detached(void (*work)(void* context), void* context) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // The first child leaves the caller's session and ends at once; its
    // child, no session leader, can never take a terminal again and is
    // adopted by init, out of any shell's sight.
    if (::setsid() < 0) ::_exit(1);
    const pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    detach_descriptors();
    // Keeps no folder of the caller's busy (an unmount, a removal).
    if (::chdir("/") != 0) ::_exit(1);
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGCHLD, SIG_DFL);
    work(context);
    // No destructors or stdio flushes: they belong to the caller.
    ::_exit(0);
  }
  const int status = wait_for(child);
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tabrake::port
