/*
 * Tests decode_manifest, which reads a manifest text into a record with two sections, require and
 * require_dev, taken either from the members "require" and "require-dev" of a top-level object or
 * from the two elements of a top-level array. Each case decodes a text, moves the result, and
 * compares one string against the expected outcome: the error message with its line and column on
 * failure, or both sections rendered by render and joined as "require | require_dev". The cases
 * cover member selection, sorting and deduplication of object members, string escapes, number
 * kinds and ranges, error positions, the nesting budget, and the looser rules for skipped members.
 */
#include "manifest/decode_manifest.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "manifest/json_value.h"

namespace tabrake {
namespace {

using namespace std::string_literals;

// Writes a value compactly, with the kind of each number marked: 42u for an
// unsigned integer, -1i for a signed one, 1.5d for a double.
std::string render(const JsonValue& value) {
  // std::visit picks the lambda instantiation for the alternative held in value.value; the last
  // else branch reads v.members, so whatever alternative reaches it must be an object with a
  // members list.
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        // With if constexpr only the branch matching T is compiled for each alternative, so the
        // array and object branches can use members that the scalar alternatives lack.
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          return "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          // The suffix keeps the kinds apart in expected texts: 42 held as unsigned renders as
          // "42u", -1 held as signed as "-1i", and 1.5 held as a double as "1.5d".
          return std::to_string(v) + "u";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return std::to_string(v) + "i";
        } else if constexpr (std::is_same_v<T, double>) {
          // std::to_chars with no format writes the shortest text that reads back as the same
          // double, so 100.0 becomes "100", 0.05 becomes "0.05" and negative zero "-0"; no such
          // form needs more than 32 bytes.
          char buffer[32];
          return std::string(buffer,
                             std::to_chars(buffer, buffer + 32, v).ptr) +
                 "d";
        } else if constexpr (std::is_same_v<T, std::string_view>) {
          // The string is copied raw with no escaping, so an expected text containing a NUL or
          // control byte must hold that same byte, as with "a\0b" built as a std::string literal.
          return '"' + std::string(v) + '"';
        } else if constexpr (std::is_same_v<T, JsonArray>) {
          std::string out = "[";
          for (const JsonValue& element : v) {
            // A size above 1 means something follows the opening bracket, so commas go only
            // between elements, never before the first.
            if (out.size() > 1) out += ',';
            out += render(element);
          }
          return out + "]";
        } else {
          std::string out = "{";
          // Members are written in the order the record stores them; the tests rely on that order
          // being sorted by name with one member per name.
          for (const JsonMember& member : v.members) {
            if (out.size() > 1) out += ',';
            out +=
                '"' + std::string(member.name) + "\":" + render(member.value);
          }
          return out + "}";
        }
      },
      value.value);
}

// Reads error() only when the result holds no record and dereferences it only when it does, so
// each branch touches just the side that exists.
std::string outcome_of(const Result<ComposerModules>& record) {
  if (!record) return record.error().message;
  return render(record->require) + " | " + render(record->require_dev);
}

// Returns the message of a failed decoding, or the two sections rendered
// as "require | require_dev", read from a record that has been moved: a
// short text sits inside its string object, which moves.
std::string outcome(std::string_view text) {
  // Builds a fresh std::string from the view so each case decodes text the test does not keep.
  Result<ComposerModules> decoded = decode_manifest(std::string(text));
  Result<ComposerModules> moved = std::move(decoded);
  return outcome_of(moved);
}

// One case of a table: the input text and the expected outcome, either an error message or the two
// rendered sections.
struct Case {
  std::string text;
  std::string outcome;
};

void check_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Attaches the quoted input to any failure inside this iteration, so a failing entry in a long
    // table can be identified.
    SCOPED_TRACE(testing::PrintToString(c.text));
    // EXPECT_EQ rather than ASSERT_EQ, so every case in a table still runs after one fails.
    EXPECT_EQ(outcome(c.text), c.outcome);
  }
}

// Object form selects members by exact, case-sensitive name after escapes are resolved; array form
// takes the first element as require and the second as require_dev. Space, tab, CR and LF around
// the value are skipped, and a section may be any value, such as null or an array.
TEST(DecodeManifest, DecodesBothForms) {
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
      {R"({"require":null,"require-dev":[1,2]})", "null | [1u,2u]"},
      {R"([{"a/b":"1"},{}])", R"({"a/b":"1"} | {})"},
      {R"( [ true , "x" ] )", R"(true | "x")"},
      // Escapes are resolved before the name is compared.
      {R"({"requir\u0065":{},"require-dev":{}})", "{} | {}"},
      {R"({"Require":1,"require":2,"require-dev":3})", "2u | 3u"},
  });
}

