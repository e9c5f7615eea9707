/*
 * Pins php_version_compare to the answers PHP gives, checking each pair both ways. It then checks
 * that order_versions puts releases before development versions and drops repeated pretty
 * versions. Last, it checks that require_constraints writes caret and tilde forms only for
 * four-number versions ending in 0.
 */
#include "composer/version_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabrake {
namespace {

// Each pair as PHP 8.2's version_compare answers it on this machine.
TEST(VersionOrder, ComparesAsPhp) {
  struct Case {
    std::string_view a, b;
    int want;
  };
  // For "1.0" against "1.0.0" the parts 1 and 0 match and the first text runs out. The leftover
  // "0" of the second starts with a digit, so the longer text is newer: -1.
  constexpr Case kCases[] = {
      {"1.0.0.0", "1.0.0.0-RC1", 1},
      {"1.0.0.0-RC1", "1.0.0.0-beta2", 1},
      {"1.0.0.0-beta2", "1.0.0.0-alpha1", 1},
      {"1.0.0.0-alpha1", "1.0.0.0-dev", 1},
      {"1.0.0.0-patch1", "1.0.0.0", 1},
      {"1.10.0.0", "1.9.0.0", 1},
      {"dev-main", "1.0.0.0", -1},
      {"6.4.9999999.9999999-dev", "6.4.1.0", 1},
      {"6.4.9999999.9999999-dev", "7.0.0.0", -1},
      {"1.0", "1.0.0", -1},
      {"1.0.0", "1.0", 1},
      {"1.", "1", -1},
      {"1.0a", "1.0", -1},
      {"1.0", "1.0pl1", -1},
      {"1.0-foo", "1.0", -1},
      {"1.0-foo", "1.0-dev", -1},
      {"99999999999999999999", "99999999999999999998", 0},
      {"1_0", "1.0", 0},
      {"1++0", "1.0", 0},
      {"#x", "1", 0},
      {"x", "-", 0},
      {".1", "1", -1},
      {"1-RC1", "1RC1", 0},
      {"", "", 0},
      {"", "1", -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + std::string(c.b));
    EXPECT_EQ(php_version_compare(c.a, c.b), c.want);
    // Swapping the pair must flip the sign.
    EXPECT_EQ(php_version_compare(c.b, c.a), -c.want);
  }
}

TEST(VersionOrder, NewestFirstDevLastEachOnce) {
  // The second v1.0.0 is dropped after sorting, and "6.4.x-dev" comes before "dev-main" because
  // the part "dev" ranks below any number.
  std::vector<PackageVersion> versions = {
      {"dev-main", "dev-main"},
      {"v1.0.0", "1.0.0.0"},
      {"6.4.x-dev", "6.4.9999999.9999999-dev"},
      {"v1.1.0-RC1", "1.1.0.0-RC1"},
      {"v1.1.0", "1.1.0.0"},
      {"v1.10.0", "1.10.0.0"},
      {"v1.0.0", "1.0.0.0"},
      {"v1.1.0-beta1", "1.1.0.0-beta1"},
  };
  order_versions(versions);
  std::vector<std::string> pretty;
  for (const PackageVersion& version : versions)
    pretty.push_back(version.pretty);
  EXPECT_EQ(pretty, (std::vector<std::string>{"v1.10.0", "v1.1.0", "v1.1.0-RC1",
                                              "v1.1.0-beta1", "v1.0.0",
                                              "6.4.x-dev", "dev-main"}));
}

TEST(VersionOrder, StabilityAndRequireConstraints) {
  EXPECT_TRUE(is_stable_version("6.4.1.0"));
  EXPECT_TRUE(is_stable_version("6.4.1.0-patch2"));
  EXPECT_FALSE(is_stable_version("6.4.1.0-RC1"));
  EXPECT_FALSE(is_stable_version("6.4.9999999.9999999-dev"));
  EXPECT_FALSE(is_stable_version("dev-main"));
  struct Case {
    std::string_view normalized;
    std::vector<std::string> want;
  };
  const Case kCases[] = {
      {"6.4.1.0", {"^6.4", "~6.4.1"}},
      {"0.3.2.0", {"^0.3.2", "~0.3.2"}},
      {"1.2.3.4", {}},  // Composer writes the version itself
      {"2024.01.1.0", {"^2024.01", "~2024.01.1"}},
      {"1.0.0", {}},
      {"a.b.c.0", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.normalized);
    // Only the normalized text is read, so the pretty "x" has no bearing on the result.
    EXPECT_EQ(require_constraints({"x", std::string(c.normalized)}), c.want);
  }
}

}  // namespace
}  // namespace tabrake
