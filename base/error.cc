/*
 * Copies the port's error text into an owned message at once, as that text may live in the stack
 * buffer.
 */
#include "base/error.h"

#include "base/port.h"

namespace tabrake {

Error os_error(int error_number) {
  char buffer[256];
  const char* text = port::error_text(error_number, buffer, sizeof buffer);
  std::string message(text);
  message += " (os error ";
  message += std::to_string(error_number);
  message += ')';
  return Error{std::move(message)};
}

}  // namespace tabrake
