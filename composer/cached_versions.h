// The versions of one package that Composer's metadata cache knows, read
// from the provider files of the cache's repositories, never from the
// network.
#ifndef TABRAKE_COMPOSER_CACHED_VERSIONS_H_
#define TABRAKE_COMPOSER_CACHED_VERSIONS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "composer/version_order.h"

namespace tabrake {

// The largest metadata file read; Packagist's largest package files are a
// few MB. A larger file gives nothing.
inline constexpr std::size_t kMostMetadataBytes = std::size_t{32} << 20;

// The most versions one package's files give, over all of them.
inline constexpr std::size_t kMostVersions = 20000;

// Returns the versions of `package` in one metadata text `text`: the
// entries of packages[package] (Composer 2's list, expanded as
// MetadataMinifier::expand does where "minified" is "composer/2.0", a
// member valued "__unset" removed; or Composer 1's object keyed by version),
// each with its "version" and "version_normalized" strings (the pretty version
// again where the normalized one is missing). Entries without a version,
// and versions that are not 1 to 128 bytes of letters, digits and
// "._-+/@", are left out. The text is walked once, every other value
// skipped without being built. At most `most` versions; nothing for a
// text that is not JSON or has no such list.
std::vector<PackageVersion> metadata_versions(std::string_view text,
                                              std::string_view package,
                                              std::size_t most = kMostVersions);

// Returns the versions of `package` (lower case) that the metadata files
// of Composer's cache `cache_dir` give: "provider-VENDOR~NAME.json" and
// "provider-VENDOR~NAME~dev.json" (Composer 2) and
// "provider-VENDOR$NAME.json" (Composer 1) in each folder
// `cache_dir`/repo/*/, the first 64 folders, files up to
// kMostMetadataBytes. Ordered as order_versions does, the constraints
// Composer's require writes for the newest stable release first
// (require_constraints). Empty for a name that is no package name.
std::vector<std::string> cached_versions(std::string_view cache_dir,
                                         std::string_view package);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_CACHED_VERSIONS_H_
