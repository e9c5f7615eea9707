/*
 * Checks the text-taking project_platform_names against a fixed machine of ext-zlib and
 * ext-mbstring. Each case gives a lock text, a manifest text and the full sorted list expected.
 * Together they cover names added, a name taken away by a false override, case folding, a lock
 * that is not JSON, and values of the wrong shape.
 */
#include "composer/project_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "composer/json_document.h"

namespace tabrake {
namespace {

// The machine here has ext-zlib and ext-mbstring.
TEST(ProjectPlatform, LockAndConfigAddOrTakeAway) {
  struct Case {
    std::string_view what, lock, manifest;
    std::vector<std::string> want;
  };
  // In the first case "PHP" folds into "php" and "a/b" is no platform name, so four names remain
  // once ext-zlib is taken away.
  const Case kCases[] = {
      {"the lock's three objects, in any case, other keys left out",
       R"({"packages": [{"name": "a/b", "require": {"php": "8"}}],
           "platform": {"PHP": ">=8.1", "a/b": "1", "ext-json": "*"},
           "platform-dev": {"ext-xdebug": "*"},
           "platform-overrides": {"php": "8.1.0", "ext-zlib": false}})",
       "",
       {"ext-json", "ext-mbstring", "ext-xdebug", "php"}},
      {"config.platform: a name added, one disabled",
       "",
       R"({"config": {"platform": {"ext-custom": "1", "ext-zlib": false,
                                      "lib-icu": true}}})",
       {"ext-custom", "ext-mbstring", "lib-icu"}},
      {"a lock that is no JSON gives nothing",
       R"({"platform": {"ext-json": "*"}, <<<<<<< HEAD)",
       "",
       {"ext-mbstring", "ext-zlib"}},
      {"odd shapes",
       R"({"platform": ["php"], "platform-dev": "ext-x", "platform-overrides": 1})",
       R"({"config": {"platform": ["ext-y"]}})",
       {"ext-mbstring", "ext-zlib"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A manifest text that does not decode is passed as null, the form the function takes for a
    // manifest that cannot be read.
    Result<JsonDocument> manifest = decode_document(std::string(c.manifest));
    const std::vector<std::string> machine = {"ext-zlib", "ext-mbstring"};
    EXPECT_EQ(project_platform_names(
                  c.lock, manifest ? &manifest->value : nullptr, machine),
              c.want);
  }
}

}  // namespace
}  // namespace tabrake