// Within decoded objects, members come out sorted by the unsigned bytes of their names and a
// repeated name keeps only its last value, whatever its kind: {"b":1,"a":2,"b":3} becomes
// {"a":2,"b":3}, and a name repeated with values 1, [2] and {} keeps {}.
TEST(DecodeManifest, ObjectsSortNamesAndKeepTheLastDuplicate) {
  check_cases({
      {R"({"require":{"b":1,"a":2,"b":3},"require-dev":{}})",
       R"({"a":2u,"b":3u} | {})"},
      // Unsigned bytes: a prefix first, then "\u00e9" (C3 A9) after "z".
      {R"({"require":{"\u00e9":1,"z":2,"ab":3,"a":4,"":5,"a":6},)"
       R"("require-dev":{"x":{"d":1,"c":2}}})",
       "{\"\":5u,\"a\":6u,\"ab\":3u,\"z\":2u,\"\xC3\xA9\":1u} | "
       "{\"x\":{\"c\":2u,\"d\":1u}}"},
      {R"({"require":{"a":1,"a":[2],"a":{}},"require-dev":{}})",
       R"({"a":{}} | {})"},
  });
}

// Names are ordered by a key of their first 16 bytes before the rest of
// the name is looked at, and members are moved along permutation cycles.
TEST(DecodeManifest, ObjectsSortLongNamesAndNamesWithNulBytes) {
  // Names such as "vendor/package-name-b" share their first 16 bytes, so each case here is decided
  // by the bytes past the key or by a real zero byte inside the name.
  check_cases({
      // Equal first 16 bytes: the bytes after them decide.
      {R"({"require":{"vendor/package-name-b":1,"vendor/package-name-a":2,)"
       R"("vendor/package-name-b":3,"vendor/package-name":4},)"
       R"("require-dev":{}})",
       R"({"vendor/package-name":4u,"vendor/package-name-a":2u,)"
       R"("vendor/package-name-b":3u} | {})"},
      // A name is padded with zero bytes in its key, yet sorts before the
      // same name followed by a real zero byte.
      {R"({"require":{"a\u0000":1,"a":2,"a\u0000\u0000":3,"a\u0000":4},)"
       R"("require-dev":{}})",
       "{\"a\":2u,\"a\0\":4u,\"a\0\0\":3u} | {}"s},
  });
  // 3,000 members over 2,000 names in a scrambled order: each
  // name once, in order, with the value of its last occurrence.
  std::map<std::string, int> expected;
  // Because 7919 and 2000 share no factor, n visits each of 0 to 1999 once for i below 2000; i
  // from 2000 to 2999 repeats the n of i - 2000. For example, i = 1 and i = 2001 both give n =
  // 1919, so that name expects 2001.
  std::string text = R"({"require":{)";
  for (int i = 0; i < 3000; ++i) {
    const int n = (i * 7919) % 2000;
    // Spreading names over seven vendor prefixes with a common long tail makes many names share
    // the 16-byte prefix, for example "vendor-3/package".
    const std::string name = "vendor-" + std::to_string(n % 7) +
                             "/package-with-a-long-name-" + std::to_string(n);
    if (i > 0) text += ',';
    text += '"' + name + "\":" + std::to_string(i);
    // std::map keeps one entry per name, overwritten by each later occurrence, and iterates in
    // byte order, giving both the expected order and the last values.
    expected[name] = i;
  }
  text += R"(},"require-dev":{}})";
  std::string rendered = "{";
  for (const auto& [name, value] : expected) {
    if (rendered.size() > 1) rendered += ',';
    // Every value is a non-negative integer, so each is expected back as unsigned with a "u"
    // suffix.
    rendered += '"' + name + "\":" + std::to_string(value) + "u";
  }
  EXPECT_EQ(outcome(text), rendered + "} | {}");
}

