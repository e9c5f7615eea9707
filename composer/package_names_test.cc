/*
 * Runs each name of a table through is_package_name, is_platform_name and is_script_name and
 * compares the three answers with the row's, then checks the 256-byte limit of script names and
 * that names of 100,000 bytes are decided, whatever their shape. The rows hold names that differ
 * from valid ones by a single character, control bytes, shell syntax and non-ASCII bytes, so every
 * byte outside the accepted sets is seen failing.
 */
#include "composer/package_names.h"

#include <gtest/gtest.h>

#include <string>

namespace tabrake {
namespace {

using namespace std::string_literals;

// One row gives the expected answer of each of the three checks. The name is a std::string so that
// the rows written with the `s` suffix keep the bytes after an embedded NUL.
struct NameCase {
  std::string name;
  bool package, platform, script;
};

// Checked against Composer's own patterns with PHP's preg_match.
// clang-format off
const NameCase kCases[] = {
    {"monolog/monolog", true, false, false},
    {"symfony/http-foundation", true, false, false},
    {"Vendor/Name", true, false, false},
    {"a/b", true, false, false},
    {"a.b_c-d/e.f_g-h", true, false, false},
    {"v/a--b", true, false, false},
    {"v--x/a", false, false, false},
    {"v/a---b", false, false, false},
    {"v/a-.b", false, false, false},
    {"v/a__b", false, false, false},
    {"v/-a", false, false, false},
    {"v/a-", false, false, false},
    {"-v/a", false, false, false},
    {"v/", false, false, false},
    {"/a", false, false, false},
    {"v/a/b", false, false, false},
    {"v/a\n", false, false, false},
    {"a/b'$(x)'c", false, false, false},
    {"a/b;rm", false, false, false},
    {"php", false, true, true},
    {"PHP", false, true, true},
    {"php-64bit", false, true, true},
    {"php-zts", false, true, true},
    {"php-foo", false, false, true},
    {"hhvm", false, true, true},
    {"composer", false, true, true},
    {"composer-plugin-api", false, true, true},
    {"composer-runtime-api", false, true, true},
    {"composer-api", false, false, true},
    {"ext-json", false, true, true},
    {"EXT-Json", false, true, true},
    {"ext-pdo_mysql", false, true, true},
    {"lib-icu-uc", false, true, true},
    {"ext-", false, false, true},
    {"ext--a", false, false, true},
    {"ext-a--b", false, false, true},
    {"ext-a.", false, false, true},
    {"lib-a/b", true, false, false},
    {"test:unit", false, false, true},
    {"post-install-cmd", false, false, true},
    {"@php+x_y.z", false, false, true},
    {"-rf", false, false, false},
    {"~root", false, false, false},
    {"a b", false, false, false},
    {"a\tb", false, false, false},
    {"ab\n", false, false, false},
    {"a\0b"s, false, false, false},
    {"ext-a\0"s, false, false, false},
    {"v/a\xc2\x9b", false, false, false},   // U+009B
    {"ext-\xe2\x80\xae", false, false, false},  // U+202E
    {"", false, false, false},
};
// clang-format on

TEST(PackageNames, ComposerRules) {
  for (const NameCase& c : kCases) {
    // Names the failing row in the report, since one loop runs every row.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_package_name(c.name), c.package);
    EXPECT_EQ(is_platform_name(c.name), c.platform);
    EXPECT_EQ(is_script_name(c.name), c.script);
  }
}

TEST(PackageNames, LongNames) {
  // Exactly at the limit: 256 bytes pass, and one more fails.
  const std::string script_256(256, 's');
  EXPECT_TRUE(is_script_name(script_256));
  EXPECT_FALSE(is_script_name(script_256 + "s"));
  // 100 KB names: accepted or rejected in one pass each, whatever their
  // shape (a backtracking matcher would take ages on the dashes).
  const std::string runs = "v/" + std::string(100'000, 'a');
  EXPECT_TRUE(is_package_name(runs));
  // Built as "v/a--a--a...": each "--" sits between letters, so every step takes the double-dash
  // branch, and the string ends on "a" once it reaches 100,000 bytes or more.
  std::string dashes = "v/a";
  while (dashes.size() < 100'000) dashes += "--a";
  EXPECT_TRUE(is_package_name(dashes));
  // A trailing dash or "!" makes the last byte non-alphanumeric, which the first check of the part
  // already refuses.
  EXPECT_FALSE(is_package_name(dashes + "-"));
  EXPECT_FALSE(is_package_name(dashes + "!"));
  EXPECT_TRUE(is_platform_name("ext-" + std::string(100'000, 'x')));
  // All dashes: the part after "ext-" starts with a dash and is refused at once.
  EXPECT_FALSE(is_platform_name("ext-" + std::string(100'000, '-')));
}

}  // namespace
}  // namespace tabrake
