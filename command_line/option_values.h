// The values that a word takes where Composer fixes the set: the values
// Composer suggests for an option (--format, --prefer-install, ...), the
// stabilities where an option takes one, and the values of `config` for
// the settings whose values Composer checks against a list.
#ifndef TABRAKE_COMMAND_LINE_OPTION_VALUES_H_
#define TABRAKE_COMMAND_LINE_OPTION_VALUES_H_

#include <span>
#include <string_view>

namespace tabrake {

// The values Composer suggests for the option `option` of `command`.
struct SuggestedValues {
  std::string_view command;  // the command's name, not an alias
  std::string_view option;   // the long name without "--"
  std::span<const std::string_view> values;
};

// Returns the values that the option `option` (long name, without "--")
// of the command named `command` (its name, not an alias) takes, in
// Composer's order: the list Composer suggests for it, or, for the
// --stability of init and create-project, which Composer checks against
// its stabilities, those. Empty for any other option.
std::span<const std::string_view> option_values(std::string_view command,
                                                std::string_view option);

// Returns Composer's stabilities, most stable first: stable, RC, beta,
// alpha, dev.
std::span<const std::string_view> stabilities();

// Returns the values that `composer config KEY VALUE` accepts for the
// setting `key` when Composer checks them against a fixed list: "true" and
// "false" for the boolean settings and for "allow-plugins.NAME"; the
// named values of "preferred-install" (and "preferred-install.PATTERN"),
// "discard-changes", "platform-check", "store-auths", "use-parent-dir",
// "bin-compat", "gitlab-protocol" and "github-protocols"; the
// stabilities for "minimum-stability". Composer's "1" and "0" for true and
// false are left out. Empty for any other key.
std::span<const std::string_view> setting_values(std::string_view key);

// The settings that `config` offers whatever the files hold: those of
// Composer's defaults and "home", sorted.
std::span<const std::string_view> default_setting_keys();

// The names of the repositories every configuration starts with
// ("packagist.org"), which a configuration may disable.
std::span<const std::string_view> default_repositories();

// The package properties that `config` sets in composer.json ("name",
// "type", ..., "extra"), in Composer's order.
std::span<const std::string_view> package_properties();

}  // namespace tabrake

#endif  // TABRAKE_COMMAND_LINE_OPTION_VALUES_H_
