#include "base/display_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/utf8.h"

namespace tabrake {
namespace {

using std::string_view_literals::operator""sv;

TEST(DisplayText, OneLineOfCharactersOnly) {
  struct Case {
    std::string_view text, shown;
  };
  constexpr Case kCases[] = {
      {"Symfony Mailer", "Symfony Mailer"},
      {"", ""},
      // Every control character is a blank, a run of blanks one space.
      {"a\tb\nc\rd", "a b c d"},
      {"  \t lead and trail \n ", "lead and trail"},
      {"esc\x1B[2J\x1B]0;title\x07 end"sv, "esc [2J ]0;title end"},
      {"nul\0byte"sv, "nul byte"},
      {"del\x7F c1\xC2\x9B"
       "31m",
       "del c1 31m"},
      {"line\xE2\x80\xA8para\xE2\x80\xA9"
       "end",
       "line para end"},
      // Bytes of no sequence become U+FFFD, one each.
      {"bad\xFF\xC3", "bad\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"cut\xE2\x82z", "cut\xEF\xBF\xBD\xEF\xBF\xBDz"},
      // Reordering and invisible characters are dropped.
      {"abc\xE2\x80\xAE"
       "fed\xE2\x81\xA6x\xE2\x80\x8By\xEF\xBB\xBF",
       "abcfedxy"},
      {"caf\xC3\xA9 \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xF0\x9F\x8E\xB5"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(display_text(c.text), c.shown);
  }
}

TEST(DisplayText, CutOnACharacterWithAnEllipsis) {
  EXPECT_EQ(display_text("abcde", 5), "abcde");
  EXPECT_EQ(display_text("abcdef", 5), "abcd\u2026");
  // Multi-byte characters count as one and are never split.
  EXPECT_EQ(display_text("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 5),
            "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\u2026");
  // No blank before the ellipsis; trailing blanks are no reason to cut.
  EXPECT_EQ(display_text("abc defgh", 5), "abc\u2026");
  EXPECT_EQ(display_text("abcde   \n", 5), "abcde");
  // A description of megabytes: 80 characters, well-formed.
  const std::string shown = display_text(std::string(1 << 20, 'x') + "\xFF");
  EXPECT_EQ(shown, std::string(79, 'x') + "\u2026");
  EXPECT_TRUE(is_valid_utf8(shown));
}

}  // namespace
}  // namespace tabrake
