// Skipped values: their own rules, and nesting without limit.
#include "json/value_skipper.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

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
      "\"\xC3\xA9\"]", "0,", "-12.5e7}", "true ", "nul",
      deep, deeper,
      // Refused by the walk, each in its own way.
      "01", "-", "1.", "1.e1", "1e", "1e+", "-x", "tru", "trux", "[1,]",
      "[,1]", R"({"a":1,})", R"({"a" 1})", R"({1:2})", "[1 2]", "[1}",
      R"({"a":1])", R"("\q")", R"("\u12G4")", "\"a\tb\"", "[", "{",
      R"("\)", "x", "",
  };
  for (const std::string_view text : kValues) {
    SCOPED_TRACE(text);
    const char* const by_walk = walk(text);
    for (std::size_t size = 0; size <= text.size(); ++size) {
      SCOPED_TRACE(size);
      const std::string_view held = text.substr(0, size);
      PlainSkipper plain{held.data() + held.size()};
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
