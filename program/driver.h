// One completion request, from the environment to the candidate lines.
#ifndef TABRAKE_PROGRAM_DRIVER_H_
#define TABRAKE_PROGRAM_DRIVER_H_

#include "base/error.h"

namespace tabrake {

// Runs one request: takes the completion word, reads and decodes the
// manifest, and writes the selected names to standard output. Writes
// nothing on failure and returns the error that ended the run.
Result<void> run_request();

}  // namespace tabrake

#endif  // TABRAKE_PROGRAM_DRIVER_H_
