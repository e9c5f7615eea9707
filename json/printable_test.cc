#include "json/printable.h"

#include <gtest/gtest.h>

namespace tabrake {
namespace {

TEST(IsPrintable, FollowsTheCharacterDatabase) {
  struct Case {
    char32_t code_point;
    bool printable;
  };
  constexpr Case kCases[] = {
      {0x0000, false},  {0x001F, false},   {0x0020, true},    {0x007E, true},
      {0x007F, false},  {0x00A0, false},  // Cc, then Zs
      {0x00A1, true},   {0x00AD, false},  // Cf soft hyphen
      {0x0300, false},  {0x036F, false},  // combining marks (Mn)
      {0x0378, false},                    // unassigned
      {0x0903, true},                     // Mc without Grapheme_Extend
      {0x09BE, false},                    // Mc with Grapheme_Extend
      {0x200D, false},  {0x2028, false},   {0x2029, false},   {0x3000, false},
      {0x4E00, true},   {0x9FFF, true},  // inside a range of UnicodeData
      {0xD800, false},  {0xE000, false},   {0xF8FF, false},   {0xFEFF, false},
      {0xFFFD, true},   {0x1F600, true},   {0xE0100, false},  // variation sel.
      {0xF0000, false}, {0x10FFFF, false}, {0x110000, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<unsigned>(c.code_point));
    EXPECT_EQ(is_printable(c.code_point), c.printable);
  }
}

}  // namespace
}  // namespace tabrake
