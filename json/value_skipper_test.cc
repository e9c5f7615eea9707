// Skipped values: their own rules, and nesting without limit.
#include "json/value_skipper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "json/value_walker.h"
#include "tests/decoding_cases.h"

namespace tabrake {
namespace {

using test_util::check_cases;
using test_util::nested_arrays;
using test_util::outcome;

TEST(SkippedValues, HaveTheirOwnRules) {
  const std::string control =
      "control character (\\u0000-\\u001F) found while parsing a string";
  check_cases({
      {R"({"x":"\ud800","y":"\udc00\u12aB","require":{},"require-dev":{}})",
       "{} | {}"},
      {R"({"x":[{"a":[1,-2.5e+3,"s",true,false,null,{}],"b":{"c":[]}},[]],)"
       R"("y":{"a":{"a":1}},"require":{},"require-dev":{}})",
       "{} | {}"},
      // A raw control byte is not counted, so a line feed stays on its line.
      {"{\"x\":\"a\tb\",\"require\":{},\"require-dev\":{}}",
       control + " at line 1 column 7"},
      {"{\"x\":\"a\nb\",\"require\":{},\"require-dev\":{}}",
       control + " at line 1 column 7"},
      {"{\"x\":\"" + std::string(40, 'a') + "\x1F\"",
       control + " at line 1 column 46"},
      {R"({"x":"\q","require":{},"require-dev":{}})",
       "invalid escape at line 1 column 8"},
      {R"({"x":"\u12G4"})", "invalid escape at line 1 column 11"},
      {R"({"x":"\u12)", "EOF while parsing a string at line 1 column 10"},
      {R"({"x":"ab)", "EOF while parsing a string at line 1 column 8"},
      {R"({"x":[1,],"require":{},"require-dev":{}})",
       "expected value at line 1 column 9"},
      {R"({"x":{"a":1,},"require":{},"require-dev":{}})",
       "key must be a string at line 1 column 13"},
      {R"({"x":[,1]})", "expected value at line 1 column 7"},
      {R"({"x":{,}})", "key must be a string at line 1 column 7"},
      {R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
      {R"({"x":[1}})", "expected `,` or `]` at line 1 column 8"},
      {R"({"x":{"a":1]})", "expected `,` or `}` at line 1 column 12"},
      {R"({"x":[}]})", "expected value at line 1 column 7"},
      {R"({"x":{"a" 1}})", "expected `:` at line 1 column 11"},
      {R"({"x":{"a"})", "expected `:` at line 1 column 10"},
      {R"({"x":{"a")", "EOF while parsing an object at line 1 column 9"},
      {R"({"x":{"a":)", "EOF while parsing a value at line 1 column 10"},
      {R"({"x":{"a":1,)", "EOF while parsing an object at line 1 column 12"},
      {R"({"x":{"a":1)", "EOF while parsing an object at line 1 column 11"},
      {R"({"x":[1,)", "EOF while parsing a value at line 1 column 8"},
      {R"({"x":[[1])", "EOF while parsing a list at line 1 column 9"},
      {R"({"x":{)", "EOF while parsing an object at line 1 column 6"},
      {R"({"x":tru})", "expected ident at line 1 column 9"},
      {R"({"x":nul)", "EOF while parsing a value at line 1 column 8"},
      {R"({"x":x})", "expected value at line 1 column 6"},
      // Numbers cut short by the end of the text are invalid numbers here.
      {R"({"x":-)", "invalid number at line 1 column 6"},
      {R"({"require":-)", "EOF while parsing a value at line 1 column 12"},
      {R"({"x":1.)", "invalid number at line 1 column 7"},
      {R"({"require":1.)", "EOF while parsing a value at line 1 column 13"},
      {R"({"x":1e+)", "invalid number at line 1 column 8"},
      {R"({"x":-x})", "invalid number at line 1 column 7"},
      {R"({"x":01})", "invalid number at line 1 column 7"},
      {R"({"x":1.e1})", "invalid number at line 1 column 8"},
      {R"({"x":1e+x})", "invalid number at line 1 column 9"},
      {R"({"x":1,"x":2,"require":{},"require-dev":{}} x)",
       "trailing characters at line 1 column 45"},
  });
}

TEST(SkippedValues, NestWithoutLimit) {
  constexpr std::size_t kDepth = 1000000;
  std::string deep_arrays = nested_arrays(kDepth, "1");
  std::string deep_mixed;
  for (std::size_t i = 0; i < kDepth; ++i)
    deep_mixed += i % 3 ? "[" : R"({"k":)";
  deep_mixed += "null";
  for (std::size_t i = kDepth; i-- > 0;) deep_mixed += i % 3 ? "]" : "}";
  const std::string rest = R"(,"require":{"a":1},"require-dev":[]})";
  EXPECT_EQ(outcome(R"({"x":)" + deep_arrays + rest), R"({"a":u:1} | [])");
  EXPECT_EQ(outcome(R"({"x":)" + deep_mixed + rest), R"({"a":u:1} | [])");
  // Cut short, the deep value still fails cleanly.
  EXPECT_EQ(outcome(R"({"x":)" + std::string(kDepth, '[')),
            "EOF while parsing a list at line 1 column " +
                std::to_string(5 + kDepth));
  // The same depth where values are decoded meets the budget at once.
  EXPECT_EQ(outcome(R"({"require":)" + deep_arrays + rest),
            "recursion limit exceeded at line 1 column 138");
}

// What skip_value gives, read whole or in pieces: its end, or its message
// and the offset that places it, both counted from the start of the text.
struct Skipped {
  bool read;
  std::size_t offset;
  std::string message;
  bool operator==(const Skipped&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Skipped& skipped) {
  return out << (skipped.read ? "read to " : "failed at ") << skipped.offset
             << " " << skipped.message;
}

Skipped by_walk(std::string_view text) {
  decoding::JsonReader reader(text);
  decoding::WalkHandler<decoding::kSkipped> nothing_taken{reader};
  if (decoding::walk_value<decoding::kSkipped>(reader, nothing_taken)) {
    return {true, static_cast<std::size_t>(reader.p - text.data()), ""};
  }
  return {false, reader.failure_offset, reader.message};
}

Skipped by_skipper(std::string_view text) {
  decoding::JsonReader reader(text);
  if (decoding::skip_value(reader)) {
    return {true, static_cast<std::size_t>(reader.p - text.data()), ""};
  }
  return {false, reader.failure_offset, reader.message};
}

// A text shown `piece` bytes more at a time, as walk_value's sources show
// it: the bytes from `keep` on are kept, moved to a buffer of their own.
class Pieces {
 public:
  static constexpr bool kStreams = true;
  Pieces(std::string_view text, std::size_t piece)
      : text_(text), piece_(piece) {}

  void start(decoding::JsonReader& reader) {
    held_.clear();
    reader.begin = reader.p = reader.end = held_.data();
    const char* keep = reader.p;
    more(reader, keep);
  }

  bool more(decoding::JsonReader& reader, const char*& keep) {
    if (ended()) return false;
    const auto kept = static_cast<std::size_t>(reader.end - keep);
    const auto offset = static_cast<std::size_t>(reader.p - keep);
    dropped_ += static_cast<std::size_t>(keep - reader.begin);
    const std::size_t next = std::min(piece_, text_.size() - shown_);
    std::string held(keep, kept);
    held.append(text_.substr(shown_, next));
    shown_ += next;
    held_ = std::move(held);
    most_held_ = std::max(most_held_, held_.size());
    reader.begin = held_.data();
    reader.p = held_.data() + offset;
    reader.end = held_.data() + held_.size();
    keep = reader.begin;
    return true;
  }

  bool ended() const { return shown_ == text_.size(); }
  // The bytes before the ones held.
  std::size_t dropped() const { return dropped_; }
  std::size_t most_held() const { return most_held_; }

 private:
  std::string_view text_;
  std::size_t piece_;
  std::size_t shown_ = 0;
  std::size_t dropped_ = 0;
  std::size_t most_held_ = 0;
  std::string held_;
};

Skipped by_skipper_in_pieces(std::string_view text, std::size_t piece,
                             std::size_t* most_held = nullptr) {
  Pieces pieces(text, piece);
  decoding::JsonReader reader({});
  pieces.start(reader);
  const bool read = decoding::skip_value(reader, pieces);
  if (most_held != nullptr) *most_held = pieces.most_held();
  const std::size_t base = pieces.dropped();
  if (read) {
    return {true, base + static_cast<std::size_t>(reader.p - reader.begin), ""};
  }
  return {false, base + reader.failure_offset, reader.message};
}

// The skipper reads every value as the walk does, where it reads on after
// a value nested deeper than its word of brackets holds, and wherever a
// text stops: each text and each of its beginnings, read whole and in
// pieces of a few bytes, gives the walk's end, or its message and place.
TEST(SkippedValues, ReadAsTheWalkReadsThem) {
  const std::string deep = nested_arrays(70, "1");
  std::string deep_mixed;
  for (int i = 0; i < 140; ++i) deep_mixed += i % 3 ? "[" : R"({"k": )";
  deep_mixed += R"("v\n")";
  for (int i = 140; i-- > 0;) deep_mixed += i % 3 ? "]" : "}";
  const std::string_view kValues[] = {
      R"( {"a": [1, -0, 2.5e-3, 1E+2, true, false, null, "s"], "b": {}} x)",
      R"([[], {}, [{"k": "v\"\\\/\b\f\n\r\t\u00e9\ud800"}]],)",
      "\"\xC3\xA9\"]",
      "0,",
      "-12.5e7}",
      "-0.0e+0]",
      "true ",
      "nul",
      "12",
      deep,
      deep_mixed,
      // Refused, each in its own way.
      "01",
      "-",
      "1.",
      "1.e1",
      "1e",
      "1e+",
      "-x",
      "-01",
      "1.x",
      "12e+x",
      "0.5E-]",
      "tru",
      "trux",
      "[1,]",
      "[,1]",
      R"({"a":1,})",
      R"({"a" 1})",
      R"({1:2})",
      "[1 2]",
      "[1}",
      R"({"a":1])",
      R"("\q")",
      R"("\u12G4")",
      "\"a\tb\"",
      "[",
      "{",
      R"("\)",
      "x",
      "",
      R"({"a":[1,{"b":"c\x"}]})",
      "[{}, [] , {,}]",
  };
  for (const std::string_view value : kValues) {
    // Deep in other containers, so that a failure comes past the 64 levels
    // held in a word too.
    for (const std::string& text :
         {std::string(value), nested_arrays(66, std::string(value))}) {
      SCOPED_TRACE(text);
      for (std::size_t size = 0; size <= text.size(); ++size) {
        SCOPED_TRACE(size);
        const std::string_view held = std::string_view(text).substr(0, size);
        const Skipped expected = by_walk(held);
        EXPECT_EQ(by_skipper(held), expected);
        if (size == text.size() || size % 7 == 0) {
          for (const std::size_t piece : {1, 2, 5}) {
            EXPECT_EQ(by_skipper_in_pieces(held, piece), expected) << piece;
          }
        }
      }
    }
  }
}

