#include "json/shortest_decimal.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace tabrake {
namespace {

// Returns the fewest significant digits that read back as `value` (finite
// and positive) in `digits`, and the decimal exponent of the first one.
// printf rounds correctly, so at each precision its digits are the nearest
// ones; those read back whenever any digits of that length do, except for a
// power of two, whose gap to the next double below is half the gap above:
// there the next decimal up may read back where the nearest one does not.
// Not std::to_chars: its tables would take a large part of the executable,
// whose every page costs start-up time (bench/README.md).
int shortest_digits(double value, std::string& digits) {
  int binary_exponent;
  const bool power_of_two = std::frexp(value, &binary_exponent) == 0.5;
  char text[48];
  for (int precision = 0;; ++precision) {
    // "d.ddde+x": the nearest decimal with precision + 1 digits.
    std::snprintf(text, sizeof text, "%.*e", precision, value);
    const char* e = std::strchr(text, 'e');
    digits.assign(1, text[0]);
    if (precision > 0)
      digits.append(text + 2, static_cast<std::size_t>(e - (text + 2)));
    int exponent = std::atoi(e + 1);
    if (std::strtod(text, nullptr) == value) return exponent;
    if (power_of_two) {
      std::string up = digits;
      std::size_t i = up.size();
      while (i > 0 && up[i - 1] == '9') up[--i] = '0';
      if (i == 0) {
        // All nines: 99.9 goes up to 100, one place higher.
        up[0] = '1';
        ++exponent;
      } else {
        ++up[i - 1];
      }
      std::snprintf(text, sizeof text, "%c.%se%d", up[0], up.c_str() + 1,
                    exponent);
      if (std::strtod(text, nullptr) == value) {
        digits = std::move(up);
        return exponent;
      }
    }
  }
}

}  // namespace

void append_shortest_decimal(std::string& out, double value) {
  if (std::signbit(value)) out += '-';
  value = std::fabs(value);
  if (value == 0) {
    out += '0';
    return;
  }
  std::string digits;
  const int exponent = shortest_digits(value, digits);
  if (exponent >= 0) {
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out += digits;
      out.append(whole - digits.size(), '0');
    } else {
      out.append(digits, 0, whole);
      out += '.';
      out.append(digits, whole);
    }
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
}

}  // namespace tabrake
