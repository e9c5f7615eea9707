/*
 * Tests is_valid_utf8 on the edges of the well-formed ranges, on a NUL byte (which UTF-8 allows),
 * and on sequences cut short after 26 or 16 ASCII bytes, so that the byte-by-byte path after the
 * fast ASCII skip is the one that meets them.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tabrake {
namespace {

TEST(IsValidUtf8, AcceptsWellFormedAndRejectsIllFormed) {
  struct Case {
    std::string_view bytes;
    bool valid;
  };
  using namespace std::string_view_literals;
  // A ""sv literal keeps an embedded NUL in its length, so "\x00"sv is one byte and not an empty
  // text.
  const Case cases[] = {
      {""sv, true},
      {"composer.json"sv, true},
      {"\xC3\xA9"sv, true},          // U+00E9
      {"\xE2\x80\xA8"sv, true},      // U+2028
      {"\xF0\x9F\x98\x80"sv, true},  // U+1F600
      {"\xF4\x8F\xBF\xBF"sv, true},  // U+10FFFF
      {"\x00"sv, true},
      {"\xC3"sv, false},              // cut short
      {"\xC0\xAF"sv, false},          // overlong
      {"\xE0\x80\xAF"sv, false},      // overlong
      {"\xED\xA0\x80"sv, false},      // surrogate U+D800
      {"\xF4\x90\x80\x80"sv, false},  // above U+10FFFF
      {"\xFF"sv, false},
      {"\x80"sv, false},                            // lone continuation
      {"abcdefghijklmnopqrstuvwxyz\xC3"sv, false},  // after the fast path
      {"abcdefghijklmnop\xE2\x82"sv, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
  }
}

}  // namespace
}  // namespace tabrake
