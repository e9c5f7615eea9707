// The tabrake executable: start-up, one completion request, the report.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "base/messages.h"
#include "program/driver.h"
#include "program/stdout_writer.h"

namespace {

// Puts /dev/null on each of descriptors 0 to 2 that is not open, so that no
// file the run opens lands there and no report goes into it.
void open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = open("/dev/null", O_RDWR);
    if (opened < 0) abort();
    // The lower descriptors are open by now, so this is normally `fd`.
    if (opened != fd) {
      if (dup2(opened, fd) != fd) abort();
      close(opened);
    }
  }
}

// Writes the whole report to standard error; a failure is ignored, since
// there is nowhere else to say it.
void report(const std::string& message) {
  std::string line = std::string(tabrake::kErrorPrefix) + message + "\n";
  (void)tabrake::write_all(STDERR_FILENO, line.data(), line.size());
}

// No core file: a run that aborts (memory exhausted) must not leave one in
// the directory of a project, which may be a repository just cloned.
void disable_core_files() {
  const struct rlimit none = {0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

}  // namespace

int main(int, char**, char** envp) {
  disable_core_files();
  open_standard_descriptors();
  // A reader that has gone makes the write fail with EPIPE, which the
  // stdout writer reports, instead of killing the process.
  signal(SIGPIPE, SIG_IGN);

  // A shell's completion function names its shell: the engine answers.
  if (const std::optional<tabrake::Shell> shell =
          tabrake::engine_shell(getenv("TABRAKE_SHELL"))) {
    tabrake::Result<int> status = tabrake::run_shell_request(*shell, envp);
    if (!status) report(status.error().message);
    return status ? *status : 1;
  }

  // Each candidate line has gone out whole as it was written, so standard
  // output holds nothing left to flush.
  tabrake::Result<void> result = tabrake::run_request();
  if (!result) report(result.error().message);
  return result ? 0 : 1;
}
