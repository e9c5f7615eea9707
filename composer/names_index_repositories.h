// The repositories a names index lists: the project's Composer-type
// repositories and Packagist's place among them, merged from the manifest
// and the global config as Composer merges them, the key that names their
// index, and the manifest a refresh gives Composer in their place.
#ifndef TABRAKE_COMPOSER_NAMES_INDEX_REPOSITORIES_H_
#define TABRAKE_COMPOSER_NAMES_INDEX_REPOSITORIES_H_

#include <string>
#include <vector>

#include "json/json_value.h"

namespace tabrake {

struct IndexedRepositories {
  // The URLs of the manifest's repositories of type "composer" whose URL
  // is http or https, in text order, each once.
  std::vector<std::string> project_urls;
  // The same of the global config's "repositories".
  std::vector<std::string> global_urls;
  // Whether packagist.org stays enabled after both: a repository
  // "packagist.org" (or "packagist") set to false, in either form, turns
  // it off, as does a composer repository on packagist.org itself.
  bool packagist = true;
  // Whether the manifest alone turns packagist.org off.
  bool project_disables_packagist = false;
  // The manifest's config "secure-http" when it is false: http
  // repositories are then allowed.
  bool project_allows_http = false;
};

// Returns the repositories of the decoded manifest `manifest` and global
// config.json `global_config` (either may be null: missing, unreadable or
// not JSON). Entries of other types (vcs, path, artifact, package ...),
// URLs of other schemes, and URLs with bytes other than printable ASCII or
// with a quote or backslash are left out.
IndexedRepositories indexed_repositories(const JsonValue* manifest,
                                         const JsonValue* global_config);

// Returns the key of the index of `repositories`: the FNV-1a 64 hash of
// their canonical text (the sorted URLs of both files, each once, then
// whether packagist.org is enabled and http allowed), as 16 lower-case
// hexadecimal digits. The same repositories give the same key on every
// machine and build.
std::string index_key(const IndexedRepositories& repositories);

// Returns the composer.json that a refresh runs Composer on: only the
// project's composer repositories, packagist.org turned off where the
// manifest turns it off, and "secure-http" false where the manifest sets
// it; nothing else of the manifest.
std::string refresh_manifest(const IndexedRepositories& repositories);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_NAMES_INDEX_REPOSITORIES_H_