// The record keeps the text it takes over, and copies of the strings with
// escapes: the caller's text may be overwritten and freed before the record
// is read, and the record moved.
// Two thousand members fill more than one block of the record's strings and
// are sorted along the permutation's cycles.
TEST(DecodeManifest, RecordOutlivesItsText) {
  // Holding the text behind a unique_ptr lets the test overwrite and free it after decoding but
  // before the record is read.
  auto text = std::make_unique<std::string>(R"({"require":{)");
  std::map<std::string, std::string> expected;
  // i counts down from 1999 to 0, and i * 7919 % 2000 gives each number once, so all 2000 names
  // are distinct before any "/x" suffix is added.
  for (int i = 2000; i-- > 0;) {
    std::string name = "vendor-";
    name.append(std::to_string(i * 7919 % 2000));
    name.append("/a-package-name-past-the-small-buffer");
    std::string version = "^";
    version.append(std::to_string(i)).append(".0");
    // Every third name is escaped, and decoded on the slow path.
    const bool escaped = i % 3 == 0;
    text->append("\"").append(name).append(escaped ? "\\u002Fx" : "");
    text->append("\":\"").append(version).append("\",");
    expected[escaped ? name + "/x" : name] = version;
  }
  *text += R"("":[""]},"require-dev":{"k":"v"}})";
  std::string require = R"({"":[""])";
  for (const auto& [name, version] : expected) {
    require.append(",\"").append(name).append("\":\"");
    require.append(version).append("\"");
  }
  require += '}';

  Result<ComposerModules> record = decode_manifest(*text);
  ASSERT_TRUE(record) << record.error().message;
  // Overwriting every byte with '#' before freeing means a section still pointing into the
  // caller's text would render as '#' runs rather than matching by chance.
  text->assign(text->size(), '#');
  text.reset();
  // Moving the record out of the Result moves its owned strings too; rendering afterwards checks
  // that the sections follow the moved storage.
  ComposerModules moved = std::move(*record);
  EXPECT_EQ(render(moved.require), require);
  EXPECT_EQ(render(moved.require_dev), R"({"k":"v"})");
}

TEST(DecodeManifest, ResolvesStringEscapes) {
  check_cases({
      {R"({"require":{"vendor\/pkg":1},"require-dev":{}})",
       R"({"vendor/pkg":1u} | {})"},
      {R"({"require":"\ud83d\ude00","require-dev":"\u00e9\u20AC"})",
       "\"\xF0\x9F\x98\x80\" | \"\xC3\xA9\xE2\x82\xAC\""},
      {R"({"require":"\"\\\/\b\f\n\r\t","require-dev":"a\u0000b"})",
       "\"\"\\/\b\f\n\r\t\" | \"a\0b\""s},
      // DEL and UTF-8 bytes are ordinary; long runs cross the bulk scan.
      {"{\"require\":\"\x7F\xC3\xA9" + std::string(40, 'x') +
           "\\n\",\"require-dev\":\"" + std::string(33, 'y') + "\"}",
       "\"\x7F\xC3\xA9" + std::string(40, 'x') + "\n\" | \"" +
           std::string(33, 'y') + "\""},
  });
}

// An integer literal with no fraction or exponent is unsigned if it fits 64 unsigned bits, signed
// if negative and it fits 64 signed bits, and a double otherwise. So -0 is a double, and
// -9223372036854775809 becomes the nearest double, rendered -9223372036854775808d. An exponent far
// below range gives zero with its sign, not an error.
TEST(DecodeManifest, KeepsTheKindOfEachNumber) {
  check_cases({
      {R"([[0,-0,18446744073709551615,18446744073709551616],)"
       R"([-1,-9223372036854775808,-9223372036854775809]])",
       "[0u,-0d,18446744073709551615u,18446744073709551616d] | "
       "[-1i,-9223372036854775808i,-9223372036854775808d]"},
      {R"([[1.5,1e2,1E+2,0.5e-1,-0.0],[1e-999,-1e-999,0e999]])",
       "[1.5d,100d,100d,0.05d,-0d] | [0d,-0d,0d]"},
      // An exponent past 32 bits with nothing to scale, or scaling down,
      // is zero; its remaining digits belong to it.
      {R"([[0e21474836480,1e-21474836480,-1e-2147483648],)"
       R"([0.0e99999999999999999999]])",
       "[0d,0d,-0d] | [0d]"},
      // A skipped number has no range limit.
      {R"({"x":1e999,"y":-1e21474836480,"require":{},"require-dev":{}})",
       "{} | {}"},
      {R"({"require":1e-999,"require-dev":{}})", "0d | {}"},
  });
}

