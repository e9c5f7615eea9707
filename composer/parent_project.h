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
#include <string_view>

#include "composer/composer_paths.h"

namespace tabrake {

// Returns the nearest parent folder of `cwd` (an absolute physical path;
// "" for the working directory, as getcwd gives it) that holds the
// manifest, named as
// manifest_path names it ($COMPOSER or composer.json) and found in any
// form a stat follows to. As Composer's search does, it stops at the
// user's home ($HOME, resolved), looking neither there nor in "/".
//
// Returns nothing when `cwd` holds the manifest itself;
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
    const std::optional<std::string>& composer_home, std::string_view cwd);

// Returns whether Composer, running the command `command` where the
// working directory holds no manifest, would look in parent folders: only
// where it may ask (neither `no_interaction`, the -n option, nor
// COMPOSER_NO_INTERACTION), and never for the commands that work in their
// own folder (list, init, about, help, diagnose, global, self-update,
// create-project, outdated; Application::doRun). `command` is a command's
// full name, or nothing for one that is not Composer's own (a script, an
// unknown word) or not typed yet, which would.
bool may_use_parent_dir(const ComposerEnvironment& environment,
                        bool no_interaction,
                        std::optional<std::string_view> command);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_PARENT_PROJECT_H_
