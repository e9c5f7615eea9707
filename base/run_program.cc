#include "base/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "base/port.h"

namespace tabrake {
namespace {

std::int64_t now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// Closes each descriptor it holds when it goes.
struct Descriptors {
  int fds[3] = {-1, -1, -1};
  ~Descriptors() {
    for (const int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
};

// Opens a pipe whose ends are closed on exec: the child gets its end as
// descriptor 1 only.
int cloexec_pipe(int fds[2]) {
  if (::pipe(fds) != 0) return -1;
  for (int i = 0; i < 2; ++i) {
    if (::fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0) return -1;
  }
  return 0;
}

int ended_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 128;
}

// Stops the program and everything it started, and reaps it.
void stop(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  int status = 0;
  // A signal may cut the wait short: wait again.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Result<ProgramOutput> run_program(const ProgramRun& run) {
  if (run.argv.empty()) return std::unexpected(Error{"no program to run"});
  Descriptors
      held;  // [0] /dev/null, [1] the pipe's read end, [2] its write end
  held.fds[0] = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (held.fds[0] < 0) return std::unexpected(os_error(errno));
  int pipe_fds[2];
  if (cloexec_pipe(pipe_fds) != 0) return std::unexpected(os_error(errno));
  held.fds[1] = pipe_fds[0];
  held.fds[2] = pipe_fds[1];

  std::vector<char*> argv;
  for (const std::string& arg : run.argv) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : run.environment) {
    envp.push_back(const_cast<char*>(entry.c_str()));
  }
  envp.push_back(nullptr);
  const int pid = port::spawn_program(
      argv[0], argv.data(), envp.data(), run.directory.c_str(),
      {.in = held.fds[0], .out = held.fds[2], .err = held.fds[0]});
  if (pid < 0) return std::unexpected(os_error(errno));
  ::close(held.fds[2]);
  held.fds[2] = -1;

  const std::int64_t deadline = now_ms() + run.timeout_ms;
  ProgramOutput output;
  char buffer[4096];
  bool ended = false;
  while (!ended) {
    const std::int64_t left = deadline - now_ms();
    if (left <= 0) {
      stop(pid);
      return std::unexpected(Error{"timed out"});
    }
    pollfd poll_fd{held.fds[1], POLLIN, 0};
    const int ready = ::poll(&poll_fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;  // a signal: poll again
    if (ready <= 0) continue;
    const ssize_t got = ::read(held.fds[1], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;  // a signal: read again
    if (got <= 0) {
      ended = true;
      break;
    }
    output.out.append(buffer, static_cast<std::size_t>(got));
    if (output.out.size() > run.most_output) {
      stop(pid);
      return std::unexpected(Error{"too much output"});
    }
  }
  // The output has ended; the program may still be running.
  while (true) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      output.status = ended_status(status);
      return output;
    }
    if (done < 0 && errno != EINTR) return std::unexpected(os_error(errno));
    if (now_ms() >= deadline) {
      stop(pid);
      return std::unexpected(Error{"timed out"});
    }
    ::poll(nullptr, 0, 5);
  }
}

}  // namespace tabrake
