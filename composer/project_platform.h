// The platform packages a project's files add to the machine's, or take
// away: the lock's platform requirements and overrides, and the
// manifest's config.platform.
#ifndef TABRAKE_COMPOSER_PROJECT_PLATFORM_H_
#define TABRAKE_COMPOSER_PROJECT_PLATFORM_H_

#include <string>
#include <string_view>
#include <vector>

#include "composer/project.h"
#include "json/json_value.h"

namespace tabrake {

// Returns `machine` (the machine's platform names) with the platform
// package names that the lock's text `lock` and the decoded manifest
// `manifest` (null where it cannot be read) give: the keys of the lock's
// "platform", "platform-dev" and "platform-overrides" and of the
// manifest's config.platform added, an override valued false taken away,
// as Composer's PlatformRepository disables it. The lock's text is walked
// once, every other value skipped without being built; a lock that is not
// JSON gives nothing. Lower case, sorted, each once; keys that are no
// platform name are left out.
std::vector<std::string> project_platform_names(
    std::string_view lock, const JsonValue* manifest,
    std::vector<std::string> machine);

// Returns the platform packages of `project`: the machine's
// (machine_platform_names, asked once per php and composer binary) with
// those its lock and config.platform add or take away.
std::vector<std::string> project_platform_names(Project& project);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_PROJECT_PLATFORM_H_
