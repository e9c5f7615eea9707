// The plain request, answered in-process in a project of its own.
#include "program/driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_util.h"

namespace tabrake {
namespace {

using test_util::make_dirs;
using test_util::write_file;

class AnswerRequest : public test_util::TempDirTest {};

TEST_F(AnswerRequest, RequireNamesThenRequireDevOnes) {
  // "a/y" is in both sets, so it is expected twice; within each set the names come back sorted
  // ("a/y" before "b/x").
  write_file("composer.json",
             R"({"require": {"b/x": "1", "a/y": "1"},
                 "require-dev": {"a/y": "1", "c/z": "1"}})");
  struct Case {
    const char* point;
    const char* line;
    Result<std::vector<std::string>> lines;
  };
  // A point equal to the line's length puts the cursor at its end: "composer a" at 10 keeps only
  // names starting with "a", and "q" gives an empty list, not an error. An unset line or a
  // non-decimal point fails before any file is read.
  const std::vector<Case> cases = {
      {"15", "composer update",
       std::vector<std::string>{"a/y", "b/x", "a/y", "c/z"}},
      {"10", "composer a", std::vector<std::string>{"a/y", "a/y"}},
      {"10", "composer q", std::vector<std::string>{}},
      {"15", nullptr, std::unexpected(Error{"Could not get arguments"})},
      {"x", "composer update",
       std::unexpected(Error{"Could not get arguments"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line == nullptr ? "(unset)" : c.line);
    Result<std::vector<std::string>> lines = answer_request(c.point, c.line);
    // Success and failure must agree before either side's value or error is read.
    ASSERT_EQ(lines.has_value(), c.lines.has_value());
    if (lines) {
      EXPECT_EQ(*lines, *c.lines);
    } else {
      EXPECT_EQ(lines.error().message, c.lines.error().message);
    }
  }
}

// The working directory's manifest that does not decode ends the run; only
// an unreadable one leads to the search one level down.
TEST_F(AnswerRequest, ManifestHereOrOneLevelDown) {
  // No composer.json exists here yet, so the read fails and the search finds app's.
  make_dirs("app");
  write_file("app/composer.json", R"({"require": {"app/one": "1"}})");
  Result<std::vector<std::string>> found =
      answer_request("15", "composer update");
  ASSERT_TRUE(found.has_value()) << found.error().message;
  EXPECT_EQ(*found, std::vector<std::string>{"app/one"});

  // This manifest reads but does not decode, so its error ends the run even though app's still
  // decodes.
  write_file("composer.json", "{\"require\": [}");
  Result<std::vector<std::string>> broken =
      answer_request("15", "composer update");
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().message, "expected value at line 1 column 14");
}

}  // namespace
}  // namespace tabrake
