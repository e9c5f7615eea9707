// Running the built program as a child process with everything it can see
// under the test's control: environment, working directory, descriptors,
// resource limits and user.
#ifndef TABRAKE_TESTS_RUN_PROCESS_H_
#define TABRAKE_TESTS_RUN_PROCESS_H_

#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

namespace tabrake::test_util {

// What one of the child's descriptors 0 to 2 is.
enum class Stream : unsigned char {
  kCapture,     // a pipe: stdout/stderr bytes are collected; stdin reads EOF
  kClosed,      // not open at all
  kDevNull,     // /dev/null
  kDevFull,     // /dev/full: every write fails with ENOSPC
  kBrokenPipe,  // a pipe whose reading end has been closed
};

struct ProcessOptions {
  std::vector<std::string> args;  // argv[1...]; argv[0] is the binary path
  std::vector<std::string> env;   // "NAME=value" entries: the whole environment
  std::string cwd;                // empty: the test's own working directory
  bool remove_cwd = false;        // rmdir the working directory before exec
  Stream in = Stream::kDevNull;
  Stream out = Stream::kCapture;
  Stream err = Stream::kCapture;
  std::optional<rlim_t> address_space_limit;  // RLIMIT_AS, in bytes
  bool unprivileged = false;  // run as uid and gid 65534, no extra groups
};

struct ProcessResult {
  std::string out;          // what the child wrote on a captured stdout
  std::string err;          // what the child wrote on a captured stderr
  int exit_status = -1;     // when it exited, else -1
  int signal = 0;           // the signal that ended it, else 0
  std::string setup_error;  // why the child could not be started, if so
};

// Runs `binary` with `options` and waits for it to end. The child's other
// descriptors are closed on exec.
ProcessResult run_process(const std::string& binary,
                          const ProcessOptions& options);

}  // namespace tabrake::test_util

#endif  // TABRAKE_TESTS_RUN_PROCESS_H_
