/*
 * Table-driven tests of split_shell_words and cursor_byte_offset. Each Case gives a line and a
 * byte cursor, and expects the values of the command's words plus every field of the resulting
 * CursorWord. All Case rows pass kBashBreaks as the word-break set, so ':' and '=' move
 * replacement_start. Separate tests check that raw text is kept beside the unquoted value, which
 * CursorPlace is reported for a cursor in a redirection or comment, and how a character count maps
 * to UTF-8 bytes.
 */
#include "command_line/shell_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabrake {
namespace {

// The break set decides replacement_start for unquoted words: in "v/p:^1" the last break is ':',
// so replacement_start is 4 and lead is "v/p:".
constexpr std::string_view kBashBreaks = " \t\n\"'><=;|&(:";
// A marker for "end of the line", turned into the line's length before the call.
constexpr std::size_t kEnd = std::string_view::npos;

struct Case {
  std::string_view line;
  std::size_t cursor;  // a byte offset; kEnd for the end of the line
  std::vector<std::string> words;  // the values of the command's words
  // The cursor word's position among words; with the cursor between two blanks an empty word is
  // inserted there, so "composer  update" at offset 9 gives index 1.
  std::size_t index;
  std::string_view raw, value;
  QuoteContext quote;
  // A byte offset into raw; "v/'a b" gives 3, just past the quote still open at the cursor.
  std::size_t replacement_start;
  std::string_view lead;
};

// clang-format off
const Case kCases[] = {
    {"composer update ", kEnd, {"composer", "update", ""}, 2,
     "", "", QuoteContext::kNone, 0, ""},
    {"composer update sym", kEnd, {"composer", "update", "sym"}, 2,
     "sym", "sym", QuoteContext::kNone, 0, ""},
    {"composer update sym other", 19, {"composer", "update", "sym", "other"},
     2, "sym", "sym", QuoteContext::kNone, 0, ""},
    {"composer update sy other", 17, {"composer", "update", "sy", "other"},
     2, "s", "s", QuoteContext::kNone, 0, ""},
    {"composer  update", 9, {"composer", "", "update"}, 1,
     "", "", QuoteContext::kNone, 0, ""},
    //                        ^ between the two blanks
    {"composer update 'sym", kEnd, {"composer", "update", "sym"}, 2,
     "'sym", "sym", QuoteContext::kSingle, 1, ""},
    {"composer update v/'a b", kEnd, {"composer", "update", "v/a b"}, 2,
     "v/'a b", "v/a b", QuoteContext::kSingle, 3, "v/"},
    {"composer update \"a\\$\\x", kEnd, {"composer", "update", "a$\\x"}, 2,
     "\"a\\$\\x", "a$\\x", QuoteContext::kDouble, 1, ""},
    {"composer update $'a\\x41\\'", kEnd, {"composer", "update", "aA'"}, 2,
     "$'a\\x41\\'", "aA'", QuoteContext::kAnsiC, 2, ""},
    {"composer update 'a'b\\ c", kEnd, {"composer", "update", "ab c"}, 2,
     "'a'b\\ c", "ab c", QuoteContext::kNone, 0, ""},
    {"composer require v/p:^1", kEnd, {"composer", "require", "v/p:^1"}, 2,
     "v/p:^1", "v/p:^1", QuoteContext::kNone, 4, "v/p:"},
    {"composer update --with=v/", kEnd, {"composer", "update", "--with=v/"},
     2, "--with=v/", "--with=v/", QuoteContext::kNone, 7, "--with="},
    {"composer update a\\:b", kEnd, {"composer", "update", "a:b"}, 2,
     "a\\:b", "a:b", QuoteContext::kNone, 0, ""},
    {"composer update \"a:b", kEnd, {"composer", "update", "a:b"}, 2,
     "\"a:b", "a:b", QuoteContext::kDouble, 1, ""},
    {"cd x && composer show ", kEnd, {"composer", "show", ""}, 2,
     "", "", QuoteContext::kNone, 0, ""},
    {"a; b | c || composer show x", kEnd, {"composer", "show", "x"}, 2,
     "x", "x", QuoteContext::kNone, 0, ""},
    {"composer show x; echo y", 15, {"composer", "show", "x"}, 2,
     "x", "x", QuoteContext::kNone, 0, ""},
    {"(composer show x)", 16, {"composer", "show", "x"}, 2,
     "x", "x", QuoteContext::kNone, 0, ""},
    {"echo 'a;b' \"c|d\"; composer show ", kEnd, {"composer", "show", ""}, 2,
     "", "", QuoteContext::kNone, 0, ""},
    {"x\ncomposer show ", kEnd, {"composer", "show", ""}, 2,
     "", "", QuoteContext::kNone, 0, ""},
    {"composer show 2>/dev/null ", kEnd, {"composer", "show", ""}, 2,
     "", "", QuoteContext::kNone, 0, ""},
    {"composer show >x 2>&1 <y &>z >>w >|v <<<word a", kEnd,
     {"composer", "show", "a"}, 2, "a", "a", QuoteContext::kNone, 0, ""},
    {"composer show > x a", kEnd, {"composer", "show", "a"}, 2,
     "a", "a", QuoteContext::kNone, 0, ""},
    {"composer show a>x b", kEnd, {"composer", "show", "a", "b"}, 3,
     "b", "b", QuoteContext::kNone, 0, ""},
    {"composer show $(echo a b) `c d` ${e} <(f g) ", kEnd,
     {"composer", "show", "$(echo a b)", "`c d`", "${e}", "<(f g)", ""}, 6,
     "", "", QuoteContext::kNone, 0, ""},
    {"composer show \"$(echo \")\")\" ", kEnd,
     {"composer", "show", "$(echo \")\")", ""}, 3,
     "", "", QuoteContext::kNone, 0, ""},
    {"composer \\\n show ", kEnd, {"composer", "show", ""}, 2,
     "", "", QuoteContext::kNone, 0, ""},
    {"composer show a\\", kEnd, {"composer", "show", "a"}, 2,
     "a\\", "a", QuoteContext::kNone, 0, ""},
    {"composer show $'\\t\\e\\101\\u00e9\\cA\\q'", kEnd,
     {"composer", "show", "\t\x1b" "A\xc3\xa9\x01\\q"}, 2,
     "$'\\t\\e\\101\\u00e9\\cA\\q'", "\t\x1b" "A\xc3\xa9\x01\\q",
     QuoteContext::kNone, 0, ""},
    {"", kEnd, {""}, 0, "", "", QuoteContext::kNone, 0, ""},
};
// clang-format on

TEST(SplitShellWords, WordsAndCursorWord) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // Maps kEnd to the real end.
    const std::size_t cursor = c.cursor == kEnd ? c.line.size() : c.cursor;
    ShellCommand command = split_shell_words(c.line, cursor, kBashBreaks);
    // The table holds only cursors that land in a word or between words; other places are tested
    // below.
    EXPECT_EQ(command.place, CursorPlace::kWord);
    std::vector<std::string> values;
    for (const ShellWord& word : command.words) values.push_back(word.value);
    EXPECT_EQ(values, c.words);
    EXPECT_EQ(command.cursor.index, c.index);
    EXPECT_EQ(command.cursor.raw, c.raw);
    EXPECT_EQ(command.cursor.value, c.value);
    EXPECT_EQ(command.cursor.quote, c.quote);
    EXPECT_EQ(command.cursor.replacement_start, c.replacement_start);
    // lead is the unquoted text before replacement_start, so it is empty whenever
    // replacement_start is 0.
    EXPECT_EQ(command.cursor.lead, c.lead);
  }
}

