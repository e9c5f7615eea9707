/*
 * Builds the one-line texts that zsh and fish menus show beside candidates: a package's version
 * and description, or a script's declared description, else Composer's text for the command. Every
 * text goes through display_text, and describe_packages appends package texts to names in place.
 */
#include "command_line/menu_descriptions.h"

#include "base/display_text.h"
#include "command_line/command_names.h"

namespace tabrake {

std::string package_description(const LockedPackage& package) {
  return display_text(package.version, package.description);
}

std::string script_description(std::string_view script,
                               const ManifestFacts* facts) {
  // The manifest's "scripts-descriptions" entry is checked first, so it wins over Composer's own
  // text for the same name.
  if (facts != nullptr) {
    const auto found = facts->script_descriptions.find(std::string(script));
    if (found != facts->script_descriptions.end()) {
      return display_text(found->second);
    }
  }
  return display_text(command_description(script));
}

void describe_packages(const Project& project,
                       std::vector<std::string>& names) {
  for (std::string& name : names) {
    const LockedPackage* package = project.installed_package(name);
    if (package == nullptr) continue;
    const std::string text = package_description(*package);
    // A name with no package or an empty text is left without a trailing tab.
    if (!text.empty()) (name += '\t') += text;
  }
}

}  // namespace tabrake
