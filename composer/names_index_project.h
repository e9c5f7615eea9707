// The names index of a project's repositories as a Tab uses it: found by
// the repositories' key, read for the typed word, refreshed when due.
#ifndef TABRAKE_COMPOSER_NAMES_INDEX_PROJECT_H_
#define TABRAKE_COMPOSER_NAMES_INDEX_PROJECT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_stamp.h"
#include "composer/project.h"

namespace tabrake {

// Returns the names of the index of `project`'s repositories (the
// manifest's and the global config's, indexed_repositories) that begin
// with `prefix`, in byte order: the first `most`, and as many more as the
// manifest has requirements, which the caller drops. Where the index is
// missing or older than index_max_age, starts its refresh in the
// background first. Nothing where no index exists yet or the user has no
// cache folder: the caller then has no list of the repositories' names.
// The index file and the global config go to `stamps`, where given: a
// refresh that lands replaces the file, and so its stamp.
std::optional<std::vector<std::string>> indexed_package_names(
    Project& project, std::string_view prefix, std::size_t most,
    FileStamps* stamps);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_NAMES_INDEX_PROJECT_H_
