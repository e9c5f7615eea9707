// The files and folders an answer depends on, for the stamps a shell keeps
// the answer by (base/file_stamp.h). Each reader stamps what it reads as it
// reads it: Project::check_readable the manifest, the lock and
// installed.json; the listings of package_folders.h their folders; the
// engine the bin folder and the config files. What is left is what decides
// where those files are, which no reader reads.
#ifndef TABRAKE_COMPOSER_ANSWER_FILES_H_
#define TABRAKE_COMPOSER_ANSWER_FILES_H_

#include "base/file_stamp.h"
#include "composer/project.h"

namespace tabrake {

// Stamps what decides where `project`'s files are, after the readers:
// the folders that decided Composer's home and cache where the home was
// looked up (home_deciding_folders). Refuses to keep the answer where the
// project's folder depends on more than stamps can show: where its
// manifest is absent (Composer would look in other folders), or was
// found in a parent folder (the folders between may come to hold one).
void stamp_project_placement(const Project& project, FileStamps& stamps);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_ANSWER_FILES_H_
