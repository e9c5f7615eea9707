// A program run to its end with its output kept: started in a folder of
// the caller's choosing, with nothing to read, its messages dropped, and
// stopped when it takes too long or says too much.
#ifndef TABRAKE_BASE_RUN_PROGRAM_H_
#define TABRAKE_BASE_RUN_PROGRAM_H_

#include <cstddef>
#include <string>
#include <vector>

#include "base/error.h"

namespace tabrake {

struct ProgramRun {
  // argv[0] is the program's absolute path.
  std::vector<std::string> argv = {};
  // Its whole environment, as "NAME=value" entries.
  std::vector<std::string> environment = {};
  // The folder it runs in.
  std::string directory = {};
  int timeout_ms = 2000;
  std::size_t most_output = std::size_t{64} << 10;
};

// What a program that ran to its end printed, and how it ended: its exit
// status, or 128 plus the signal that ended it.
struct ProgramOutput {
  std::string out;
  int status = 0;
};

// Runs `run`: standard input and error on /dev/null, standard output read
// until the program ends. Fails where it cannot be started, and where it
// runs past the timeout or prints more than `most_output` bytes: it is then
// stopped with everything it started (its process group). Waits for
// nothing longer than the timeout.
Result<ProgramOutput> run_program(const ProgramRun& run);

}  // namespace tabrake

#endif  // TABRAKE_BASE_RUN_PROGRAM_H_
