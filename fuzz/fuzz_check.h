// What a fuzz target does when a property it checks does not hold: it
// prints the property and the input and aborts, so that libFuzzer keeps
// the input as a crash and the replay main stops with a failure.
#ifndef TABRAKE_FUZZ_FUZZ_CHECK_H_
#define TABRAKE_FUZZ_FUZZ_CHECK_H_

#include <stdio.h>
#include <stdlib.h>

#include <string_view>

namespace tabrake::fuzz {

// Prints `what`, then `detail` and the input, escaped, to standard error and
// aborts the process.
[[noreturn]] inline void fail(std::string_view what, std::string_view detail,
                              std::string_view input) {
  auto print_escaped = [](std::string_view bytes) {
    for (unsigned char c : bytes) {
      if (c >= 0x20 && c < 0x7F && c != '\\') {
        fputc(c, stderr);
      } else {
        fprintf(stderr, "\\x%02X", c);
      }
    }
    fputc('\n', stderr);
  };
  fprintf(stderr,
          "property failed: %.*s\n  detail: ", static_cast<int>(what.size()),
          what.data());
  print_escaped(detail);
  fprintf(stderr, "  input (%zu bytes): ", input.size());
  print_escaped(input.substr(0, 4096));
  abort();
}

// Fails unless `holds`.
inline void check(bool holds, std::string_view what, std::string_view detail,
                  std::string_view input) {
  if (!holds) [[unlikely]]
    fail(what, detail, input);
}

}  // namespace tabrake::fuzz

#endif  // TABRAKE_FUZZ_FUZZ_CHECK_H_
