// The manifest file read whole, without waiting on what is not a file.
#ifndef TABRAKE_COMPOSER_READ_FILE_H_
#define TABRAKE_COMPOSER_READ_FILE_H_

#include <string>

#include "base/error.h"

namespace tabrake {

// Reads the whole file at `path` (relative to the working directory, links
// followed) as UTF-8 text. Never waits to open or read. Fails with "Could not
// find composer file" when `path` is not a regular file (a directory, device,
// FIFO or socket), with the system's error when it cannot be opened or read,
// or with "stream did not contain valid UTF-8".
Result<std::string> read_manifest(const char* path);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_READ_FILE_H_
