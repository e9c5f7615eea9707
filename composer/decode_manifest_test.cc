/*
 * Checks decode_manifest through tables of cases. Each case pairs an input text with what
 * check_cases expects back: on success, the two sections rendered and joined by " | "; on failure,
 * the whole message with its line and column. The tables cover both top-level forms, missing and
 * repeated sections, syntax errors, and values of other kinds, including how their numbers and
 * strings are quoted. Two direct calls show that the record outlives the caller's text and that
 * nesting stops at 127 levels, the top-level value included.
 */
#include "composer/decode_manifest.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "json/json_value.h"
#include "tests/decoding_cases.h"

namespace tabrake {
namespace {

using namespace std::string_literals;
using test_util::check_cases;
using test_util::nested_arrays;
using test_util::render_value;

TEST(DecodeManifest, DecodesBothForms) {
  // Space, tab, CR and LF around the top-level value are skipped. Names compare byte for byte once
  // escapes are resolved, so "Require" is just another member and only "require" fills the first
  // section.
  check_cases({
      {R"({"require":{},"require-dev":{}})", "{} | {}"},
      {R"({"require":{},"require-dev":{}})"s + "\n", "{} | {}"},
      {" \t\r\n"
       R"({"require":{},"require-dev":{}})"s +
           "\r\n\t ",
       "{} | {}"},
      // Other members and the order of the members play no part.
      {R"({"name":"x","require-dev":{"b/c":"1"},"require":{"a/b":"2"}})",
       R"({"a/b":"2"} | {"b/c":"1"})"},
      {R"({"require":null,"require-dev":[1,2]})", "null | [u:1,u:2]"},
      {R"([{"a/b":"1"},{}])", R"({"a/b":"1"} | {})"},
      {R"( [ true , "x" ] )", R"(true | "x")"},
      // Escapes are resolved before the name is compared.
      {R"({"requir\u0065":{},"require-dev":{}})", "{} | {}"},
      {R"({"Require":1,"require":2,"require-dev":3})", "u:2 | u:3"},
  });
}

// The record keeps the text it takes over, and copies of the strings with
// escapes: the caller's text may be overwritten and freed before the record
// is read, and the record moved.
// Two thousand members fill more than one block of the record's strings and
// are sorted along the permutation's cycles.
TEST(DecodeManifest, RecordOutlivesItsText) {
  // The text sits on the heap so that after decoding it can be overwritten with '#' and then
  // freed; a view still pointing into it would then show up as a wrong rendering.
  auto text = std::make_unique<std::string>(R"({"require":{)");
  // Keyed by the decoded name, so iterating it gives the byte order in which the rendering is
  // expected to list the members.
  std::map<std::string, std::string> expected;
  // Counts i down from 1999 to 0. Since 7919 shares no factor with 2000, i * 7919 % 2000 visits
  // each of 0 to 1999 once, so names are unique but arrive scrambled: i = 1999 gives 81, and i =
  // 1998 gives 162.
  for (int i = 2000; i-- > 0;) {
    std::string name = "vendor-";
    name.append(std::to_string(i * 7919 % 2000));
    name.append("/a-package-name-past-the-small-buffer");
    std::string version = "^";
    // The version carries the loop index, e.g. "^1999.0" for i = 1999, so each pairing of name and
    // version is checked, not just the names.
    version.append(std::to_string(i)).append(".0");
    // Every third name is escaped, and decoded on the slow path.
    const bool escaped = i % 3 == 0;
    text->append("\"").append(name).append(escaped ? "\\u002Fx" : "");
    text->append("\":\"").append(version).append("\",");
    expected[escaped ? name + "/x" : name] = version;
  }
  *text += R"("":[""]},"require-dev":{"k":"v"}})";
  // The empty name sorts before every other name, so it opens the expected rendering ahead of the
  // map's members.
  std::string require = R"({"":[""])";
  for (const auto& [name, version] : expected) {
    require.append(",\"").append(name).append("\":\"");
    require.append(version).append("\"");
  }
  require += '}';

  // decode_manifest takes its text by value, so *text is copied into this call.
  Result<ComposerModules> record = decode_manifest(*text);
  ASSERT_TRUE(record) << record.error().message;
  // Overwriting before freeing makes a stale view read '#' even where the freed memory is not
  // reused.
  text->assign(text->size(), '#');
  text.reset();
  ComposerModules moved = std::move(*record);
  EXPECT_EQ(render_value(moved.require), require);
  EXPECT_EQ(render_value(moved.require_dev), R"({"k":"v"})");
}

// A missing section renders as null. The trailing-character cases show that the column is the
// 1-based byte of the offending character: in {"require":{}} x the object ends at byte 14 and the
// x is byte 16.
TEST(DecodeManifest, HoldsAMissingSectionAsNull) {
  check_cases({
      {"{}", "null | null"},
      {R"({"require":{}})", "{} | null"},
      {R"({"require":{}}  )", "{} | null"},
      {R"({"require-dev":{"a/b":1}})", "null | {\"a/b\":u:1}"},
      {R"({"Require":{},"require-dev":{"a/b":1}})", "null | {\"a/b\":u:1}"},
      // What follows the object is checked as for any manifest.
      {R"({"require":{}} x)", "trailing characters at line 1 column 16"},
      {"{} ,", "trailing characters at line 1 column 4"},
  });
}

TEST(DecodeManifest, ReportsRecordMessagesAfterTheClosingBracket) {
  check_cases({
      {R"({"require":{}, "require":{}})",
       "duplicate field `require` at line 1 column 24"},
      {R"({"require":{},"require" :{}})",
       "duplicate field `require` at line 1 column 24"},
      {R"({"require":{},"require"})",
       "duplicate field `require` at line 1 column 24"},
      //               the name ends here, and so does the message ^
      {R"({"require-dev":1,"require":{},"require-dev" x)",
       "duplicate field `require-dev` at line 1 column 44"},
      // Bad bytes after the repeated name are never read.
      {R"({"require":1,"require")",
       "duplicate field `require` at line 1 column 22"},
      {"{\"require\":{},\n \"require-dev\":{},\n \"require\":{}}",
       "duplicate field `require` at line 3 column 10"},
      {"[]",
       "invalid length 0, expected struct ComposerModules with 2 "
       "elements at line 1 column 2"},
      {"[ \n ]",
       "invalid length 0, expected struct ComposerModules with 2 "
       "elements at line 2 column 2"},
      {"[{}]",
       "invalid length 1, expected struct ComposerModules with 2 "
       "elements at line 1 column 4"},
      {"[{} ] x",
       "invalid length 1, expected struct ComposerModules with 2 "
       "elements at line 1 column 5"},
  });
}

TEST(DecodeManifest, ReportsSyntaxErrorsWithTheirPositions) {
  check_cases({
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\n\n", "EOF while parsing a value at line 3 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"\xEF\xBB\xBF"
       R"({"require":{},"require-dev":{}})",
       "expected value at line 1 column 1"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"require")", "EOF while parsing an object at line 1 column 10"},
      {R"({"require":)", "EOF while parsing a value at line 1 column 11"},
      {R"({"require":{})", "EOF while parsing an object at line 1 column 13"},
      {R"({"require":{},)", "EOF while parsing a value at line 1 column 14"},
      {R"({"require"})", "expected `:` at line 1 column 11"},
      {R"({"require":})", "expected value at line 1 column 12"},
      {R"({"require":{} "require-dev":{}})",
       "expected `,` or `}` at line 1 column 15"},
      {"{,}", "key must be a string at line 1 column 2"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {R"({"require":{},"require-dev":{},})",
       "trailing comma at line 1 column 32"},
      {R"({"require":{},"require-dev":{}} x)",
       "trailing characters at line 1 column 33"},
      {R"({"require":{},"require-dev":{}},)",
       "trailing characters at line 1 column 32"},
      {R"({"require":{},"require-dev":{}}{})",
       "trailing characters at line 1 column 32"},
      // A carriage return is an ordinary byte of the line.
      {"{\r\"require\":{},\r\"require-dev\":{}\r}\rx",
       "trailing characters at line 1 column 36"},
      // Columns count bytes: é is two.
      {R"({"require":{"é":1 "b":2}})",
       "expected `,` or `}` at line 1 column 20"},
      {"{\n  \"require\": {\n    \"a/b\": \"1.0\"\n  },\n"
       "  \"require-dev\": {\n    \"c/d\": \"2.0\",\n  }\n}",
       "trailing comma at line 7 column 3"},
      {R"({"require":[1,],"require-dev":{}})",
       "trailing comma at line 1 column 15"},
      {R"({"require":{"a":1,},"require-dev":{}})",
       "trailing comma at line 1 column 19"},
      {R"({"require":[1 2],"require-dev":{}})",
       "expected `,` or `]` at line 1 column 15"},
      {R"({"require":[,1],"require-dev":{}})",
       "expected value at line 1 column 13"},
      {R"({"require":{"a" 1},"require-dev":{}})",
       "expected `:` at line 1 column 17"},
      {R"({"require":{"a":1)",
       "EOF while parsing an object at line 1 column 17"},
      {R"({"require":{"a":1,)",
       "EOF while parsing a value at line 1 column 18"},
      {R"({"require":[1)", "EOF while parsing a list at line 1 column 13"},
      {R"({"require":[1,)", "EOF while parsing a value at line 1 column 14"},
      // Array form.
      {"[{},{},{}]", "trailing characters at line 1 column 8"},
      {"[{},{},]", "trailing comma at line 1 column 8"},
      {"[{},{}, ", "trailing characters at line 1 column 8"},
      {"[{},{}", "EOF while parsing a list at line 1 column 6"},
      {"[{},{}x", "trailing characters at line 1 column 7"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[{}", "EOF while parsing a list at line 1 column 3"},
      {"[{},", "EOF while parsing a value at line 1 column 4"},
      {"[{},]", "trailing comma at line 1 column 5"},
      {"[,{}]", "expected value at line 1 column 2"},
      {"[{} {}]", "expected `,` or `]` at line 1 column 5"},
      {"[{},{}] x", "trailing characters at line 1 column 9"},
      // Literals.
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulL", "expected ident at line 1 column 4"},
      {"x", "expected value at line 1 column 1"},
      {R"({"x":tru})", "expected ident at line 1 column 9"},
      {R"({"require":fals)", "EOF while parsing a value at line 1 column 15"},
  });
}

// A value of another kind is reported once read, at its last byte: "  null  " gives column 6, and
// "5x" gives column 1 before the x is looked at. Integers stay exact from the 64-bit signed
// minimum up to the unsigned maximum. One past either, and any fraction, exponent or -0, becomes a
// double shown in its shortest round-trip digits, so 9007199254740993.0 shows as 9007199254740992.
TEST(DecodeManifest, ReportsTopLevelValuesOfOtherKinds) {
  const std::string expected = ", expected struct ComposerModules";
  check_cases({
      {"null", "invalid type: null" + expected + " at line 1 column 4"},
      {"  null  ", "invalid type: null" + expected + " at line 1 column 6"},
      {"true",
       "invalid type: boolean `true`" + expected + " at line 1 column 4"},
      {"false x",
       "invalid type: boolean `false`" + expected + " at line 1 column 5"},
      {"42", "invalid type: integer `42`" + expected + " at line 1 column 2"},
      {"-1", "invalid type: integer `-1`" + expected + " at line 1 column 2"},
      {"5x", "invalid type: integer `5`" + expected + " at line 1 column 1"},
      {"18446744073709551615", "invalid type: integer `18446744073709551615`" +
                                   expected + " at line 1 column 20"},
      {"18446744073709551616",
       "invalid type: floating point `18446744073709552000`" + expected +
           " at line 1 column 20"},
      {"-9223372036854775808", "invalid type: integer `-9223372036854775808`" +
                                   expected + " at line 1 column 20"},
      {"-9223372036854775809",
       "invalid type: floating point `-9223372036854776000`" + expected +
           " at line 1 column 20"},
      {"1.5",
       "invalid type: floating point `1.5`" + expected + " at line 1 column 3"},
      {"1e2",
       "invalid type: floating point `100`" + expected + " at line 1 column 3"},
      {"5e-4", "invalid type: floating point `0.0005`" + expected +
                   " at line 1 column 4"},
      {"-0",
       "invalid type: floating point `-0`" + expected + " at line 1 column 2"},
      {"1e23", "invalid type: floating point `100000000000000000000000`" +
                   expected + " at line 1 column 4"},
      {"9007199254740993.0", "invalid type: floating point `9007199254740992`" +
                                 expected + " at line 1 column 18"},
      {"1e308", "invalid type: floating point `1" + std::string(308, '0') +
                    "`" + expected + " at line 1 column 5"},
      {"-5e-324", "invalid type: floating point `-0." + std::string(323, '0') +
                      "5`" + expected + " at line 1 column 7"},
      {R"("abc")",
       R"(invalid type: string "abc")" + expected + " at line 1 column 5"},
  });
}

TEST(DecodeManifest, QuotesStringsInOneLine) {
  const std::string expected = ", expected struct ComposerModules";
  check_cases({
      // The six short escapes.
      {R"("q\"b\\n\nr\rt\tz\u0000'")",
       R"(invalid type: string "q\"b\\n\nr\rt\tz\0'")" + expected +
           " at line 1 column 25"},
      // Other controls, combining marks, no-break space, byte-order mark,
      // private use, unassigned, separators and spaces other than U+0020.
      {R"("\u0001\u001f\u007f\u0085e\u0301\u00a0\ufeff\ue000\u0378\u2028)"
       R"(\u3000\udbff\udfff")",
       R"(invalid type: string "\u{1}\u{1f}\u{7f}\u{85}e\u{301}\u{a0})"
       R"(\u{feff}\u{e000}\u{378}\u{2028}\u{3000}\u{10ffff}")" +
           expected + " at line 1 column 81"},
      // Printable characters stand for themselves, however they were written.
      {"\"\\u00e9\xC3\xA9 \\ud83d\\ude00\xE4\xB8\xAD\"",
       "invalid type: string \"\xC3\xA9\xC3\xA9 "
       "\xF0\x9F\x98\x80\xE4\xB8\xAD\"" +
           expected + " at line 1 column 26"},
  });
}

