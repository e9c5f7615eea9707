// Whether a file of the project can be read through as text: the check that
// keeps a crafted file (a FIFO, a device, /proc/self/pagemap, a sparse
// file of gigabytes) from being handed to anything else that reads it.
#ifndef TABRAKE_BASE_READABLE_TEXT_H_
#define TABRAKE_BASE_READABLE_TEXT_H_

#include "base/error.h"

namespace tabrake {

// Reads the file at `path` (links followed) through to its end, in a small
// buffer that keeps nothing. Succeeds where there is no file at `path`,
// or none that can be looked at or opened (a reader that follows fails at
// once too),
// and where it is text: well-formed UTF-8 without a NUL byte, whatever
// JSON it holds. Fails, without opening it, where it is not a regular file
// ("Could not find composer file"), and where the reading stops short of
// the end: at a sequence that is not UTF-8 ("stream did not contain valid
// UTF-8"), at a NUL byte ("stream contained a NUL byte"), or at a failed
// read (the system's error). Never waits to open or read.
Result<void> check_readable_text(const char* path);

}  // namespace tabrake

#endif  // TABRAKE_BASE_READABLE_TEXT_H_
