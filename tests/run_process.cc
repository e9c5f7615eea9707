#include "tests/run_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/test_util.h"

namespace tabrake::test_util {

namespace {

constexpr uid_t kNobody = 65534;

// Sets up one end for the child's descriptor `target`. `child_fd` is what
// the child dup2s onto `target` (-1: close it); `parent_fd` is the end the
// parent reads from (-1: none).
struct Plumbing {
  int child_fd = -1;
  int parent_fd = -1;
};

bool plumb(Stream stream, bool for_reading, Plumbing& plumbing,
           std::string& error) {
  switch (stream) {
    case Stream::kClosed:
      return true;
    case Stream::kDevNull:
    case Stream::kDevFull: {
      const char* path = stream == Stream::kDevNull ? "/dev/null" : "/dev/full";
      plumbing.child_fd = open(path, O_RDWR | O_CLOEXEC);
      if (plumbing.child_fd < 0)
        error = std::string(path) + ": " + strerror(errno);
      return plumbing.child_fd >= 0;
    }
    case Stream::kCapture:
    case Stream::kBrokenPipe: {
      int fds[2];
      if (test_util::pipe_with_flags(fds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + strerror(errno);
        return false;
      }
      if (for_reading) {
        // The child's stdin: the parent closes the writing end at once.
        plumbing.child_fd = fds[0];
        close(fds[1]);
      } else {
        plumbing.child_fd = fds[1];
        if (stream == Stream::kBrokenPipe) {
          close(fds[0]);  // the reader is gone before the child starts
        } else {
          plumbing.parent_fd = fds[0];
        }
      }
      return true;
    }
  }
  return false;
}

// In the child: only async-signal-safe calls from here to exec.
[[noreturn]] void fail_in_child(int report_fd, const char* what) {
  int error = errno;
  ssize_t ignored = write(report_fd, what, strlen(what));
  ignored = write(report_fd, ": ", 2);
  const char* text = strerror(error);
  ignored = write(report_fd, text, strlen(text));
  (void)ignored;
  _exit(127);
}

}  // namespace

ProcessResult run_process(const std::string& binary,
                          const ProcessOptions& options) {
  ProcessResult result;
  Plumbing plumbing[3];
  const Stream streams[3] = {options.in, options.out, options.err};
  for (int fd = 0; fd < 3; ++fd) {
    if (!plumb(streams[fd], fd == 0, plumbing[fd], result.setup_error)) {
      for (Plumbing& p : plumbing) {
        if (p.child_fd >= 0) close(p.child_fd);
        if (p.parent_fd >= 0) close(p.parent_fd);
      }
      return result;
    }
  }
  // Setup failures in the child come back through this pipe, which exec
  // closes.
  int report[2];
  if (test_util::pipe_with_flags(report, O_CLOEXEC) != 0) {
    result.setup_error = std::string("pipe: ") + strerror(errno);
    return result;
  }

  // Everything the child needs is built before fork, which it must not
  // allocate after.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& arg : options.args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : options.env) {
    envp.push_back(const_cast<char*>(entry.c_str()));
  }
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    // Move the child's ends above 2 first, so that the dup2s below never
    // overwrite one another.
    for (Plumbing& p : plumbing) {
      if (p.child_fd >= 0 && p.child_fd <= 2) {
        p.child_fd = fcntl(p.child_fd, F_DUPFD_CLOEXEC, 3);
        if (p.child_fd < 0) fail_in_child(report[1], "fcntl");
      }
    }
    if (options.address_space_limit) {
      rlimit limit = {*options.address_space_limit,
                      *options.address_space_limit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) {
        fail_in_child(report[1], "setrlimit");
      }
    }
    if (options.unprivileged) {
      if (setgroups(0, nullptr) != 0) fail_in_child(report[1], "setgroups");
      // As root, setgid and setuid set the real, effective and saved ids.
      if (setgid(kNobody) != 0) fail_in_child(report[1], "setgid");
      if (setuid(kNobody) != 0) fail_in_child(report[1], "setuid");
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) {
      fail_in_child(report[1], "chdir");
    }
    // Linux lets a process remove the directory it stands in.
    if (options.remove_cwd && rmdir(options.cwd.c_str()) != 0) {
      fail_in_child(report[1], "rmdir");
    }
    signal(SIGPIPE, SIG_DFL);
    for (int fd = 0; fd < 3; ++fd) {
      if (plumbing[fd].child_fd < 0) {
        close(fd);
      } else if (dup2(plumbing[fd].child_fd, fd) != fd) {
        fail_in_child(report[1], "dup2");
      }
    }
    execve(binary.c_str(), argv.data(), envp.data());
    fail_in_child(report[1], "execve");
  }

  close(report[1]);
  for (Plumbing& p : plumbing) {
    if (p.child_fd >= 0) close(p.child_fd);
  }
  if (pid < 0) {
    result.setup_error = std::string("fork: ") + strerror(errno);
    close(report[0]);
    for (Plumbing& p : plumbing) {
      if (p.parent_fd >= 0) close(p.parent_fd);
    }
    return result;
  }

  // Collect stdout, stderr and the setup report together, so that a child
  // that fills one pipe never waits on a parent that reads another.
  struct Sink {
    int fd;
    std::string* text;
  };
  std::vector<Sink> sinks;
  if (plumbing[1].parent_fd >= 0)
    sinks.push_back({plumbing[1].parent_fd, &result.out});
  if (plumbing[2].parent_fd >= 0)
    sinks.push_back({plumbing[2].parent_fd, &result.err});
  sinks.push_back({report[0], &result.setup_error});
  while (!sinks.empty()) {
    std::vector<pollfd> polls;
    for (const Sink& sink : sinks) polls.push_back({sink.fd, POLLIN, 0});
    if (poll(polls.data(), polls.size(), -1) < 0) {
      if (errno == EINTR) continue;  // interrupted: wait again
      break;
    }
    for (std::size_t i = polls.size(); i-- > 0;) {
      if (polls[i].revents == 0) continue;
      char buffer[65536];
      ssize_t n = read(sinks[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        sinks[i].text->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(sinks[i].fd);
        sinks.erase(sinks.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.setup_error += std::string("waitpid: ") + strerror(errno);
      return result;
    }
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace tabrake::test_util
