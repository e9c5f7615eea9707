#include "tests/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tabrake::test_util {
namespace {

// A runaway program must not eat the test's memory.
constexpr std::size_t kOutputLimit = 16 << 20;

std::string describe(const char* step) {
  return std::string(step) + ": " + std::strerror(errno);
}

std::vector<char*> c_strings(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) {
    pointers.push_back(const_cast<char*>(text.c_str()));
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

PtySession::PtySession(const std::vector<std::string>& argv,
                       const std::vector<std::string>& env,
                       const std::string& cwd, int rows, int columns) {
  if (argv.empty()) {
    error_ = "no program to run";
    return;
  }
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) {
    error_ = describe("posix_openpt");
    return;
  }
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    error_ = describe("grantpt/unlockpt");
    return;
  }
  const char* slave_name = ptsname(master_);
  if (slave_name == nullptr) {
    error_ = describe("ptsname");
    return;
  }
  std::string slave_path = slave_name;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);

  // Everything the child needs is made before fork: after it, only
  // async-signal-safe calls.
  std::vector<char*> args = c_strings(argv);
  std::vector<char*> environment = c_strings(env);
  pid_ = fork();
  if (pid_ < 0) {
    error_ = describe("fork");
    return;
  }
  if (pid_ == 0) {
    // Session leader first, so that opening the terminal makes it the
    // controlling one (TIOCSCTTY makes sure of it).
    setsid();
    int slave = open(slave_path.c_str(), O_RDWR);
    if (slave < 0) _exit(126);
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    signal(SIGPIPE, SIG_DFL);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), environment.data());
    _exit(127);
  }
}

PtySession::~PtySession() {
  if (pid_ > 0) {
    // The shell leads its own process group; jobs it started have groups of
    // their own, but every one of them is over by the time a test ends.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      // Interrupted by a signal: wait again.
    }
  }
  if (master_ >= 0) close(master_);
}

bool PtySession::type(std::string_view keys) {
  if (!error_.empty()) return false;
  while (!keys.empty()) {
    ssize_t n = write(master_, keys.data(), keys.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool PtySession::read_some(std::chrono::milliseconds timeout) {
  pollfd ready{master_, POLLIN, 0};
  int count = poll(&ready, 1, static_cast<int>(timeout.count()));
  if (count < 0) return errno == EINTR;
  if (count == 0) return true;
  char buffer[65536];
  ssize_t n = read(master_, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return true;
  // Linux reports EIO once the last holder of the terminal's other end has
  // gone: the program has ended.
  if (n <= 0) return false;
  if (output_.size() < kOutputLimit) {
    output_.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

bool PtySession::wait_for(std::string_view text, std::size_t from,
                          std::chrono::milliseconds timeout) {
  if (!error_.empty()) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (from <= output_.size() &&
        output_.find(text, from) != std::string::npos) {
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (!read_some(left)) return false;
  }
}

std::string plain_text(std::string_view raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\x1b' && i + 1 < raw.size()) {
      char kind = raw[++i];
      if (kind == '[') {
        // CSI: parameter and intermediate bytes, then one final byte @ to ~.
        std::size_t end = i + 1;
        while (end < raw.size() && !(raw[end] >= '@' && raw[end] <= '~')) {
          ++end;
        }
        i = end;
      } else if (kind == ']') {
        // OSC: up to a bell, or to ESC and the backslash after it.
        std::size_t end = i + 1;
        while (end < raw.size() && raw[end] != '\a' && raw[end] != '\x1b') {
          ++end;
        }
        i = end < raw.size() && raw[end] == '\x1b' ? end + 1 : end;
      } else if (kind == '(' || kind == ')') {
        ++i;  // Character-set selection names one more byte.
      }
      continue;
    }
    if (c == '\r' || c == '\a') continue;
    if (c == '\b') {
      // Take back one whole UTF-8 character: its continuation bytes, then
      // its lead byte.
      while (!text.empty() && (text.back() & 0xC0) == 0x80) text.pop_back();
      if (!text.empty() && text.back() != '\n') text.pop_back();
      continue;
    }
    text.push_back(c);
  }
  return text;
}

}  // namespace tabrake::test_util
