// Package names that Composer's folders show without reading a file: the
// project's vendor directory, and the metadata and archives in Composer's
// cache. Only names that pass Composer's package-name rule are kept.
#ifndef TABRAKE_COMPOSER_PACKAGE_FOLDERS_H_
#define TABRAKE_COMPOSER_PACKAGE_FOLDERS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_stamp.h"

namespace tabrake {

// The most directory entries one call reads by default, over all the
// folders it lists; a larger cache yields the names found within them.
inline constexpr std::size_t kFolderEntryBudget = 200000;

// Returns the names of the packages whose metadata Composer cached under
// `cache_dir` (Composer's cache-dir): each file "provider-VENDOR~NAME.json"
// or "provider-VENDOR~NAME~dev.json" (Composer 2) or
// "provider-VENDOR$NAME.json" (Composer 1) directly in a folder
// `cache_dir`/repo/*/ names VENDOR/NAME. Sorted as bytes, each once; empty
// when there is no such folder. Never descends further; hidden entries are
// skipped, as is everything past `entry_budget` entries read.
// With `stamps`, stamps repo/ and each folder in it before listing it: a
// package Composer caches adds its metadata file to its repository's
// folder, and a new repository adds a folder to repo/.
std::vector<std::string> cached_package_names(
    std::string_view cache_dir, std::size_t entry_budget = kFolderEntryBudget,
    FileStamps* stamps = nullptr);

// Returns the names VENDOR/NAME of the folders `cache_dir`/files/VENDOR/NAME
// of Composer's archive cache, as zsh's own completion offers them. Sorted,
// each once; bounded and filtered as above. With `stamps`, stamps files/
// alone: an archive of a package comes with its metadata in repo/, which
// cached_package_names stamps, so a stamp for each vendor's folder (a
// hundred or more) would cost the shell's every Tab and tell nothing new.
std::vector<std::string> cached_archive_package_names(
    std::string_view cache_dir, std::size_t entry_budget = kFolderEntryBudget,
    FileStamps* stamps = nullptr);

// Returns the names VENDOR/NAME of the folders `vendor_dir`/VENDOR/NAME
// (links to folders included, as Composer's path repositories make them).
// Sorted, each once; bounded and filtered as above. With `stamps`, stamps
// `vendor_dir` alone: Composer installs a package with installed.json,
// which every answer stamps.
std::vector<std::string> vendor_package_names(
    std::string_view vendor_dir, std::size_t entry_budget = kFolderEntryBudget,
    FileStamps* stamps = nullptr);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_PACKAGE_FOLDERS_H_