// Read in pieces, a long string is never held whole: only its escapes
// that a piece cuts are kept.
TEST(SkippedValues, LongStringsAreNotHeld) {
  std::string text = R"({"a": [")";
  for (int i = 0; i < 20000; ++i) text += i % 50 ? "x" : "\\u00e9\\n";
  text += R"("], "b": 1})";
  std::size_t most_held = 0;
  EXPECT_EQ(by_skipper_in_pieces(text, 64, &most_held),
            (Skipped{true, text.size(), ""}));
  EXPECT_LE(most_held, 64u + 6u);
}

// Nor a long number, in any of its three runs of digits.
TEST(SkippedValues, LongNumbersAreNotHeld) {
  const std::string digits(20000, '7');
  for (const std::string& number : {"-" + digits, "1." + digits, "2e+" + digits,
                                    digits + "." + digits + "E" + digits}) {
    SCOPED_TRACE(number.substr(0, 8));
    const std::string text = R"({"a": [)" + number + R"(], "b": 1})";
    std::size_t most_held = 0;
    EXPECT_EQ(by_skipper_in_pieces(text, 64, &most_held),
              (Skipped{true, text.size(), ""}));
    EXPECT_LE(most_held, 64u * 2);
    // Cut short in a run: the reader's message at the end of the text.
    const std::string cut = R"({"a": )" + number;
    EXPECT_EQ(by_skipper_in_pieces(cut, 64), by_skipper(cut));
  }
}

