/*
 * Implements the ASCII case helpers, the sorted removal of repeated names and the decimal parser;
 * every comparison folds only the bytes 'A' to 'Z', through ascii_lower.
 */
#include "base/strings.h"

#include <algorithm>

namespace tabrake {

void lower_ascii(std::string& text) {
  for (char& c : text) c = ascii_lower(c);
}

bool equals_ignoring_case(std::string_view text, std::string_view other) {
  return text.size() == other.size() && starts_with_ignoring_case(text, other);
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (ascii_lower(text[i]) != ascii_lower(prefix[i])) return false;
  }
  return true;
}

void sort_unique(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

std::optional<Decimal> parse_decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  Decimal number;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checks before multiplying, so value * 10 + digit never wraps: with value 1844674407370955161
    // and digit 6, (UINT64_MAX - 6) / 10 is 1844674407370955160, so the number overflows. Later
    // digits are still checked, so "99…9a" gives nothing.
    if (number.overflow || number.value > (UINT64_MAX - digit) / 10) {
      number = {UINT64_MAX, true};
      continue;
    }
    number.value = number.value * 10 + digit;
  }
  return number;
}

}  // namespace tabrake
