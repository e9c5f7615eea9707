/*
 * Checks completion_word against tables of COMP_POINT and COMP_LINE values, each row going through
 * check, which calls the two-argument overload and compares its optional result with the expected
 * word or with nothing. The tables cover word choice before the cursor, the accepted cursor forms,
 * unset and non-UTF-8 values, the exact set of separators, and cursors counted in code points
 * rather than bytes. The last test reaches the overload without arguments through the real
 * environment and unsets both variables once its assertions pass.
 */
#include "plain/completion_word.h"

#include <gtest/gtest.h>

#include <string>

namespace tabrake {
namespace {

// A row of the request: COMP_POINT, COMP_LINE (nullptr = unset) and the word
// expected (nullptr = nothing).
struct WordCase {
  const char* point;
  const char* line;
  const char* word;
};

void check(const WordCase& c) {
  // Null inputs are printed as "(unset)" because streaming a null char pointer is undefined.
  SCOPED_TRACE(testing::Message()
               << "COMP_POINT=" << (c.point ? c.point : "(unset)")
               << " COMP_LINE=" << (c.line ? c.line : "(unset)"));
  std::optional<std::string> word = completion_word(c.point, c.line);
  if (c.word == nullptr) {
    EXPECT_EQ(word, std::nullopt);
  } else {
    EXPECT_EQ(word, std::optional<std::string>(c.word));
  }
}

// In the row with cursor 18 on "composer update a/log", the first 18 characters end just after
// "a/", so the run that began at "a" is cut there and gives "a/".
TEST(CompletionWord, TakesLastWordBeforeCursor) {
  constexpr WordCase kCases[] = {
      {"16", "composer update ", "update"},
      {"18", "composer update a/", "a/"},
      {"18", "composer update a/log", "a/"},  // cursor inside the word
      {"21", "composer update a/log", "a/log"},
      {"22", "composer update a/log ", "a/log"},
      {"1000", "composer update a/", "a/"},  // beyond the line
      {"17", "composer update p", "p"},
      {"23", "composer update phpunit", "phpunit"},
      {"22", "composer update Update", "Update"},
      {"8", "composer", "composer"},
      {"18", "composer   update\t", "update"},
      {"17", "composer update \xC3\xA9", "\xC3\xA9"},  // é counts once
      {"16", "composer update \xC3\xA9", "update"},
      {"0", "composer update ", nullptr},
      {"4", "    ", nullptr},
      {"5", "", nullptr},
      {"0", "", nullptr},
      {"19", "composer update \"a/", "\"a/"},  // quotes are plain characters
      {"22", "composer update a=b:c\\", "a=b:c\\"},
      {"13", "a\t\n\v\f\r b", "b"},
  };
  for (const WordCase& c : kCases) check(c);
}

// A single plus and any number of leading zeros are accepted, and 18446744073709551615 is the
// largest count allowed; each count above it, including 18446744073709551616, is expected to give
// nothing.
TEST(CompletionWord, CursorCountForms) {
  // Every row uses the line "composer update a/" (18 characters).
  constexpr const char* kLine = "composer update a/";
  constexpr WordCase kCases[] = {
      {"16", kLine, "update"},
      {"+16", kLine, "update"},
      {"0016", kLine, "update"},
      {"+0016", kLine, "update"},
      {"18446744073709551615", kLine, "a/"},
      {"+018446744073709551615", kLine, "a/"},
      {"0", kLine, nullptr},
      {"", kLine, nullptr},
      {"+", kLine, nullptr},
      {"++16", kLine, nullptr},
      {"+-16", kLine, nullptr},
      {"-16", kLine, nullptr},
      {"-0", kLine, nullptr},
      {" 16", kLine, nullptr},
      {"16 ", kLine, nullptr},
      {"16\n", kLine, nullptr},
      {"\t16", kLine, nullptr},
      {"0x10", kLine, nullptr},
      {"1e3", kLine, nullptr},
      {"1_000", kLine, nullptr},
      {"1,000", kLine, nullptr},
      {"16.0", kLine, nullptr},
      {"\xEF\xBC\x91\xEF\xBC\x96", kLine, nullptr},  // full-width digits
      {"18446744073709551616", kLine, nullptr},
      {"18446744073709551620", kLine, nullptr},
      {"99999999999999999999", kLine, nullptr},
      {"184467440737095516150", kLine, nullptr},
      {"100000000000000000000000000000000", kLine, nullptr},
  };
  for (const WordCase& c : kCases) check(c);
}

// is_valid_utf8 checks the whole of each value before the loop runs, so a bad byte past the cursor
// still refuses the request.
TEST(CompletionWord, UnsetOrNotUtf8GivesNothing) {
  constexpr WordCase kCases[] = {
      {nullptr, "composer update a/", nullptr},
      {"18", nullptr, nullptr},
      {nullptr, nullptr, nullptr},
      {"\xFF", "composer update a/", nullptr},
      {"18\xFF", "composer update a/", nullptr},
      // The defect lies after the cursor, yet the whole value is refused.
      {"5", "abcde \xFF", nullptr},
      {"5", "abcde \xC3", nullptr},
      {"5", "abcde \xED\xA0\x80", nullptr},  // a surrogate
      {"5", "abcde \xC0\xAF", nullptr},      // an overlong form
  };
  for (const WordCase& c : kCases) check(c);
}

TEST(CompletionWord, SplitsAtExactlyTheWhiteSpaceCharacters) {
  constexpr const char* kSeparators[] = {
      "\t",           "\n",           "\v",
      "\f",           "\r",           " ",
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80",
      "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
      "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
      "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
      "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
      "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
      "\xE3\x80\x80",
  };
  // Ties the table to is_word_separator's set: six ASCII characters, eight from the switch and
  // eleven from 0x2000 to 0x200A.
  static_assert(std::size(kSeparators) == 25);
  for (const char* separator : kSeparators) {
    // The line is kept in a local string so that its c_str pointer stays valid while check runs.
    std::string line = std::string("a") + separator + "b";
    check({"99", line.c_str(), "b"});
    // Trailing and doubled separators leave the word before them.
    std::string trailing = std::string("a") + separator + separator;
    // With cursor 99 beyond the three characters, the run "a" closes at the first separator and
    // nothing starts after it.
    check({"99", trailing.c_str(), "a"});
  }
  constexpr const char* kNotSeparators[] = {
      "\x1C",         "\x1D",         "\x1E",         "\x1F",
      "\x7F",         "\xC2\x84",     "\xC2\x86",     "\xE1\xA0\x8E",
      "\xE2\x80\x8B", "\xE2\x80\x8C", "\xE2\x81\xA0", "\xEF\xBB\xBF",
      "\xE2\x80\x8F", "\xE2\x80\xB0", "\xE3\x80\x81",
  };
  for (const char* other : kNotSeparators) {
    std::string line = std::string("a") + other + "b";
    // None of these characters splits the line, so the whole line is expected as the word.
    check({"99", line.c_str(), line.c_str()});
  }
}

TEST(CompletionWord, CursorNeverCutsACharacter) {
  // a, b, U+3042 (3 bytes), U+1F600 (4 bytes).
  constexpr const char* kLine = "ab\xE3\x81\x82\xF0\x9F\x98\x80";
  // The cursor counts code points: "3" takes a, b and the three-byte character, giving five bytes;
  // "4" takes all nine bytes; "5" stops at the end of the line.
  constexpr WordCase kCases[] = {
      {"1", kLine, "a"},   {"2", kLine, "ab"},  {"3", kLine, "ab\xE3\x81\x82"},
      {"4", kLine, kLine}, {"5", kLine, kLine},
  };
  for (const WordCase& c : kCases) check(c);
}

TEST(CompletionWord, ReadsTheEnvironment) {
  // Seventeen characters of "composer update a/log" end just after "a", so the word is "a".
  ASSERT_EQ(setenv("COMP_POINT", "+0017", 1), 0);
  ASSERT_EQ(setenv("COMP_LINE", "composer update a/log", 1), 0);
  EXPECT_EQ(completion_word(), std::optional<std::string>("a"));
  ASSERT_EQ(unsetenv("COMP_LINE"), 0);
  // With COMP_LINE unset, getenv gives null and the result is nothing, even though COMP_POINT is
  // still valid.
  EXPECT_EQ(completion_word(), std::nullopt);
  ASSERT_EQ(unsetenv("COMP_POINT"), 0);
}

}  // namespace
}  // namespace tabrake
