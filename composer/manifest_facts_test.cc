#include "composer/manifest_facts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tabrake {
namespace {

// The facts as one text: "requirements | name | scripts | vendor-dir",
// lists joined by spaces and "-" for nothing; or "Error: " and the message.
std::string shown(const Result<ManifestFacts>& facts) {
  if (!facts) return "Error: " + facts.error().message;
  const auto list = [](const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
      if (!out.empty()) out += ' ';
      out += name;
    }
    return out;
  };
  return list(facts->requirements) + " | " + facts->name.value_or("-") + " | " +
         list(facts->scripts) + " | " + facts->vendor_dir.value_or("-");
}

struct Case {
  std::string_view text, facts;
};

TEST(ManifestFacts, FromTheTopLevelObject) {
  // clang-format off
  constexpr Case kCases[] = {
      {R"({"name": "acme/app", "require": {"z/z": "1", "a/a": "1"},
           "require-dev": {"d/d": "1"}, "scripts": {"test": "phpunit",
           "lint": ["a", "b"]}, "config": {"vendor-dir": "lib/vendor"}})",
       "a/a z/z d/d | acme/app | test lint | lib/vendor"},
      {"{}", " | - |  | -"},
      {R"([{"a/b": "1"}, {"c/d": "1"}])", "a/b c/d | - |  | -"},
      // The last of a repeated member counts; a script keeps its first place.
      {R"({"name": "a/a", "name": "b/b", "scripts": {"x": 1, "y": 2, "x": 3},
           "config": {"vendor-dir": "v1", "vendor-dir": "v2"}})",
       " | b/b | x y | v2"},
      {R"({"scripts": {"x": 1}, "scripts": {"y": 1}, "config": {
           "vendor-dir": "v"}, "config": {}})",
       " | - | y | -"},
      {R"({"config": {"vendor-dir": "v", "vendor-dir": null}})",
       " | - |  | -"},
      // Values of other kinds give nothing.
      {R"({"name": 5, "scripts": ["a"], "config": {"vendor-dir": ["v"]}})",
       " | - |  | -"},
      {R"({"name": null, "scripts": "a", "config": "v", "require": []})",
       " | - |  | -"},
      // Only the top level's members count.
      {R"({"extra": {"name": "n/n", "scripts": {"s": 1}, "config": {
           "vendor-dir": "v"}}, "require": {"name": "1"}})",
       "name | - |  | -"},
      // Escapes are resolved, in member names too; an escaped surrogate
      // without its other half, which a skipped value may hold, is dropped.
      {R"({"n\u0061me": "a\/b\u00e9\ud83d\ude00", "scripts": {"t\n\"": 1}})",
       " | a/b\xC3\xA9\xF0\x9F\x98\x80 | t\n\" | -"},
      {R"({"name": "a\ud800b\udc00c\ud800", "scripts": {"\ud83dx": 1}})",
       " | abc | x | -"},
      {R"({"config": {"vendor-dir": "\\\b\f\r\t"}})", " | - |  | \\\b\f\r\t"},
      {" { \"name\" :\n \"n\" , \"config\"\t:{ \"vendor-dir\" : \"v\" } } ",
       " | n |  | v"},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shown(read_manifest_facts(std::string(c.text))), c.facts);
  }
}

// Composer's own config.json may refuse the manifests of parent folders;
// only a false value does.
TEST(ManifestFacts, UseParentDir) {
  struct Refusal {
    std::string_view text;
    bool refused;
  };
  constexpr Refusal kCases[] = {
      {R"({"config": {"use-parent-dir": false}})", true},
      {R"({"config": {"use-parent-dir": true}})", false},
      {R"({"config": {"use-parent-dir": "prompt"}})", false},
      {R"({"config": {"use-parent-dir": "false"}})", false},
      {R"({"config": {"use-parent-dir": 0}})", false},
      {R"({"config": {"use-parent-dir": false, "use-parent-dir": true}})",
       false},
      {R"({"config": {"use-parent-dir": true, "use-parent-dir": false}})",
       true},
      {R"({"use-parent-dir": false, "config": {}})", false},
      {"{}", false},
  };
  for (const Refusal& c : kCases) {
    SCOPED_TRACE(c.text);
    const Result<ManifestFacts> facts =
        read_manifest_facts(std::string(c.text));
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->parent_dir_refused, c.refused);
  }
}

// The facts come with decode_manifest's own outcome, message and all.
TEST(ManifestFacts, DecodingFailuresPassThrough) {
  // clang-format off
  constexpr Case kCases[] = {
      {R"({"name": "a", "name": })", "Error: expected value at line 1 column 23"},
      {R"({"scripts": {"a": 1,}})",
       "Error: key must be a string at line 1 column 21"},
      {R"({"require": {"a": "\ud800"}})",
       "Error: unexpected end of hex escape at line 1 column 26"},
      {R"({"require": {}, "require": {}})",
       "Error: duplicate field `require` at line 1 column 25"},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shown(read_manifest_facts(std::string(c.text))), c.facts);
  }
}

// Deep values around and inside the kept members are read without
// recursion.
TEST(ManifestFacts, DeepValues) {
  constexpr std::size_t kDepth = 100000;
  std::string text = R"({"config": {"x": )";
  text.append(kDepth, '[');
  text.append(kDepth, ']');
  text += R"(, "vendor-dir": "v"}, "scripts": {"s": )";
  text.append(kDepth, '[');
  text.append(kDepth, ']');
  text += "}}";
  EXPECT_EQ(shown(read_manifest_facts(text)), " | - | s | v");
}

}  // namespace
}  // namespace tabrake