// Returns `depth` objects, each the value of the member "a" of the last.
std::string nested_objects(std::size_t depth) {
  // For depth 2 this builds {"a":{"a":1}}: five bytes open each level, and one "}" closes it.
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
  text += "1";
  return text + std::string(depth, '}');
}

// The limit is 127 open levels, the top-level value included. A 128th opening bracket is rejected
// at its own byte, which is why both nested_arrays(128) alone and "[" plus 127 arrays fail at
// column 128.
TEST(DecodeManifest, NestingBudgetCountsTheTopLevel) {
  // 126 arrays in "require" make 127 levels with the top-level object.
  Result<ComposerModules> record = decode_manifest(
      R"({"require":)" + nested_arrays(126, "1") + R"(,"require-dev":{}})");
  ASSERT_TRUE(record) << record.error().message;
  // Walks down the 126 one-element arrays to check that the deepest level was kept whole, down to
  // the number 1.
  const JsonValue* value = &record->require;
  for (int depth = 0; depth < 126; ++depth) {
    const auto* array = std::get_if<JsonArray>(&value->value);
    ASSERT_NE(array, nullptr) << depth;
    ASSERT_EQ(array->size(), 1u);
    value = &array->front();
  }
  EXPECT_EQ(render_value(*value), "u:1");

  check_cases({
      // The innermost "[" is byte 11 + 127.
      {R"({"require":)" + nested_arrays(127) + R"(,"require-dev":{}})",
       "recursion limit exceeded at line 1 column 138"},
      // 127 objects: the innermost "{" is byte 11 + 126 * 5 + 1.
      {R"({"require":)" + nested_objects(127),
       "recursion limit exceeded at line 1 column 642"},
      {"[" + nested_arrays(127) + ",{}]",
       "recursion limit exceeded at line 1 column 128"},
      {"[" + nested_arrays(126) + ",{}]", "[" + nested_arrays(125) + "] | {}"},
      {nested_arrays(128), "recursion limit exceeded at line 1 column 128"},
  });
}

}  // namespace
}  // namespace tabrake
