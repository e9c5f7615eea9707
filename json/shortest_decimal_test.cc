#include "json/shortest_decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace tabrake {
namespace {

// The significant digits of a decimal text, without sign, point, exponent
// or the zeros before the first and after the last nonzero digit.
std::string significant_digits(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    if (c == 'e') break;
    if (c >= '0' && c <= '9') digits += c;
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  digits.erase(0, first);
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits;
}

std::string shortest_decimal(double value) {
  std::string out;
  append_shortest_decimal(out, value);
  return out;
}

// The text must read back as the same double, in full fixed notation, with
// the same digits as std::to_chars's shortest form. Powers of two are the
// values whose nearest digits may not read back.
TEST(ShortestDecimal, FewestDigitsThatReadBack) {
  std::vector<double> values;
  for (int exponent = -1074; exponent <= 1023; ++exponent) {
    values.push_back(std::ldexp(1.0, exponent));
  }
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  while (values.size() < 12000) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const double value = std::bit_cast<double>(state);
    if (std::isfinite(value)) values.push_back(value);
  }
  values.insert(values.end(),
                {0.1, 0.3, 1.5, 1e23, 5e-324, 9007199254740993.0,
                 1.7976931348623157e308, 2.2250738585072014e-308});
  for (const double magnitude : values) {
    for (const double value : {magnitude, -magnitude}) {
      SCOPED_TRACE(value);
      const std::string number = shortest_decimal(value);
      EXPECT_EQ(number.find_first_of("eE+"), std::string::npos);
      EXPECT_EQ(std::strtod(number.c_str(), nullptr), value);
      char expected[32];
      const auto result = std::to_chars(expected, expected + sizeof expected,
                                        value, std::chars_format::scientific);
      EXPECT_EQ(significant_digits(number),
                significant_digits(std::string_view(expected, result.ptr)));
    }
  }
  EXPECT_EQ(shortest_decimal(-0.0), "-0");
  EXPECT_EQ(shortest_decimal(0.0), "0");
}

}  // namespace
}  // namespace tabrake
