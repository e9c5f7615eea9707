// Where Composer finds a project's files and its own folders: the manifest,
// the lock file, the home, cache and vendor directories, decided from the
// environment exactly as Composer 2.5 decides them on a Unix system
// (Factory::getComposerFile, getLockFile, getHomeDir, getCacheDir,
// getDataDir; Config::get for "vendor-dir"; Platform::expandPath).
#ifndef TABRAKE_COMPOSER_COMPOSER_PATHS_H_
#define TABRAKE_COMPOSER_COMPOSER_PATHS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabrake {

// What Composer's paths depend on besides the project: its environment
// variables and whether the system has an /etc/xdg directory.
struct ComposerEnvironment {
  // The variables as "NAME=value" entries, in the order of environ. A name
  // given twice takes its last value, as PHP's $_SERVER does.
  std::vector<std::string> variables;
  bool etc_xdg_is_directory = false;
};

// Returns the environment of `envp` (environ's form, ended by a null
// pointer) with /etc/xdg looked up on this system. Copies what it needs.
ComposerEnvironment composer_environment(const char* const* envp);

// Returns whether PHP takes the variable's value `value` as true: set, and
// neither "" nor "0". Composer tests most of its variables so.
bool php_true(std::optional<std::string_view> value);

// Returns the value of the variable `name` in `environment`, or nothing when
// it is unset (an empty value is set). Borrows from `environment`.
std::optional<std::string_view> environment_value(
    const ComposerEnvironment& environment, std::string_view name);

// Returns the path of the project's manifest: $COMPOSER with PHP's trim()
// applied, or "composer.json" when that is empty or "0" (PHP's false
// strings), joined to `project_dir` unless absolute. `project_dir` is the
// project's directory as given (-d), "" for the working directory.
std::string manifest_path(const ComposerEnvironment& environment,
                          std::string_view project_dir);

// Returns the lock file named after the manifest at `manifest_path`: a
// final ".json" extension becomes ".lock" ("other.json" gives
// "other.lock"), any other name gets ".lock" appended.
std::string lock_path(std::string_view manifest_path);

// Returns Composer's home: $COMPOSER_HOME; else, with XDG in use (any XDG_
// variable set, or /etc/xdg present), $XDG_CONFIG_HOME/composer (default
// $HOME/.config/composer) if that is a directory, else $HOME/.composer if
// that is one, else the first of the two. Returns nothing where Composer
// stops with "The HOME or COMPOSER_HOME environment variable must be set":
// when both are unset or PHP-false. Looks at the file system.
std::optional<std::string> composer_home(
    const ComposerEnvironment& environment);

// Returns the folders whose presence decides where composer_home, and
// composer_cache_dir after it, find Composer's home and cache: none where
// $COMPOSER_HOME is set; else the XDG home where XDG is in use, then
// $HOME/.composer and its cache folder. An answer kept while the files it
// read stay the same keeps only while these stay too.
std::vector<std::string> home_deciding_folders(
    const ComposerEnvironment& environment);

// Returns Composer's cache directory for the home `home` (composer_home):
// $COMPOSER_CACHE_DIR; else $COMPOSER_HOME/cache; else, on macOS,
// $HOME/Library/Caches/composer; else $HOME/.composer/cache
// when the home is $HOME/.composer and that exists; else, with XDG in use,
// $XDG_CACHE_HOME/composer (default $HOME/.cache/composer); else
// home + "/cache". Returns nothing when $HOME is needed and unset. Looks at
// the file system.
std::optional<std::string> composer_cache_dir(
    const ComposerEnvironment& environment, std::string_view home);

// Returns Composer's data directory for the home `home`: $COMPOSER_HOME;
// else, when the home is not $HOME/.composer and XDG is in use,
// $XDG_DATA_HOME/composer (default $HOME/.local/share/composer); else the
// home. Returns nothing when $HOME is needed and unset.
std::optional<std::string> composer_data_dir(
    const ComposerEnvironment& environment, std::string_view home);

// Returns the project's vendor directory: $COMPOSER_VENDOR_DIR when set
// (even empty), else `manifest_vendor_dir` (the manifest's config
// "vendor-dir" string, if any), else "vendor"; with a "{$home}",
// "{$cache-dir}" or "{$data-dir}" reference replaced, trailing slashes and
// backslashes dropped, a leading "~/", "$VAR" or "%VAR%" expanded, and a
// relative result joined to `project_dir` (as manifest_path does; "./" when
// it is "" and the path is empty). `home` is what composer_home gave, looked
// up once by the caller. Returns nothing when the value refers to any other
// setting or to itself (where Composer recurses until it dies), when its
// references add more than 64 KB (no such path can be opened), or where
// Composer cannot find its home (`home` empty) or needs an unset $HOME for
// "~". Each setting referred to is worked out once, however many
// references name it. Looks at the file system for the cache and data
// folders.
std::optional<std::string> vendor_dir(
    const ComposerEnvironment& environment,
    const std::optional<std::string>& home, std::string_view project_dir,
    const std::optional<std::string>& manifest_vendor_dir);

// Returns the cache directory as Composer uses it (Config::get): the value
// composer_cache_dir gives, except that a set $COMPOSER_CACHE_DIR counts
// even when empty or "0", with references, trailing slashes, "~", "$VAR"
// and relative paths treated as vendor_dir treats them. Nothing where
// vendor_dir would give nothing.
std::optional<std::string> cache_dir_setting(
    const ComposerEnvironment& environment,
    const std::optional<std::string>& home, std::string_view project_dir);

// Returns the path of Composer's record of installed packages under the
// vendor directory `vendor_dir`: vendor_dir + "/composer/installed.json".
std::string installed_json_path(std::string_view vendor_dir);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_COMPOSER_PATHS_H_
