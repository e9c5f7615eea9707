// The port seam's processes, on POSIX: fork, setsid, execve and poll.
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

// The most bytes one read of a child's output takes.
constexpr std::size_t kReadChunk = std::size_t{64} << 10;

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

// The child's side of run_program: never returns.
[[noreturn]] void exec_child(const ProgramRun& run, int output) {
  // Its own group, so that a timeout kills what it started too.
  ::setpgid(0, 0);
  const int null = ::open("/dev/null", O_RDWR);
  if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(output, 1) < 0 ||
      ::dup2(null, 2) < 0 || ::chdir(run.directory) != 0) {
    ::_exit(127);
  }
  // execve's arrays are not const-qualified in C, though never written.
  ::execve(run.path, const_cast<char* const*>(run.argv),
           const_cast<char* const*>(run.envp));
  ::_exit(127);
}

Error run_error(std::string_view text) { return Error{std::string(text)}; }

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

Result<std::string> run_program(const ProgramRun& run) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return std::unexpected(os_error(errno));
  ::fcntl(pipe_ends[0], F_SETFD, FD_CLOEXEC);
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    return std::unexpected(os_error(error));
  }
  if (child == 0) exec_child(run, pipe_ends[1]);
  ::close(pipe_ends[1]);
  // Also here, so that a kill before the child ran setpgid finds the group.
  ::setpgid(child, child);
  const int input = pipe_ends[0];
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::seconds(run.timeout_seconds);
  std::string output;
  std::string_view failure;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      failure = "timed out";
      break;
    }
    pollfd ready{.fd = input, .events = POLLIN, .revents = 0};
    const int polled = ::poll(
        &ready, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
    if (polled < 0 && errno != EINTR) {
      failure = "poll failed";
      break;
    }
    if (polled <= 0) continue;  // interrupted or no data yet
    const std::size_t kept = output.size();
    output.resize(kept + kReadChunk);
    const ssize_t got = ::read(input, output.data() + kept, kReadChunk);
    output.resize(kept + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got == 0) break;  // the end of its output
    if (got < 0 && errno != EINTR && errno != EAGAIN) {
      failure = "read failed";
      break;
    }
    if (output.size() > run.most_output) {
      failure = "too much output";
      break;
    }
  }
  ::close(input);
  if (!failure.empty()) ::kill(-child, SIGKILL);
  // Its output ended: the program ends too, or the deadline ends it.
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-child, SIGKILL);
      status = wait_for(child);
      failure = "timed out";
      break;
    }
    ::usleep(20000);
  }
  if (!failure.empty()) return std::unexpected(run_error(failure));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::unexpected(run_error("the program failed"));
  }
  return output;
}

}  // namespace tabrake::port
