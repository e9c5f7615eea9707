#include "plain/matching_packages.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabrake {
namespace {

// A section whose members are already in byte order, as the decoder holds
// them. The names borrow from the literals.
JsonValue object_of(const std::vector<std::string_view>& names) {
  JsonObject object;
  for (const std::string_view name : names) {
    object.members.push_back(JsonMember{name, JsonValue{nullptr}});
  }
  return JsonValue{std::move(object)};
}

TEST(MatchingPackages, SelectsByWholeWordOrPrefix) {
  const JsonValue section =
      object_of({"", "Z/core", "a/b", "a/b-c", "a/bc", "line\nbreak", "php",
                 "update-x", "\xC3\xA9/x"});
  struct Case {
    std::string word;
    std::vector<std::string> names;
  };
  const Case kCases[] = {
      {"update",
       {"", "Z/core", "a/b", "a/b-c", "a/bc", "line\nbreak", "php", "update-x",
        "\xC3\xA9/x"}},
      {"Update", {}},
      {"UPDATE", {}},
      {"updates", {}},
      {"update-", {"update-x"}},
      {"a/b", {"a/b", "a/b-c", "a/bc"}},
      {"a/b-c", {"a/b-c"}},
      {"a/b-cd", {}},
      {"z", {}},
      {"Z", {"Z/core"}},
      {"line", {"line\nbreak"}},
      {"\xC3", {"\xC3\xA9/x"}},  // byte-wise, even inside a character
      {"\"a", {}},
      // Not a word the request can give, but the empty name still never
      // passes the prefix rule.
      {"",
       {"Z/core", "a/b", "a/b-c", "a/bc", "line\nbreak", "php", "update-x",
        "\xC3\xA9/x"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(matching_packages(section, c.word), c.names);
  }
}

TEST(MatchingPackages, OnlyObjectsContributeNames) {
  JsonArray array(1);
  array[0].value = std::string_view("a/b");
  const JsonValue kSections[] = {
      JsonValue{nullptr},
      JsonValue{true},
      JsonValue{std::uint64_t{42}},
      JsonValue{std::int64_t{-1}},
      JsonValue{1.5},
      JsonValue{std::string_view("update")},
      JsonValue{std::move(array)},
      object_of({}),
  };
  for (const JsonValue& section : kSections) {
    SCOPED_TRACE(section.value.index());
    EXPECT_TRUE(matching_packages(section, "update").empty());
    EXPECT_TRUE(matching_packages(section, "a").empty());
  }
}

}  // namespace
}  // namespace tabrake
