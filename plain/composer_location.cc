#include "plain/composer_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "base/working_directory.h"
#include "plain/dir_listing.h"
#include "plain/worker_pool.h"

namespace tabrake {

namespace {

constexpr std::string_view kManifestSuffix = "/composer.json";

// Makes `path` the entry's name as it stands in the directory, then
// "/composer.json". Names that are not UTF-8 keep their bytes, so the path
// still names a file inside that entry.
void set_candidate_path(std::string& path, std::string_view name) {
  path.reserve(name.size() + kManifestSuffix.size());
  path.assign(name);
  path += kManifestSuffix;
}

// True when the candidate path of `name`, resolved against the working
// directory and following links, is a regular file.
bool is_candidate(std::string_view name) {
  // Each thread of the search keeps its path between tests, so that once
  // it is long enough a test allocates nothing.
  thread_local std::string path;
  set_candidate_path(path, name);
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::unexpected<Error> not_found() {
  return std::unexpected(Error{std::string(kComposerFileNotFound)});
}

}  // namespace

Result<std::string> get_composer_location() {
  Result<std::string> cwd = working_directory();
  if (!cwd) return std::unexpected(std::move(cwd.error()));

  // A hidden working directory finds nothing: neither its own entry nor any
  // entry inside it is searched.
  if (is_hidden(last_component(*cwd))) return not_found();

  // The real working directory is listed under its own bytes, and its own
  // entry is tested under its own name.
  DirListing listing(std::move(*cwd));
  auto next_name = [&listing]() -> std::optional<std::string> {
    while (std::optional<ListingItem> item = listing.next()) {
      // Listing errors are skipped: an entry that cannot be listed cannot
      // be searched.
      if (item->has_value() && !is_hidden((*item)->name)) {
        return std::move((*item)->name);
      }
    }
    return std::nullopt;
  };
  auto test = [](const std::string& name) { return is_candidate(name); };
  std::optional<std::string> match =
      WorkerPool::process_pool().find_any(next_name, test);
  if (!match) return not_found();
  std::string path;
  set_candidate_path(path, *match);
  return path;
}

}  // namespace tabrake
