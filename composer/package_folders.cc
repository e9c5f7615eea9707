/*
 * Lists folders under a shared entry budget and turns what it finds into package names.
 * cached_package_names reads repo/ and each repository folder in it for provider-*.json files.
 * cached_archive_package_names and vendor_package_names take folder names two levels down.
 * list_folder is the one reader: every entry it reads costs one unit of a budget passed by
 * reference, so all the folders of one call share a single bound. Each name is checked with
 * is_package_name, and each result is sorted and made unique.
 */
#include "composer/package_folders.h"

#include <expected>
#include <optional>
#include <utility>

#include "base/folder_reader.h"
#include "base/strings.h"
#include "composer/package_names.h"

namespace tabrake {
namespace {

struct Entry {
  std::string name;
  // Also true for a link that leads to a folder.
  bool is_directory;
};

// Lists the entries of the folder `path` (links followed), hidden ones left
// out, spending one unit of `budget` per entry read. Yields nothing for a
// folder that cannot be read.
std::vector<Entry> list_folder(const std::string& path, std::size_t& budget) {
  std::vector<Entry> entries;
  // A spent budget opens no folder at all.
  if (budget == 0) return entries;
  FolderReader reader;
  if (reader.open(path.c_str(), /*follow_link=*/true) != 0) return entries;
  while (budget > 0) {
    const std::optional<std::expected<FolderEntry, int>> entry = reader.next();
    // Stops at the folder's end or on a read error; entries read before an error are kept.
    if (!entry || !*entry) break;
    // The budget is charged before the hidden check, so "." and ".." cost a unit too.
    --budget;
    if ((*entry)->name.front() == '.') continue;
    entries.push_back(
        {std::string((*entry)->name), reader.leads_to_folder(**entry)});
  }
  return entries;
}

// Adds '/' only when `dir` lacks one: "a" and "a/" both give "a/b", and an empty dir gives "/b".
std::string join(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// The names VENDOR/NAME of the folders two levels below `root`.
std::vector<std::string> two_level_names(const std::string& root,
                                         std::size_t budget) {
  std::vector<std::string> names;
  // The budget, copied in once, is shared by the root and every vendor folder, so a large early
  // vendor leaves less for later ones.
  for (const Entry& vendor : list_folder(root, budget)) {
    if (!vendor.is_directory) continue;
    for (const Entry& package : list_folder(join(root, vendor.name), budget)) {
      if (!package.is_directory) continue;
      std::string name = vendor.name + '/' + package.name;
      if (is_package_name(name)) names.push_back(std::move(name));
    }
  }
  sort_unique(names);
  return names;
}

// The package that a cached metadata file names, or "" for any other file.
std::string provider_package(std::string_view file) {
  constexpr std::string_view kPrefix = "provider-";
  constexpr std::string_view kSuffix = ".json";
  constexpr std::string_view kDev = "~dev";
  if (!file.starts_with(kPrefix) || !file.ends_with(kSuffix)) return {};
  // For example, "provider-psr~log~dev.json" gives the key "psr~log~dev" with the separator at 3.
  // It ends in "~dev" and 11 - 4 = 7 > 3, so the key becomes "psr~log" and the name "psr/log".
  std::string_view key = file.substr(
      kPrefix.size(), file.size() - kPrefix.size() - kSuffix.size());
  // Composer 2 writes '/' as '~' and marks the dev versions' file with
  // "~dev"; Composer 1 wrote '/' as '$'.
  std::size_t slash = key.find('~');
  if (slash == std::string_view::npos) {
    slash = key.find('$');
  } else if (key.ends_with(kDev) && key.size() - kDev.size() > slash) {
    key.remove_suffix(kDev.size());
  }
  if (slash == std::string_view::npos) return {};
  std::string name(key);
  // Only the first separator becomes '/'. A second one stays and fails is_package_name, so "a~b~c"
  // is dropped.
  name[slash] = '/';
  return is_package_name(name) ? name : std::string();
}

}  // namespace

std::vector<std::string> cached_package_names(std::string_view cache_dir,
                                              std::size_t entry_budget,
                                              FileStamps* stamps) {
  std::size_t budget = entry_budget;
  const std::string repo = join(cache_dir, "repo");
  std::vector<std::string> names;
  // repo/ is stamped before it is listed, even when it does not exist.
  if (stamps != nullptr) stamps->add(repo);
  for (const Entry& repository : list_folder(repo, budget)) {
    if (!repository.is_directory) continue;
    const std::string folder = join(repo, repository.name);
    if (stamps != nullptr) stamps->add(folder);
    for (const Entry& file : list_folder(folder, budget)) {
      if (file.is_directory) continue;
      std::string name = provider_package(file.name);
      if (!name.empty()) names.push_back(std::move(name));
    }
  }
  sort_unique(names);
  return names;
}

std::vector<std::string> cached_archive_package_names(
    std::string_view cache_dir, std::size_t entry_budget, FileStamps* stamps) {
  const std::string files = join(cache_dir, "files");
  // Only files/ is stamped; the vendor folders below it are not.
  if (stamps != nullptr) stamps->add(files);
  return two_level_names(files, entry_budget);
}

std::vector<std::string> vendor_package_names(std::string_view vendor_dir,
                                              std::size_t entry_budget,
                                              FileStamps* stamps) {
  if (stamps != nullptr) stamps->add(vendor_dir);
  return two_level_names(std::string(vendor_dir), entry_budget);
}

}  // namespace tabrake