// The fast way through plain values accepts only what the walk accepts,
// ends where the walk ends, and leaves every other text to the walk; a
// valid value cut short anywhere is left with `ran_out` set, so that a
// reader of a text in pieces reads on.
TEST(PlainValues, AgreeWithTheWalk) {
  using decoding::JsonReader;
  using decoding::PlainSkipper;
  const auto walk = [](std::string_view text) -> const char* {
    JsonReader reader(text);
    decoding::WalkHandler<decoding::kSkipped> nothing_taken{reader};
    return decoding::walk_value<decoding::kSkipped>(reader, nothing_taken)
               ? reader.p
               : nullptr;
  };
  const std::string deep = nested_arrays(64, "1");
  const std::string deeper = nested_arrays(65, "1");
  const std::string_view kValues[] = {
      R"( {"a": [1, -0, 2.5e-3, 1E+2, true, false, null, "s"], "b": {}} x)",
      R"([[], {}, [{"k": "v\"\\\/\b\f\n\r\t\u00e9\ud800"}]],)",
      "\"\xC3\xA9\"]",
      "0,",
      "-12.5e7}",
      "true ",
      "nul",
      deep,
      deeper,
      // Refused by the walk, each in its own way.
      "01",
      "-",
      "1.",
      "1.e1",
      "1e",
      "1e+",
      "-x",
      "tru",
      "trux",
      "[1,]",
      "[,1]",
      R"({"a":1,})",
      R"({"a" 1})",
      R"({1:2})",
      "[1 2]",
      "[1}",
      R"({"a":1])",
      R"("\q")",
      R"("\u12G4")",
      "\"a\tb\"",
      "[",
      "{",
      R"("\)",
      "x",
      "",
  };
  for (const std::string_view text : kValues) {
    SCOPED_TRACE(text);
    const char* const by_walk = walk(text);
    for (std::size_t size = 0; size <= text.size(); ++size) {
      SCOPED_TRACE(size);
      const std::string_view held = text.substr(0, size);
      PlainSkipper plain{held.data() + held.size()};
      // The skipper is given its end above, not a terminator.
      // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage)
      const char* const past = plain.value(held.data());
      if (past != nullptr) {
        EXPECT_EQ(past, walk(held));
      } else if (size == text.size() && by_walk != nullptr) {
        // Left to the walk: only nesting deeper than 64 levels.
        EXPECT_EQ(text, deeper);
      }
      // (Nesting deeper than 64 levels is left to the walk at once.)
      if (by_walk != nullptr && text != deeper &&
          size < static_cast<std::size_t>(by_walk - text.data())) {
        EXPECT_TRUE(plain.ran_out);
      }
    }
  }
}

}  // namespace
}  // namespace tabrake
