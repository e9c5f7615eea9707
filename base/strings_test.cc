/*
 * Tests the string helpers at their edges: bytes beside the ASCII letters and bytes above 0x7F
 * stay as they are, sorting compares bytes as unsigned, and parse_decimal marks overflow from one
 * past UINT64_MAX while rejecting signs, spaces and an empty text.
 */
#include "base/strings.h"

#include <gtest/gtest.h>

namespace tabrake {
namespace {

TEST(Strings, LowerAsciiLeavesOtherBytes) {
  // '@' and '[' sit just before and after 'A' to 'Z', '`' and '{' just around 'a' to 'z'; the two
  // bytes above 0x7F must come out unchanged.
  std::string text = "AZaz@[`{09-\xC3\x84";
  lower_ascii(text);
  EXPECT_EQ(text, "azaz@[`{09-\xC3\x84");
  EXPECT_EQ(ascii_upper('a'), 'A');
  EXPECT_EQ(ascii_upper('{'), '{');
}

// Only ASCII letters fold: "@" and "`" sit beside the capitals and small
// letters, and a byte above 0x7F is compared as it is.
TEST(Strings, IgnoringCaseFoldsAsciiLettersOnly) {
  EXPECT_TRUE(equals_ignoring_case("Ext-JSON", "ext-json"));
  EXPECT_TRUE(equals_ignoring_case("ext", "EXT"));
  EXPECT_FALSE(equals_ignoring_case("ext", "ex"));
  EXPECT_FALSE(equals_ignoring_case("@", "`"));
  EXPECT_FALSE(equals_ignoring_case("\xC3\x84", "\xC3\xA4"));
  EXPECT_TRUE(starts_with_ignoring_case("HTTPS://repo", "https://"));
  EXPECT_TRUE(starts_with_ignoring_case("any", ""));
  EXPECT_FALSE(starts_with_ignoring_case("http", "https"));
}

TEST(Strings, SortUniqueOrdersBytesUnsigned) {
  // std::string compares through char_traits<char>, which orders bytes as unsigned char, so "A"
  // (0x41) sorts before "a" (0x61) and the 0xC3 byte after "b".
  std::vector<std::string> names = {"b", "\xC3\x84", "a", "b", "A"};
  sort_unique(names);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b", "\xC3\x84"}));
}

TEST(Strings, ParseDecimalSaysWhereItOverflows) {
  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> value;
    bool overflow = false;
  };
  const Case kCases[] = {
      {.text = "0", .value = 0},
      {.text = "007", .value = 7},
      {.text = "18446744073709551615", .value = UINT64_MAX},
      {.text = "18446744073709551616", .value = UINT64_MAX, .overflow = true},
      {.text = "99999999999999999999999",
       .value = UINT64_MAX,
       .overflow = true},
      {.text = "", .value = std::nullopt},
      {.text = "+1", .value = std::nullopt},
      {.text = "1a", .value = std::nullopt},
      {.text = " 1", .value = std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const std::optional<Decimal> number = parse_decimal(c.text);
    EXPECT_EQ(number.has_value(), c.value.has_value());
    // A case that expects no number has nothing more to compare; a difference in whether a value
    // came back was already reported above.
    if (!number || !c.value) continue;
    EXPECT_EQ(number->value, *c.value);
    EXPECT_EQ(number->overflow, c.overflow);
  }
}

}  // namespace
}  // namespace tabrake
