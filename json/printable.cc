#include "json/printable.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace tabrake {
namespace {

struct CodePointRange {
  std::uint32_t first;
  std::uint32_t last;
};

// Regenerate with scripts/gen_printable.py when Debian's unicode-data moves
// to a new Unicode version.
constexpr CodePointRange kNonPrintable[] = {
#include "json/printable_table.inc"
};

constexpr bool ranges_sorted_and_apart() {
  for (std::size_t i = 0; i < std::size(kNonPrintable); ++i) {
    if (kNonPrintable[i].first > kNonPrintable[i].last) return false;
    if (i > 0 && kNonPrintable[i - 1].last + 1 >= kNonPrintable[i].first) {
      return false;
    }
  }
  return true;
}
static_assert(ranges_sorted_and_apart(), "the binary search needs this");

}  // namespace

bool is_printable(char32_t code_point) {
  // Printable ASCII is by far the most common case.
  if (code_point >= 0x20 && code_point < 0x7F) return true;
  // The first range whose end is not below the code point is the only one
  // that can hold it.
  const CodePointRange* range = std::lower_bound(
      std::begin(kNonPrintable), std::end(kNonPrintable), code_point,
      [](const CodePointRange& r, char32_t c) { return r.last < c; });
  if (range == std::end(kNonPrintable)) return false;  // beyond U+10FFFF
  return code_point < range->first;
}

}  // namespace tabrake
