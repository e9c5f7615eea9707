// The process's working directory as the file system names it.
#ifndef TABRAKE_BASE_WORKING_DIRECTORY_H_
#define TABRAKE_BASE_WORKING_DIRECTORY_H_

#include <string>

#include "base/error.h"

namespace tabrake {

// Returns the working directory's physical path (getcwd's, of any length)
// as the file system's bytes, or the system's error when it has none (it
// was removed, or a folder above it cannot be read).
Result<std::string> working_directory();

}  // namespace tabrake

#endif  // TABRAKE_BASE_WORKING_DIRECTORY_H_
