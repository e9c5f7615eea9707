// The platform packages of the machine's PHP (php, ext-*, lib-*,
// composer-*-api) as the composer on PATH reports them, asked once and
// kept in tabrake's cache folder until the php or composer binary changes.
#ifndef TABRAKE_COMPOSER_MACHINE_PLATFORM_H_
#define TABRAKE_COMPOSER_MACHINE_PLATFORM_H_

#include <optional>
#include <string>
#include <vector>

#include "composer/composer_paths.h"
#include "composer/tabrake_cache.h"

namespace tabrake {

// Returns the stamp of the binaries that the answer of `composer show
// --platform` depends on: for php and composer as found on $PATH, each
// followed to the file its links lead to, that file's path, device,
// inode, size and modification time. Nothing where either is not found.
std::optional<std::string> platform_stamp(
    const ComposerEnvironment& environment);

// Returns the machine's platform package names, lower case, sorted: kept
// in tabrake_cache_dir()/platform-packages under platform_stamp(), or,
// where none is kept for that stamp, the names that `composer show
// --platform --name-only --no-plugins --no-interaction` prints (the
// composer found on $PATH, with `environment` less COMPOSER, run in a
// fresh empty folder, stopped after 2 s or 64 KB), then kept. A failed
// run is kept too, and gives nothing until the stamp changes or an hour
// has passed. Nothing without a php and a composer on $PATH, nor without
// a cache folder, where Composer would be asked on every Tab.
std::vector<std::string> machine_platform_names(
    const ComposerEnvironment& environment);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_MACHINE_PLATFORM_H_
