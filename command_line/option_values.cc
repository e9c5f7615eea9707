/*
 * Answers lookups over fixed value lists. option_values scans the generated kSuggestedValues rows
 * by command and option, then falls back to the stabilities. setting_values tries two prefix
 * rules, then binary-searches kSettingValues. The other accessors return the generated tables,
 * which are included inside the anonymous namespace and so stay internal to this file.
 */
#include "command_line/option_values.h"

#include <algorithm>

namespace tabrake {

namespace {

#include "command_line/option_values.inc"

// Each list keeps the order shown to the user, and several settings share one list.
constexpr std::string_view kBoolean[] = {"true", "false"};
constexpr std::string_view kPreferredInstall[] = {"auto", "source", "dist"};
constexpr std::string_view kDiscardChanges[] = {"stash", "true", "false"};
constexpr std::string_view kPlatformCheck[] = {"php-only", "true", "false"};
constexpr std::string_view kPrompt[] = {"true", "false", "prompt"};
constexpr std::string_view kBinCompat[] = {"auto", "full", "proxy", "symlink"};
constexpr std::string_view kGitlabProtocol[] = {"git", "http", "https"};
constexpr std::string_view kGithubProtocols[] = {"git", "https", "ssh"};

// kSettingValues must stay sorted by key in byte order, since setting_values finds rows with
// std::lower_bound; a row out of order can be missed.
struct SettingValues {
  std::string_view key;
  std::span<const std::string_view> values;
};

// ConfigCommand's validators that accept a fixed list, sorted by key.
constexpr SettingValues kSettingValues[] = {
    {"allow-plugins", kBoolean},
    {"apcu-autoloader", kBoolean},
    {"bin-compat", kBinCompat},
    {"classmap-authoritative", kBoolean},
    {"disable-tls", kBoolean},
    {"discard-changes", kDiscardChanges},
    {"github-expose-hostname", kBoolean},
    {"github-protocols", kGithubProtocols},
    {"gitlab-protocol", kGitlabProtocol},
    {"htaccess-protect", kBoolean},
    {"lock", kBoolean},
    {"minimum-stability", kStabilities},
    {"notify-on-install", kBoolean},
    {"optimize-autoloader", kBoolean},
    {"platform-check", kPlatformCheck},
    {"prefer-stable", kBoolean},
    {"preferred-install", kPreferredInstall},
    {"prepend-autoloader", kBoolean},
    {"secure-http", kBoolean},
    {"sort-packages", kBoolean},
    {"store-auths", kPrompt},
    {"use-github-api", kBoolean},
    {"use-include-path", kBoolean},
    {"use-parent-dir", kPrompt},
};

}  // namespace

std::span<const std::string_view> option_values(std::string_view command,
                                                std::string_view option) {
  // Rows are scanned in order, and the first row matching both names wins.
  for (const SuggestedValues& row : kSuggestedValues) {
    if (row.command == command && row.option == option) return row.values;
  }
  // Checked after the table, so a table row for the same option would take precedence.
  if (option == "stability" &&
      (command == "init" || command == "create-project")) {
    return kStabilities;
  }
  return {};
}

std::span<const std::string_view> stabilities() { return kStabilities; }

std::span<const std::string_view> setting_values(std::string_view key) {
  // One pattern or package below these two takes their values; the name
  // after the dot is the user's own.
  if (key.starts_with("allow-plugins.") && key.size() > 14) return kBoolean;
  // 18 and 14 are the lengths of the prefixes, so "preferred-install." or "allow-plugins." with
  // nothing after falls through to the table, finds no row and yields empty.
  if (key.starts_with("preferred-install.") && key.size() > 18) {
    return kPreferredInstall;
  }
  // lower_bound gives the first row whose key is not below `key`: "lockx" lands on
  // "minimum-stability", fails the equality test and yields empty, and "zzz" reaches the end.
  const auto* row = std::lower_bound(
      std::begin(kSettingValues), std::end(kSettingValues), key,
      [](const SettingValues& row, std::string_view k) { return row.key < k; });
  if (row != std::end(kSettingValues) && row->key == key) return row->values;
  return {};
}

std::span<const std::string_view> default_setting_keys() {
  return kDefaultSettingKeys;
}

std::span<const std::string_view> default_repositories() {
  return kDefaultRepositories;
}

std::span<const std::string_view> package_properties() {
  return kPackageProperties;
}

}  // namespace tabrake
