#include "composer/parent_project.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "base/working_directory.h"
#include "composer/manifest_facts.h"
#include "base/read_file.h"

namespace tabrake {
namespace {

// The commands after which Composer never takes a parent folder's
// manifest.
constexpr std::string_view kOwnFolderCommands[] = {
    "list",   "init",         "about",          "help",    "diagnose",
    "global", "self-update",  "create-project", "outdated"};

bool exists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

// PHP's dirname() of an absolute path without a trailing slash.
std::string parent_of(const std::string& dir) {
  const std::size_t slash = dir.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : dir.substr(0, slash);
}

// Whether Composer's own config.json says never to use a parent folder's
// manifest. A config.json that cannot be read says nothing.
bool parent_dir_refused(const ComposerEnvironment& environment) {
  const std::optional<std::string> home = composer_home(environment);
  if (!home) return false;
  Result<std::string> text = read_manifest((*home + "/config.json").c_str());
  if (!text) return false;
  const Result<ManifestFacts> facts = read_manifest_facts(std::move(*text));
  return facts && facts->parent_dir_refused;
}

// The user's home as Composer compares folders with it: the real path of
// $HOME, else of "/"; nothing where that cannot be resolved.
std::optional<std::string> real_home(const ComposerEnvironment& environment) {
  std::optional<std::string_view> home = environment_value(environment, "HOME");
  if (!php_true(home)) home = environment_value(environment, "USERPROFILE");
  if (!php_true(home)) home = "/";
  char resolved[PATH_MAX];
  if (::realpath(std::string(*home).c_str(), resolved) == nullptr) {
    return std::nullopt;
  }
  return std::string(resolved);
}

}  // namespace

std::optional<std::string> parent_project_dir(
    const ComposerEnvironment& environment, std::string_view cwd_given) {
  const std::string manifest = manifest_path(environment, "");
  if (exists(manifest_path(environment, cwd_given))) return std::nullopt;
  const Result<std::string> cwd = cwd_given.empty()
                                      ? working_directory()
                                      : Result<std::string>(cwd_given);
  if (!cwd || !cwd->starts_with('/')) return std::nullopt;
  if (parent_dir_refused(environment)) return std::nullopt;
  const std::optional<std::string> home = real_home(environment);
  for (std::string dir = parent_of(*cwd); parent_of(dir) != dir && dir != home;
       dir = parent_of(dir)) {
    if (exists(dir + "/" + manifest)) return dir;
  }
  return std::nullopt;
}

bool may_use_parent_dir(const ComposerEnvironment& environment,
                        bool no_interaction,
                        std::optional<std::string_view> command) {
  if (no_interaction ||
      php_true(environment_value(environment, "COMPOSER_NO_INTERACTION"))) {
    return false;
  }
  return !command ||
         std::find(std::begin(kOwnFolderCommands), std::end(kOwnFolderCommands),
                   *command) == std::end(kOwnFolderCommands);
}

}  // namespace tabrake
