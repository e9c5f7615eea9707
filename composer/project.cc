/*
 * Works out which folder a Composer command's project lives in and where its manifest and lock
 * are, then reads that project's files lazily and keeps each result. resolve_composer_files tries
 * "global", -d, a parent folder and the working directory in that order; Project then reads the
 * manifest, decoded document, vendor folder, cache folder and home at most once each.
 * installed_package only answers after installed_with_details has run, and its map points into the
 * packages that call kept.
 */
#include "composer/project.h"

#include <algorithm>
#include <utility>

#include "base/read_file.h"
#include "base/readable_text.h"
#include "base/strings.h"
#include "composer/locked_names.h"
#include "composer/parent_project.h"

namespace tabrake {
namespace {

// `path` as seen from the folder `cwd` ("" for the working directory).
std::string in_folder(std::string_view cwd, std::string_view path) {
  // Absolute paths and a process-relative cwd leave `path` as it is; an empty `path` gives the
  // folder itself. Example: ("/w", "sub") gives "/w/sub", ("/w", "") gives "/w".
  if (cwd.empty() || path.starts_with('/')) return std::string(path);
  std::string joined(cwd);
  if (!path.empty()) {
    joined += '/';
    joined += path;
  }
  return joined;
}

}  // namespace

std::optional<ComposerFiles> resolve_composer_files(
    ComposerEnvironment environment, const ProjectPlacement& placement) {
  ComposerFiles files;
  files.environment = std::move(environment);
  // Variables set on the line are Composer's environment too (COMPOSER,
  // COMPOSER_HOME, ...), over those of the shell.
  files.environment.variables.insert(files.environment.variables.end(),
                                     placement.assignments.begin(),
                                     placement.assignments.end());
  // Looks up Composer's home only on the branches that need it, and only once; the outer optional
  // records the lookup and the inner one whether a home exists. The value moves into the Project
  // with `files`, so Project::home reuses it.
  const auto home = [&files]() -> const std::optional<std::string>& {
    if (!files.home) files.home.emplace(composer_home(files.environment));
    return *files.home;
  };
  if (placement.global) {
    if (!home()) return std::nullopt;
    // A relative home is taken from the command's folder, not the process's.
    files.directory = in_folder(placement.cwd, *home());
  } else if (placement.working_dir) {
    files.directory = in_folder(placement.cwd, *placement.working_dir);
  } else if (may_use_parent_dir(files.environment, placement.no_interaction,
                                placement.command)) {
    std::optional<std::string> parent =
        parent_project_dir(files.environment, home(), placement.cwd);
    files.parent_folder = parent.has_value();
    // With no parent folder found, the working directory stays, possibly "".
    files.directory = parent ? std::move(*parent) : std::string(placement.cwd);
  } else {
    files.directory = placement.cwd;
  }
  // The manifest is named inside the chosen folder, and the lock is derived from the manifest's
  // path.
  files.manifest = manifest_path(files.environment, files.directory);
  files.lock = lock_path(files.manifest);
  return files;
}

const Result<ManifestFacts>& Project::manifest() {
  // A failed read is kept too, so an unreadable manifest is not tried again.
  if (!manifest_) {
    Result<std::string> text = read_manifest(files_.manifest.c_str());
    if (text) {
      manifest_.emplace(read_manifest_facts(std::move(*text)));
    } else {
      manifest_.emplace(std::unexpected(std::move(text.error())));
    }
  }
  return *manifest_;
}

const JsonValue* Project::manifest_document() {
  if (!document_)
    document_.emplace(read_json_document(files_.manifest.c_str()));
  // The outer optional records that a read was tried; a failed read leaves the inner one empty and
  // gives null.
  return *document_ ? &(*document_)->value : nullptr;
}

std::span<const std::string> Project::scripts() {
  const Result<ManifestFacts>& facts = manifest();
  // The span views the kept facts, so it stays valid as long as this Project does.
  return facts ? std::span<const std::string>(facts->scripts)
               : std::span<const std::string>();
}

std::vector<std::string> Project::installed() {
  // The lock wins; installed.json is read only when the lock cannot be.
  if (Result<std::vector<std::string>> names =
          read_locked_names_file(files_.lock.c_str())) {
    return std::move(*names);
  }
  const std::optional<std::string>& vendor = vendor_directory();
  if (!vendor) return {};
  Result<std::vector<std::string>> names =
      read_installed_names_file(installed_json_path(*vendor).c_str());
  return names ? std::move(*names) : std::vector<std::string>();
}

std::vector<std::string> Project::installed_with_details() {
  Result<std::vector<LockedPackage>> packages =
      read_locked_packages_file(files_.lock.c_str());
  if (!packages) {
    const std::optional<std::string>& vendor = vendor_directory();
    if (!vendor) return {};
    packages =
        read_installed_packages_file(installed_json_path(*vendor).c_str());
    if (!packages) return {};
  }
  std::vector<std::string> names;
  names.reserve(packages->size());
  // The returned names keep their case, because each is copied before the kept one is lowered for
  // lookup.
  for (LockedPackage& package : *packages) {
    names.push_back(package.name);
    lower_ascii(package.name);
  }
  // by_name_'s keys view the names inside details_, so the map is cleared and rebuilt right after
  // the vector is replaced.
  details_ = std::move(*packages);
  // A repeated name: its last counts, as in Composer's repository.
  by_name_.clear();
  by_name_.reserve(details_.size());
  for (const LockedPackage& package : details_) {
    by_name_.insert_or_assign(package.name, &package);
  }
  return names;
}

const LockedPackage* Project::installed_package(std::string_view name) const {
  // The key is not lowered here: callers pass lower case.
  const auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : found->second;
}

std::optional<std::string> Project::root_name() {
  const Result<ManifestFacts>& facts = manifest();
  if (!facts) return std::nullopt;
  // A readable manifest with no name gives "__root__".
  return facts->name.value_or(std::string(kUnnamedRoot));
}

const std::optional<std::string>& Project::home() {
  // Shares the cache that resolve_composer_files filled, so the home is looked up at most once per
  // project.
  if (!files_.home) files_.home.emplace(composer_home(files_.environment));
  return *files_.home;
}

const std::optional<std::string>& Project::cache_directory() {
  if (!cache_) {
    cache_.emplace(
        cache_dir_setting(files_.environment, home(), files_.directory));
  }
  return *cache_;
}

const std::optional<std::string>& Project::vendor_directory() {
  if (!vendor_) {
    const Result<ManifestFacts>& facts = manifest();
    // An unreadable manifest passes no vendor-dir, leaving vendor_dir to its other sources.
    vendor_.emplace(vendor_dir(files_.environment, home(), files_.directory,
                               facts ? facts->vendor_dir : std::nullopt));
  }
  return *vendor_;
}

Result<void> Project::check_readable(FileStamps* stamps) {
  // Stamps come before the reads, so a change made during them shows as stale.
  if (stamps != nullptr) {
    stamps->add(files_.manifest);
    stamps->add(files_.lock);
  }
  Result<void> readable = check_readable_text(files_.manifest.c_str());
  // Stops at the first file that fails: the lock is checked only after the manifest passes,
  // installed.json only after both.
  if (readable) readable = check_readable_text(files_.lock.c_str());
  if (readable) {
    if (const std::optional<std::string>& vendor = vendor_directory()) {
      const std::string installed = installed_json_path(*vendor);
      if (stamps != nullptr) stamps->add(installed);
      readable = check_readable_text(installed.c_str());
    } else if (stamps != nullptr) {
      // Where Composer finds no vendor folder, its home or a setting
      // decided: nothing to stamp.
      stamps->refuse();
    }
  }
  return readable;
}

}  // namespace tabrake
