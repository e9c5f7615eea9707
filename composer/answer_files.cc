/*
 * Adds to a project's stamps its manifest and, where the home was looked up, the folders that
 * chose it.
 */
#include "composer/answer_files.h"

#include <string>

#include "composer/composer_paths.h"

namespace tabrake {

void stamp_project_placement(const Project& project, FileStamps& stamps) {
  const ComposerFiles& files = project.files();
  if (files.parent_folder || !stamps.add(files.manifest)) stamps.refuse();
  if (!files.home) return;
  // home_deciding_folders gives nothing when COMPOSER_HOME is PHP-true or HOME is PHP-false.
  for (const std::string& folder : home_deciding_folders(files.environment)) {
    stamps.add(folder);
  }
}

}  // namespace tabrake
