// Drives an interactive program on a pseudo-terminal, as a person at a
// terminal would: the real-shell completion tests type into bash, zsh and
// fish through it and read back what the shell shows.
#ifndef TABRAKE_TESTS_PTY_SESSION_H_
#define TABRAKE_TESTS_PTY_SESSION_H_

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tabrake::test_util {

// One program running on its own pseudo-terminal, in a session of its own
// with the terminal as its controlling terminal. The destructor kills the
// program's process group and reaps it, so a session never outlives its test.
class PtySession {
 public:
  // How long a wait lasts before it gives up. Generous, since CI machines
  // are slow and shared; a passing test never waits this long.
  static constexpr std::chrono::milliseconds kTimeout{15000};

  // Starts `argv[0]` (an absolute path; PATH is not searched) with the
  // arguments `argv`, exactly the environment `env` ("NAME=value" entries)
  // and the working directory `cwd`, on a terminal of `rows` by `columns`.
  // On failure `error()` says why and every other call does nothing.
  PtySession(const std::vector<std::string>& argv,
             const std::vector<std::string>& env, const std::string& cwd,
             int rows = 40, int columns = 200);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Empty once the program runs; otherwise the reason it could not start.
  const std::string& error() const { return error_; }

  // Types `keys` on the terminal, as raw bytes ("\t" is Tab, "\r" Enter).
  // Returns false when the terminal does not take them.
  bool type(std::string_view keys);

  // Reads the program's output until the part of it from byte `from` on
  // contains `text`. Returns false when `timeout` passes first or the
  // program ends without showing it.
  bool wait_for(std::string_view text, std::size_t from,
                std::chrono::milliseconds timeout = kTimeout);

  // The program's process id, which is also its session's and its process
  // group's; -1 when it did not start.
  pid_t pid() const { return pid_; }

  // Everything the program has written to the terminal so far, raw.
  const std::string& output() const { return output_; }

 private:
  // Reads what is there within `timeout`; false once the program has gone.
  bool read_some(std::chrono::milliseconds timeout);

  int master_ = -1;
  pid_t pid_ = -1;
  std::string output_;
  std::string error_;
};

// What `raw` terminal output shows as plain text: escape sequences (CSI, OSC
// and the short ESC forms), carriage returns and bells are dropped, and a
// backspace takes back the character before it. Line feeds stay.
std::string plain_text(std::string_view raw);

}  // namespace tabrake::test_util

#endif  // TABRAKE_TESTS_PTY_SESSION_H_
