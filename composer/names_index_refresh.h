// The names index's refresh: Composer itself lists the names of the
// project's repositories, in the background, one refresh at a time, in an
// empty folder of its own where nothing of the project can run.
#ifndef TABRAKE_COMPOSER_NAMES_INDEX_REFRESH_H_
#define TABRAKE_COMPOSER_NAMES_INDEX_REFRESH_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "composer/composer_paths.h"

namespace tabrake {

// The age after which an index is refreshed, in seconds: a day.
inline constexpr std::int64_t kDefaultIndexMaxAge = 86400;

// The longest a refresh may take before Composer is killed, in seconds.
inline constexpr int kRefreshTimeout = 300;

// Returns the age in seconds after which a Tab refreshes an index:
// TABRAKE_INDEX_MAX_AGE when it is a decimal number of seconds, or of days
// with a "d" after it ("7d"); kDefaultIndexMaxAge when unset or in another
// form. Nothing for "0", "0d" or "off": indexes are then read as they are,
// never refreshed.
std::optional<std::int64_t> index_max_age(
    const ComposerEnvironment& environment);

// Returns the Composer a refresh runs: the first "composer" that is an
// executable regular file in a folder of $PATH given as an absolute path.
// A relative entry ("", ".", "bin") is skipped: it would name a file of
// the folder the shell is in, which may be the project's.
std::optional<std::string> composer_on_path(
    const ComposerEnvironment& environment);

// Everything a refresh needs, worked out before it starts.
struct IndexRefresh {
  std::string folder;      // names_index_folder
  std::string names_path;  // the index file
  std::string lock_path;   // held while the refresh runs
  std::string composer;    // an absolute path (composer_on_path)
  std::string manifest;    // refresh_manifest
  // "NAME=value" entries (refresh_environment).
  std::vector<std::string> environment;
  int timeout_seconds = kRefreshTimeout;
};

// Returns the environment a refresh gives Composer: `environment`'s
// variables, a name given twice with its last value, without COMPOSER
// (which would name another manifest) or the shell function's request
// (COMP_*, TABRAKE_*), and with COMPOSER_NO_INTERACTION=1.
std::vector<std::string> refresh_environment(
    const ComposerEnvironment& environment);

// Starts `refresh` in a detached process (port::start_detached) unless
// one started within the last `retry_after` seconds, which the lock
// file's time tells: a refresh that fails (no network, no Composer) is
// tried again only then. Creates the index folder where missing. Returns
// at once; nothing is reported.
void start_index_refresh(const IndexRefresh& refresh, std::int64_t retry_after);

// The refresh itself, as the detached process runs it: takes the lock
// (fails where another process holds it: a dead one holds none), writes
// `refresh.manifest` alone in a new folder, runs `refresh.composer show
// --available --name-only --format=json` there without plugins, scripts
// or questions, bounded by the timeout and kLongestListing bytes of
// output, and writes the
// names it lists as the index. Fails where Composer fails; the old index
// then stays.
Result<void> refresh_names_index(const IndexRefresh& refresh);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_NAMES_INDEX_REFRESH_H_
