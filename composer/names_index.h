// The names index: a file in the user's cache folder that lists every
// package name a set of Composer repositories knows, so that a Tab finds
// the names beginning with a word without asking Composer. The file is a
// header line, then the names in lower case, sorted as bytes, each once
// and on a line of its own; a Tab reads only the few blocks that a binary
// search for the word touches.
#ifndef TABRAKE_COMPOSER_NAMES_INDEX_H_
#define TABRAKE_COMPOSER_NAMES_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "composer/composer_paths.h"

namespace tabrake {

// The first line of every index file: a file without it is no index.
inline constexpr std::string_view kIndexHeader = "tabrake package names 1\n";

// The longest name an index holds; a longer line is never offered.
inline constexpr std::size_t kLongestIndexedName = 255;

// The largest index file read or written: Packagist's names take some
// 10 MB.
inline constexpr std::size_t kLargestIndex = std::size_t{64} << 20;

// Returns the folder of the names indexes: $XDG_CACHE_HOME/tabrake when
// that variable is an absolute path, else $HOME/.cache/tabrake when $HOME
// is one; nothing otherwise (a relative path would depend on the folder
// the shell is in).
std::optional<std::string> names_index_folder(
    const ComposerEnvironment& environment);

// What a look-up found in an index file.
struct IndexNames {
  // The names that begin with the prefix, in byte order, at most the
  // number asked for; only names that is_package_name accepts.
  std::vector<std::string> names;
  // When the file was last written, in seconds since the epoch.
  std::int64_t modified = 0;
};

// Returns the names of the index file at `path` that begin with `prefix`,
// the first `most` of them. Reads the header, some ten blocks for the
// search and then the names in order, never the whole file, and never
// more than a few megabytes whatever the file holds. Nothing where the
// file is missing, not a regular file, larger than kLargestIndex or
// without kIndexHeader.
std::optional<IndexNames> index_names(const char* path, std::string_view prefix,
                                      std::size_t most);

// The most bytes of Composer's listing a refresh reads: some 70 a name.
inline constexpr std::size_t kLongestListing = std::size_t{128} << 20;

// Returns the package names of Composer's `show --name-only
// --format=json` output `text`: the string of each line that holds a
// "name" member alone (`"name": "vendor/name"`, as Composer prints one a
// line), in lower case, where is_package_name accepts it and it is at most
// kLongestIndexedName bytes long; sorted as bytes, each once. Reads at
// most kLongestListing bytes.
std::vector<std::string> listed_names(std::string_view text);

// Writes the index of `names` (sorted, lower case, each once, as
// listed_names gives them) to `path`: to a new file beside it first, then
// renamed over it, so that a Tab reads either the old index or the new
// one, whole. Fails with the system's error.
Result<void> write_names_index(const std::string& path,
                               const std::vector<std::string>& names);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_NAMES_INDEX_H_
