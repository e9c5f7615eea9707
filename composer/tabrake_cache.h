// tabrake's own cache folder, and the programs it may start: where the
// names index and the machine's platform packages are kept, and the
// composer that fills them.
#ifndef TABRAKE_COMPOSER_TABRAKE_CACHE_H_
#define TABRAKE_COMPOSER_TABRAKE_CACHE_H_

#include <optional>
#include <string>
#include <string_view>

#include "composer/composer_paths.h"

namespace tabrake {

// Returns the value of `name` in `environment` where it is an absolute
// path; nothing where it is unset, empty or relative.
std::optional<std::string> absolute_value(
    const ComposerEnvironment& environment, std::string_view name);

// Returns tabrake's cache folder: $XDG_CACHE_HOME/tabrake where that is
// an absolute path, else $HOME/.cache/tabrake where $HOME is one; nothing
// otherwise.
std::optional<std::string> tabrake_cache_dir(
    const ComposerEnvironment& environment);

// Returns the absolute path of the first file `name` on $PATH that is a
// regular file the user may run, or nothing. Entries of $PATH that are
// not absolute paths (the empty one: the working directory) are skipped,
// so that no file of a project is ever taken for the program.
std::optional<std::string> find_on_path(const ComposerEnvironment& environment,
                                        std::string_view name);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_TABRAKE_CACHE_H_
