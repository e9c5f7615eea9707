#include "composer/parent_project.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "base/read_file.h"
#include "base/working_directory.h"
#include "composer/manifest_facts.h"

namespace tabrake {
namespace {

// The commands after which Composer never takes a parent folder's
// manifest.
constexpr std::string_view kOwnFolderCommands[] = {
    "list",   "init",        "about",          "help",    "diagnose",
    "global", "self-update", "create-project", "outdated"};

bool exists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

// Whether what `path` leads to is the user's own: owned by the effective
// user, and writable by no one else. Another user who may write the folder
// or the manifest decides what a Tab offers, and where it looks.
bool owned_by_user(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return false;
  if (status.st_uid != ::geteuid()) return false;
  if ((status.st_mode & S_IWOTH) != 0) return false;
  return (status.st_mode & S_IWGRP) == 0 || status.st_gid == ::getegid();
}

// PHP's dirname() of an absolute path without a trailing slash.
std::string parent_of(const std::string& dir) {
  const std::size_t slash = dir.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : dir.substr(0, slash);
}

// Whether Composer's own config.json says never to use a parent folder's
// manifest. A config.json that cannot be read says nothing.
bool parent_dir_refused(const std::optional<std::string>& composer_home) {
  if (!composer_home) return false;
  Result<std::string> text =
      read_manifest((*composer_home + "/config.json").c_str());
  if (!text) return false;
  const Result<ManifestFacts> facts = read_manifest_facts(std::move(*text));
  return facts && facts->parent_dir_refused;
}

// The real path of $HOME; nothing when it is unset, PHP-false or cannot be
// resolved. Composer falls back to "/" there, which would let any folder
// of the system hold the project.
std::optional<std::string> real_home(const ComposerEnvironment& environment) {
  const std::optional<std::string_view> home =
      environment_value(environment, "HOME");
  if (!php_true(home)) return std::nullopt;
  char resolved[PATH_MAX];
  if (::realpath(std::string(*home).c_str(), resolved) == nullptr) {
    return std::nullopt;
  }
  return std::string(resolved);
}

// Whether `dir` is below `home`, both real paths.
bool is_below(std::string_view dir, std::string_view home) {
  if (home == "/") return dir != "/";
  return dir.size() > home.size() && dir.starts_with(home) &&
         dir[home.size()] == '/';
}

}  // namespace

std::optional<std::string> parent_project_dir(
    const ComposerEnvironment& environment,
    const std::optional<std::string>& composer_home,
    std::string_view cwd_given) {
  const std::string manifest = manifest_path(environment, "");
  if (exists(manifest_path(environment, cwd_given))) return std::nullopt;
  const Result<std::string> cwd =
      cwd_given.empty() ? working_directory() : Result<std::string>(cwd_given);
  if (!cwd || !cwd->starts_with('/')) return std::nullopt;
  const std::optional<std::string> home = real_home(environment);
  if (!home || !is_below(*cwd, *home)) return std::nullopt;
  if (parent_dir_refused(composer_home)) return std::nullopt;
  for (std::string dir = parent_of(*cwd); parent_of(dir) != dir && dir != *home;
       dir = parent_of(dir)) {
    const std::string path = dir + "/" + manifest;
    if (!exists(path)) continue;
    if (owned_by_user(dir) && owned_by_user(path)) return dir;
    return std::nullopt;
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
