// The error value shared by the whole program: one single-line message,
// shown to the user after "Error: ".
#ifndef TABRAKE_BASE_ERROR_H_
#define TABRAKE_BASE_ERROR_H_

#include <expected>
#include <string>

namespace tabrake {

// What a failing step yields. The message is the only thing ever shown.
struct Error {
  std::string message;
};

// The result of a fallible step: its value, or the error that ended it.
template <typename T>
using Result = std::expected<T, Error>;

// Returns the error for a failed system call: the system's text for
// `error_number` (strerror), then " (os error N)".
Error os_error(int error_number);

}  // namespace tabrake

#endif  // TABRAKE_BASE_ERROR_H_
