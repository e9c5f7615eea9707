/*
 * Checks the value tables through their public lookups. Each case pairs a command and option, or a
 * config key, with the expected values joined by single spaces, where "" means no values. The
 * cases cover Composer's suggested lists, the stability fallback, aliases and unknown names, the
 * prefix rules for plugin and install patterns, and look-alike keys around the sorted table. The
 * last test pins the contents of the default key, repository and property lists.
 */
#include "command_line/option_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tabrake {
namespace {

// An empty span joins to "", which is how a case expects no values.
std::string joined(std::span<const std::string_view> values) {
  std::string out;
  for (std::string_view value : values) {
    if (!out.empty()) out += ' ';
    out += value;
  }
  return out;
}

TEST(OptionValues, ComposerSuggestedAndStabilities) {
  struct Case {
    std::string_view command;
    std::string_view option;
    std::string_view values;
  };
  constexpr Case kCases[] = {
      {"show", "format", "json text"},
      {"fund", "format", "text json"},
      {"licenses", "format", "text json summary"},
      {"audit", "format", "table plain json summary"},
      {"archive", "format", "tar tar.gz tar.bz2 zip"},
      {"require", "prefer-install", "dist source auto"},
      {"reinstall", "prefer-install", "dist source auto"},
      {"update", "audit-format", "table plain json summary"},
      {"init", "stability", "stable RC beta alpha dev"},
      {"create-project", "stability", "stable RC beta alpha dev"},
      // Free text, packages, or no value at all.
      {"init", "type", ""},
      {"search", "type", ""},
      {"show", "ignore", ""},
      {"update", "with", ""},
      {"show", "tree", ""},
      // Aliases are resolved by the caller; unknown names take nothing.
      {"info", "format", ""},
      {"nothing", "format", ""},
      {"", "", ""},
  };
  // The failure message names the case as "command --option".
  for (const Case& c : kCases) {
    EXPECT_EQ(joined(option_values(c.command, c.option)), c.values)
        << c.command << " --" << c.option;
  }
}

TEST(OptionValues, ConfigSettingsWithAFixedList) {
  struct Case {
    std::string_view key;
    std::string_view values;
  };
  // Look-alike keys such as "lockx" and "sort-packages.x" check that the binary search demands an
  // exact match and that only the two prefixes accept a suffix.
  constexpr Case kCases[] = {
      // First and last of the sorted table, and the kinds between.
      {"allow-plugins", "true false"},
      {"use-parent-dir", "true false prompt"},
      {"sort-packages", "true false"},
      {"prefer-stable", "true false"},
      {"minimum-stability", "stable RC beta alpha dev"},
      {"preferred-install", "auto source dist"},
      {"discard-changes", "stash true false"},
      {"platform-check", "php-only true false"},
      {"github-protocols", "git https ssh"},
      {"allow-plugins.vendor/plugin", "true false"},
      {"allow-plugins.*", "true false"},
      {"preferred-install.vendor/*", "auto source dist"},
      // Free values, and names that only look like one of the above.
      {"allow-plugins.", ""},
      {"preferred-install.", ""},
      {"vendor-dir", ""},
      {"process-timeout", ""},
      {"platform.php", ""},
      {"sort-packages.x", ""},
      {"lockx", ""},
      {"a", ""},
      {"zzz", ""},
      {"", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(joined(setting_values(c.key)), c.values) << c.key;
  }
}

// The sort order checked here is the byte order that std::is_sorted uses on string_view.
TEST(OptionValues, DefaultSettingsAreSortedAndHoldTheHome) {
  const auto keys = default_setting_keys();
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  for (std::string_view key :
       {"home", "vendor-dir", "allow-plugins", "platform-check", "bin-dir"}) {
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
  }
  // Exactly one default repository and twelve package properties are expected, in this order.
  EXPECT_EQ(joined(default_repositories()), "packagist.org");
  EXPECT_EQ(joined(package_properties()),
            "name type description homepage version minimum-stability "
            "prefer-stable keywords license repositories suggest extra");
}

}  // namespace
}  // namespace tabrake
