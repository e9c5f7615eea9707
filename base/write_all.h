// Writing a whole text to a descriptor.
#ifndef TABRAKE_BASE_WRITE_ALL_H_
#define TABRAKE_BASE_WRITE_ALL_H_

#include <string_view>

namespace tabrake {

// Writes all of `text` to the descriptor `fd`, going on after a signal or
// a short write. Returns 0, or the error number of the write that failed
// (EIO for a write that took nothing).
int write_all(int fd, std::string_view text);

}  // namespace tabrake

#endif  // TABRAKE_BASE_WRITE_ALL_H_
