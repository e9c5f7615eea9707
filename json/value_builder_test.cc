// Decoded values: what the value builder makes of numbers, strings and
// objects, and its messages, seen through decode_manifest.
#include "json/value_builder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/decoding_cases.h"

namespace tabrake {
namespace {

using test_util::check_cases;
using test_util::outcome;

TEST(DecodedValues, ObjectsSortNamesAndKeepTheLastDuplicate) {
  check_cases({
      {R"({"require":{"b":1,"a":2,"b":3},"require-dev":{}})",
       R"({"a":u:2,"b":u:3} | {})"},
      // Unsigned bytes: a prefix first, then "\u00e9" (C3 A9) after "z".
      {R"({"require":{"\u00e9":1,"z":2,"ab":3,"a":4,"":5,"a":6},)"
       R"("require-dev":{"x":{"d":1,"c":2}}})",
       R"({"":u:5,"a":u:6,"ab":u:3,"z":u:2,"\xc3\xa9":u:1} | )"
       "{\"x\":{\"c\":u:2,\"d\":u:1}}"},
      {R"({"require":{"a":1,"a":[2],"a":{}},"require-dev":{}})",
       R"({"a":{}} | {})"},
  });
}

// Each value lands in the container open around it, however many
// containers have closed just before it; members sort within their own
// object only.
TEST(DecodedValues, ContainersNestInEachOther) {
  check_cases({
      {R"({"require":{"z":[1,{"y":[true,null],"x":"s"},[],[[]]],)"
       R"("c":{"d":{"e":[{}]}},"b":-2},"require-dev":[[],{},[[{"a":[]}]],3]})",
       R"({"b":i:-2,"c":{"d":{"e":[{}]}},"z":[u:1,{"x":"s","y":[true,null]},)"
       R"([],[[]]]} | [[],{},[[{"a":[]}]],u:3])"},
  });
  // An array that grows many times over keeps its elements in order.
  std::string elements;
  std::string rendered;
  for (int i = 0; i < 1000; ++i) {
    if (i > 0) {
      elements += ',';
      rendered += ',';
    }
    elements += std::to_string(i);
    rendered += "u:";
    rendered += std::to_string(i);
  }
  EXPECT_EQ(outcome(R"({"require":[)" + elements + R"(],"require-dev":[]})"),
            "[" + rendered + "] | []");
}

// Names are ordered by a key of their first 16 bytes before the rest of
// the name is looked at, and members are moved along permutation cycles.
TEST(DecodedValues, ObjectsSortLongNamesAndNamesWithNulBytes) {
  check_cases({
      // Equal first 16 bytes: the bytes after them decide.
      {R"({"require":{"vendor/package-name-b":1,"vendor/package-name-a":2,)"
       R"("vendor/package-name-b":3,"vendor/package-name":4},)"
       R"("require-dev":{}})",
       R"({"vendor/package-name":u:4,"vendor/package-name-a":u:2,)"
       R"("vendor/package-name-b":u:3} | {})"},
      // A name is padded with zero bytes in its key, yet sorts before the
      // same name followed by a real zero byte.
      {R"({"require":{"a\u0000":1,"a":2,"a\u0000\u0000":3,"a\u0000":4},)"
       R"("require-dev":{}})",
       R"({"a":u:2,"a\x00":u:4,"a\x00\x00":u:3} | {})"},
  });
  // 3,000 members over 2,000 names in a scrambled order: each
  // name once, in order, with the value of its last occurrence.
  std::map<std::string, int> expected;
  std::string text = R"({"require":{)";
  for (int i = 0; i < 3000; ++i) {
    const int n = (i * 7919) % 2000;
    const std::string name = "vendor-" + std::to_string(n % 7) +
                             "/package-with-a-long-name-" + std::to_string(n);
    if (i > 0) text += ',';
    text += '"' + name + "\":" + std::to_string(i);
    expected[name] = i;
  }
  text += R"(},"require-dev":{}})";
  std::string rendered = "{";
  for (const auto& [name, value] : expected) {
    if (rendered.size() > 1) rendered += ',';
    rendered += '"' + name + "\":u:" + std::to_string(value);
  }
  EXPECT_EQ(outcome(text), rendered + "} | {}");
}

TEST(DecodedValues, ResolvesStringEscapes) {
  check_cases({
      {R"({"require":{"vendor\/pkg":1},"require-dev":{}})",
       R"({"vendor/pkg":u:1} | {})"},
      {R"({"require":"\ud83d\ude00","require-dev":"\u00e9\u20AC"})",
       R"("\xf0\x9f\x98\x80" | "\xc3\xa9\xe2\x82\xac")"},
      {R"({"require":"\"\\\/\b\f\n\r\t","require-dev":"a\u0000b"})",
       R"("\x22\x5c/\x08\x0c\x0a\x0d\x09" | "a\x00b")"},
      // DEL and UTF-8 bytes are ordinary; long runs cross the bulk scan.
      {"{\"require\":\"\x7F\xC3\xA9" + std::string(40, 'x') +
           "\\n\",\"require-dev\":\"" + std::string(33, 'y') + "\"}",
       R"("\x7f\xc3\xa9)" + std::string(40, 'x') + R"(\x0a" | ")" +
           std::string(33, 'y') + "\""},
  });
}

TEST(DecodedValues, KeepsTheKindOfEachNumber) {
  check_cases({
      {R"([[0,-0,18446744073709551615,18446744073709551616],)"
       R"([-1,-9223372036854775808,-9223372036854775809]])",
       "[u:0,d:-0,u:18446744073709551615,d:18446744073709551616] | "
       "[i:-1,i:-9223372036854775808,d:-9223372036854775808]"},
      {R"([[1.5,1e2,1E+2,0.5e-1,-0.0],[1e-999,-1e-999,0e999]])",
       "[d:1.5,d:100,d:100,d:0.05,d:-0] | [d:0,d:-0,d:0]"},
      // An exponent past 32 bits with nothing to scale, or scaling down,
      // is zero; its remaining digits belong to it.
      {R"([[0e21474836480,1e-21474836480,-1e-2147483648],)"
       R"([0.0e99999999999999999999]])",
       "[d:0,d:0,d:-0] | [d:0]"},
      // A skipped number has no range limit.
      {R"({"x":1e999,"y":-1e21474836480,"require":{},"require-dev":{}})",
       "{} | {}"},
      {R"({"require":1e-999,"require-dev":{}})", "d:0 | {}"},
  });
}

TEST(DecodedValues, HugeNumberLiteralsReadInOnePass) {
  const std::string digits(5000, '7');
  check_cases({
      {"[0." + digits + "," + "0.0000" + digits + "e-5]",
       "d:0.7777777777777778 | d:7.777777777777777e-10"},
      {"[1," + digits + "]", "number out of range at line 1 column 5003"},
      {"[1,-0." + digits + "e-2147483647]", "u:1 | d:-0"},
  });
}

TEST(DecodedValues, ReportsNumberDefects) {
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

TEST(DecodedValues, ReportsStringDefects) {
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

}  // namespace
}  // namespace tabrake
