// The project that a Composer command uses when the working directory holds
// no manifest: Composer 2 then offers the manifest of the nearest parent
// folder (Application::doRun, "use-parent-dir"), and runs in that folder.
// Composer asks before it takes one; a Tab cannot ask, so it takes only a
// manifest the user's own: below the user's home, in a folder and a file
// the user owns and no one else may write.
#ifndef TABRAKE_COMPOSER_PARENT_PROJECT_H_
#define TABRAKE_COMPOSER_PARENT_PROJECT_H_

#include <optional>
#include <string>

#include "composer/composer_paths.h"

namespace tabrake {

// Returns the nearest parent folder of the working directory (its physical
// path, as getcwd gives it) that holds the manifest, named as
// manifest_path names it ($COMPOSER or composer.json) and found in any
// form a stat follows to. As Composer's search does, it stops at the
// user's home ($HOME, resolved), looking neither there nor in "/".
//
// Returns nothing when the working directory holds the manifest itself;
// when Composer's own config.json (in `composer_home`, as composer_home
// gave it) sets "use-parent-dir" to false; when $HOME is unset or cannot
// be resolved, or the working directory is not below it (so that no
// manifest in /tmp or another user's folder is ever taken); when no folder
// up to the home holds one; and when the nearest that does, or its
// manifest, is not the user's own (owned by the effective user, writable
// by no other: not by all, and by its group only when that is the user's
// own group). A farther folder is then not looked at either: it is not
// the project Composer would take.
std::optional<std::string> parent_project_dir(
    const ComposerEnvironment& environment,
    const std::optional<std::string>& composer_home);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_PARENT_PROJECT_H_
