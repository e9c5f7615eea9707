#include "base/error.h"

#include <string.h>

namespace tabrake {

Error os_error(int error_number) {
  // strerror_r in its GNU form: it returns the text, which need not be
  // written into our buffer.
  char buffer[256];
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  std::string message(text);
  message += " (os error ";
  message += std::to_string(error_number);
  message += ')';
  return Error{std::move(message)};
}

}  // namespace tabrake