// Each case is one literal of 5000 digits. "[1," is 3 bytes, so the out-of-range integer is
// reported at its last digit, column 3 + 5000 = 5003, and a fraction scaled by a huge negative
// exponent becomes -0.
TEST(DecodeManifest, HugeNumberLiteralsReadInOnePass) {
  const std::string digits(5000, '7');
  check_cases({
      {"[0." + digits + "," + "0.0000" + digits + "e-5]",
       "0.7777777777777778d | 7.777777777777777e-10d"},
      {"[1," + digits + "]", "number out of range at line 1 column 5003"},
      {"[1,-0." + digits + "e-2147483647]", "1u | -0d"},
  });
}

// A missing member leaves its section null, while whitespace and other bytes after the object are
// judged exactly as in the two-member form: in {"require":{}} x the x is byte 16.
TEST(DecodeManifest, HoldsAMissingSectionAsNull) {
  check_cases({
      {"{}", "null | null"},
      {R"({"require":{}})", "{} | null"},
      {R"({"require":{}}  )", "{} | null"},
      {R"({"require-dev":{"a/b":1}})", "null | {\"a/b\":1u}"},
      {R"({"Require":{},"require-dev":{"a/b":1}})", "null | {\"a/b\":1u}"},
      // What follows the object is checked as for any manifest.
      {R"({"require":{}} x)", "trailing characters at line 1 column 16"},
      {"{} ,", "trailing characters at line 1 column 4"},
  });
}

// A repeated section name is reported at the closing quote of the repeat, before its colon or
// value is read: in {"require":{}, "require":{}} the prefix up to the space is 15 bytes, so the
// repeat's closing quote is byte 24. A top-level array with fewer than two elements is reported at
// its closing bracket, e.g. column 4 in "[{}]".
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

// A top-level value of another kind is reported at its last byte, naming its kind and value;
// doubles are written in full decimal without an exponent, so 1e23 is 1 followed by 23 zeros and
// 18446744073709551616 is the nearest double, 18446744073709552000. In "5x" this error at column 1
// comes before the trailing x is looked at.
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

// A zero followed by a digit is invalid at that digit. The end of the text right after "-", ".",
// "e" or "e+" is an EOF error, while another byte there is an invalid number. An exponent that
// takes a nonzero value past the double range is out of range; reading stops at the digit pushing
// it past 32 bits, so "1e2147483648" fails at byte 12.
TEST(DecodeManifest, ReportsNumberDefects) {
  check_cases({
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"-01", "invalid number at line 1 column 3"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1ex", "invalid number at line 1 column 3"},
      {"1e-x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"1e2147483647", "number out of range at line 1 column 12"},
      // Reading stops at the digit that carries the exponent past 32 bits.
      {"1e21474836480", "number out of range at line 1 column 12"},
      {"0.001e214748364790", "number out of range at line 1 column 17"},
      {"0e21474836480",
       "invalid type: floating point `0`, expected struct "
       "ComposerModules at line 1 column 13"},
      {"-1e-21474836480",
       "invalid type: floating point `-0`, expected "
       "struct ComposerModules at line 1 column 15"},
      {R"({"require":123456789012345678901.,"require-dev":{}})",
       "invalid number at line 1 column 34"},
      {R"({"require":1e999,"require-dev":{}})",
       "number out of range at line 1 column 16"},
      {R"({"require":[1e21474836480],"require-dev":{}})",
       "number out of range at line 1 column 24"},
  });
}

TEST(DecodeManifest, ReportsStringDefects) {
  const std::string control =
      "control character (\\u0000-\\u001F) found while parsing a string";
  check_cases({
      {R"({"require":{"\ud800":1},"require-dev":{}})",
       "unexpected end of hex escape at line 1 column 20"},
      {R"({"require":{"\udc00":1},"require-dev":{}})",
       "lone leading surrogate in hex escape at line 1 column 19"},
      {R"({"require":{"\ud800\n":1},"require-dev":{}})",
       "unexpected end of hex escape at line 1 column 21"},
      {R"({"require":{"\ud800\u0041":1},"require-dev":{}})",
       "lone leading surrogate in hex escape at line 1 column 25"},
      {R"({"require":{"\ud800)",
       "EOF while parsing a string at line 1 column 19"},
      {R"({"require":{"\ud800\)",
       "EOF while parsing a string at line 1 column 20"},
      {R"({"require":{"\ud800\udc0)",
       "EOF while parsing a string at line 1 column 24"},
      {R"({"require":{"a\x":1},"require-dev":{}})",
       "invalid escape at line 1 column 16"},
      {R"({"require":{"a\u12G4":1},"require-dev":{}})",
       "invalid escape at line 1 column 19"},
      {R"({"require":"\u12"})", "invalid escape at line 1 column 17"},
      {R"({"require":{"a\u12)",
       "EOF while parsing a string at line 1 column 18"},
      {R"({"require":{"a\)", "EOF while parsing a string at line 1 column 15"},
      {R"({"require":{"abc)", "EOF while parsing a string at line 1 column 16"},
      // A raw control byte is counted: a line feed starts the next line.
      {"{\"require\":{\"a\tb\":1},\"require-dev\":{}}",
       control + " at line 1 column 15"},
      {"{\"require\":{\"a\nb\":1},\"require-dev\":{}}",
       control + " at line 2 column 0"},
      {"{\"require\":\"" + std::string(37, 'a') + "\x1F\"}",
       control + " at line 1 column 50"},
      {"\"\x01\"", control + " at line 1 column 2"},
  });
}

