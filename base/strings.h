// Small helpers on bytes and names that several layers share: ASCII's
// case, which Composer's names and Symfony's lookups ignore, and a sorted
// list of names without repeats.
#ifndef TABRAKE_BASE_STRINGS_H_
#define TABRAKE_BASE_STRINGS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabrake {

// Returns `c` with an ASCII capital letter made small; any other byte as
// it is.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Returns `c` with an ASCII small letter made capital; any other byte as
// it is.
constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Makes every ASCII capital letter of `text` small, in place.
void lower_ascii(std::string& text);

// Whether `text` equals `other`, or begins with `prefix`, with ASCII
// letters compared without their case, as Composer compares names.
bool equals_ignoring_case(std::string_view text, std::string_view other);
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);

// Sorts `names` in byte order and drops repeats, in place.
void sort_unique(std::vector<std::string>& names);

// A number written in ASCII decimal digits.
struct Decimal {
  std::uint64_t value = 0;  // UINT64_MAX when it overflows
  bool overflow = false;    // the number is above UINT64_MAX
};

// Returns the number that `text` writes in ASCII digits only (leading
// zeros allowed), or nothing for an empty text or any other byte. Both
// readers of COMP_POINT use it, each with its own rule for a sign and an
// overflow.
std::optional<Decimal> parse_decimal(std::string_view text);

}  // namespace tabrake

#endif  // TABRAKE_BASE_STRINGS_H_