TEST(SplitShellWords, RawTextOfWords) {
  // Offset 21 is the end of "x", so the cursor joins that word and no empty word is added, leaving
  // four words.
  ShellCommand command =
      split_shell_words("composer -d '~/a b' x", 21, kBashBreaks);
  ASSERT_EQ(command.words.size(), 4u);
  // raw keeps the quotes and value drops them; the '~' stays literal because nothing is expanded.
  EXPECT_EQ(command.words[2].raw, "'~/a b'");
  EXPECT_EQ(command.words[2].value, "~/a b");
}

TEST(SplitShellWords, CursorOutsideAnyWord) {
  struct PlaceCase {
    std::string_view line;
    CursorPlace place;
  };
  // A cursor right after an operator still counts as inside it ("composer show >"); after a blank,
  // the pending target turns the empty word into kRedirection. The '#' starts a comment because it
  // stands where a word would begin.
  constexpr PlaceCase kPlaces[] = {
      {"composer show 2>/dev/n", CursorPlace::kRedirection},
      {"composer show > ", CursorPlace::kRedirection},
      {"composer show >", CursorPlace::kRedirection},
      {"composer show <<<", CursorPlace::kRedirection},
      {"composer show # a comment", CursorPlace::kComment},
  };
  for (const PlaceCase& c : kPlaces) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(split_shell_words(c.line, c.line.size(), kBashBreaks).place,
              c.place);
  }
}

TEST(CursorByteOffset, CountsCharacters) {
  EXPECT_EQ(cursor_byte_offset("ab", 1), 1u);
  // A two-byte sequence is one character, so one character ends at byte 2.
  EXPECT_EQ(cursor_byte_offset("\xc3\xa9x", 1), 2u);
  // The first two characters take 3 and 4 bytes, giving offset 7.
  EXPECT_EQ(cursor_byte_offset("\xe2\x82\xac\xf0\x9f\x98\x80x", 2), 7u);
  // 0xff decodes as one ill-formed character of one byte.
  EXPECT_EQ(cursor_byte_offset("\xffx", 1), 1u);  // one ill-formed byte
  EXPECT_EQ(cursor_byte_offset("ab", 99), 2u);
  // The loop also stops at the line's end, so the largest count returns 2.
  EXPECT_EQ(cursor_byte_offset("ab", UINT64_MAX), 2u);
}

}  // namespace
}  // namespace tabrake
