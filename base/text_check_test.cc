#include "base/text_check.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace tabrake {
namespace {

using std::string_view_literals::operator""sv;

// The check of the whole text at once, spelled out: the first NUL, and
// whether the bytes before it (or all, without one) are UTF-8.
TextCheck reference_check(std::string_view text) {
  TextCheck check;
  const std::size_t nul = text.find('\0');
  const std::size_t limit = nul == std::string_view::npos ? text.size() : nul;
  if (!is_valid_utf8(text.substr(0, limit))) {
    check.stop = TextCheck::Stop::kInvalidUtf8;
    return check;
  }
  check.checked = limit;
  if (nul != std::string_view::npos) {
    check.stop = TextCheck::Stop::kNul;
    check.nul = nul;
  }
  return check;
}

// Checks `text` in the chunks that end at each of `cuts` (ascending), then
// at its end.
TextCheck chunked_check(std::string_view text,
                        const std::vector<std::size_t>& cuts) {
  TextCheck check;
  for (const std::size_t cut : cuts) {
    check_text(text.substr(0, cut), false, check);
  }
  check_text(text, true, check);
  return check;
}

void expect_same(const TextCheck& got, const TextCheck& want) {
  EXPECT_EQ(static_cast<int>(got.stop), static_cast<int>(want.stop));
  if (want.stop != TextCheck::Stop::kInvalidUtf8) {
    EXPECT_EQ(got.checked, want.checked);
  }
  if (want.stop == TextCheck::Stop::kNul) {
    EXPECT_EQ(got.nul, want.nul);
  }
}

TEST(TextCheck, StopsAtFirstNulOrInvalidSequence) {
  struct Case {
    std::string_view text;
    TextCheck::Stop stop;
    std::size_t nul;
  };
  const Case kCases[] = {
      {"{}"sv, TextCheck::Stop::kNone, 0},
      {"\0"sv, TextCheck::Stop::kNul, 0},
      {"{\"\xC3\xA9\":\0\xFF"sv, TextCheck::Stop::kNul, 6},
      {"\xFF\0"sv, TextCheck::Stop::kInvalidUtf8, 0},
      // A sequence cut short by a NUL, by the end, or by another lead.
      {"\xE2\x82\0"sv, TextCheck::Stop::kInvalidUtf8, 0},
      {"ab\xE2\x82"sv, TextCheck::Stop::kInvalidUtf8, 0},
      {"\xE2\xE2\x82\xAC"sv, TextCheck::Stop::kInvalidUtf8, 0},
      // Overlong forms and surrogates.
      {"\xC0\xAF"sv, TextCheck::Stop::kInvalidUtf8, 0},
      {"\xED\xA0\x80"sv, TextCheck::Stop::kInvalidUtf8, 0},
      {"\xF4\x90\x80\x80"sv, TextCheck::Stop::kInvalidUtf8, 0},
      {"\xF0\x9F\x98\x80\0"sv, TextCheck::Stop::kNul, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    const TextCheck want = reference_check(c.text);
    ASSERT_EQ(static_cast<int>(want.stop), static_cast<int>(c.stop));
    if (c.stop == TextCheck::Stop::kNul) {
      ASSERT_EQ(want.nul, c.nul);
    }
    // Every split into two chunks gives the same answer.
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
      expect_same(chunked_check(c.text, {cut}), want);
    }
  }
}

// Random texts of UTF-8 sequences, NULs and stray bytes, checked in random
// chunks, against the check of the whole.
TEST(TextCheck, ChunkedCheckMatchesWholeCheck) {
  std::mt19937 random(7);
  // clang-format off
  constexpr std::string_view kPieces[] = {
      "a"sv,    "{\"x\": 1}"sv,   "\xC3\xA9"sv,     "\xE2\x82\xAC"sv,
      "\xF0\x9F\x98\x80"sv,       "\0"sv,           "\xFF"sv,
      "\x80"sv, "\xE2\x82"sv,     "\xC3"sv,         "\xED\xA0\x80"sv,
  };
  // clang-format on
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int pieces = static_cast<int>(random() % 12);
    for (int i = 0; i < pieces; ++i) {
      // Mostly valid pieces, so that faults come late as often as early.
      const std::size_t piece =
          random() % 8 == 0 ? random() % std::size(kPieces) : random() % 5;
      text += kPieces[piece];
    }
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at < text.size(); at += 1 + random() % 4) {
      cuts.push_back(at);
    }
    SCOPED_TRACE(testing::PrintToString(text));
    expect_same(chunked_check(text, cuts), reference_check(text));
  }
}

}  // namespace
}  // namespace tabrake
