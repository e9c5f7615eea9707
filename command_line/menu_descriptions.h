// What zsh's and fish's menus show beside a package or a script: the
// project's own texts, made safe to print (display_text).
#ifndef TABRAKE_COMMAND_LINE_MENU_DESCRIPTIONS_H_
#define TABRAKE_COMMAND_LINE_MENU_DESCRIPTIONS_H_

#include <string>
#include <string_view>
#include <vector>

#include "composer/locked_names.h"
#include "composer/manifest_facts.h"
#include "composer/project.h"

namespace tabrake {

// Returns "VERSION DESCRIPTION" of a locked or installed package, or the
// one of them it has, as one line of at most kDisplayCharacters.
std::string package_description(const LockedPackage& package);

// Returns the text Composer's `list` shows for the script command or
// script `script`: its "scripts-descriptions" text in `facts` (nullptr:
// none), else Composer's own words for a script, as one line.
std::string script_description(std::string_view script,
                               const ManifestFacts* facts);

// Appends a tab and package_description to each name of `names` that the
// project's lock or installed.json holds (installed_with_details read
// it); other names stay as they are.
void describe_packages(const Project& project, std::vector<std::string>& names);

}  // namespace tabrake

#endif  // TABRAKE_COMMAND_LINE_MENU_DESCRIPTIONS_H_
