// One completion request, from the environment to the candidate lines.
#ifndef TABRAKE_COMPLETION_DRIVER_H_
#define TABRAKE_COMPLETION_DRIVER_H_

#include <string>

#include "manifest/error.h"

namespace tabrake {

// Reads the whole file at `path` (relative to the working directory, links
// followed) as UTF-8 text. Never waits to open or read. Fails with "Could not
// find composer file" when `path` is not a regular file (a directory, device,
// FIFO or socket), with the system's error when it cannot be opened or read,
// or with "stream did not contain valid UTF-8".
Result<std::string> read_manifest(const char* path);

// Runs one request: takes the completion word, reads and decodes the
// manifest, and writes the selected names to standard output. Writes
// nothing on failure and returns the error that ended the run.
Result<void> run_request();

}  // namespace tabrake

#endif  // TABRAKE_COMPLETION_DRIVER_H_