// Members other than the two sections are only checked for syntax: surrogates are not paired,
// repeated names pass, a trailing comma is reported as "expected value" or "key must be a string",
// a number cut short by the end is an invalid number, and a raw control byte is reported one byte
// earlier without being counted.
TEST(DecodeManifest, SkippedValuesHaveTheirOwnRules) {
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

// Returns `depth` opening brackets, `inner`, and `depth` closing ones.
std::string nested_arrays(std::size_t depth, std::string_view inner = "") {
  // For example nested_arrays(2, "1") returns "[[1]]".
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

// Returns `depth` objects, each the value of the member "a" of the last.
std::string nested_objects(std::size_t depth) {
  // For example nested_objects(2) returns {"a":{"a":1}}.
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
  text += "1";
  return text + std::string(depth, '}');
}

// Decoding allows 127 levels counting the top-level value, so the 128th opening bracket is the one
// reported.
TEST(DecodeManifest, NestingBudgetCountsTheTopLevel) {
  // 126 arrays in "require" make 127 levels with the top-level object.
  Result<ComposerModules> record = decode_manifest(
      R"({"require":)" + nested_arrays(126, "1") + R"(,"require-dev":{}})");
  ASSERT_TRUE(record) << record.error().message;
  // Walks the 126 arrays, each checked to hold exactly one element, down to the scalar at the
  // bottom.
  const JsonValue* value = &record->require;
  for (int depth = 0; depth < 126; ++depth) {
    const auto* array = std::get_if<JsonArray>(&value->value);
    ASSERT_NE(array, nullptr) << depth;
    ASSERT_EQ(array->size(), 1u);
    value = &array->front();
  }
  EXPECT_EQ(render(*value), "1u");

  // The prefix {"require": is 11 bytes, so 127 brackets put the last, the 128th level, at byte
  // 138; likewise "[" plus 127 brackets reaches the 128th level at byte 128.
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

TEST(DecodeManifest, SkippedValuesNestWithoutLimit) {
  // One million levels inside a skipped member decode without meeting the budget, whether all
  // arrays or mixed with objects.
  constexpr std::size_t kDepth = 1000000;
  std::string deep_arrays = nested_arrays(kDepth, "1");
  std::string deep_mixed;
  for (std::size_t i = 0; i < kDepth; ++i)
    deep_mixed += i % 3 ? "[" : R"({"k":)";
  deep_mixed += "null";
  for (std::size_t i = kDepth; i-- > 0;) deep_mixed += i % 3 ? "]" : "}";
  const std::string rest = R"(,"require":{"a":1},"require-dev":[]})";
  EXPECT_EQ(outcome(R"({"x":)" + deep_arrays + rest), R"({"a":1u} | [])");
  EXPECT_EQ(outcome(R"({"x":)" + deep_mixed + rest), R"({"a":1u} | [])");
  // Cut short, the deep value still fails cleanly.
  EXPECT_EQ(outcome(R"({"x":)" + std::string(kDepth, '[')),
            "EOF while parsing a list at line 1 column " +
                std::to_string(5 + kDepth));
  // The same depth where values are decoded meets the budget at once.
  EXPECT_EQ(outcome(R"({"require":)" + deep_arrays + rest),
            "recursion limit exceeded at line 1 column 138");
}

}  // namespace
}  // namespace tabrake
