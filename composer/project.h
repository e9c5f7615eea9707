// The project a Composer command works on: where its files are, resolved
// once from the environment and the command line, and the names it holds,
// each file read at most once.
#ifndef TABRAKE_COMPOSER_PROJECT_H_
#define TABRAKE_COMPOSER_PROJECT_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "base/file_stamp.h"
#include "composer/composer_paths.h"
#include "composer/json_document.h"
#include "composer/locked_names.h"
#include "composer/manifest_facts.h"

namespace tabrake {

// The name Composer gives a root package whose manifest has none.
inline constexpr std::string_view kUnnamedRoot = "__root__";

// What a command line says about where its project is.
struct ProjectPlacement {
  // The folder the command runs in, as an absolute path; "" for the
  // process's working directory.
  std::string_view cwd = {};
  // The NAME=value words before the command, over the shell's variables.
  std::span<const std::string> assignments = {};
  // "global": the project is Composer's home.
  bool global = false;
  // The -d folder, when given.
  std::optional<std::string_view> working_dir = {};
  // What decides whether Composer would take a parent folder's manifest
  // where the working directory has none: the -n option, and the command
  // as may_use_parent_dir takes it.
  bool no_interaction = false;
  std::optional<std::string_view> command = {};
};

// Where Composer finds the files of one command's project.
struct ComposerFiles {
  // The shell's variables with the line's assignments after them.
  ComposerEnvironment environment;
  // The project's folder: "" for the process's working directory.
  std::string directory;
  std::string manifest;  // manifest_path
  std::string lock;      // lock_path of the manifest
  // Composer's home (composer_home), once something has looked it up
  // ("global", the parent-folder search, the vendor and cache folders):
  // finding it looks at the file system.
  std::optional<std::optional<std::string>> home = {};
  // Whether `directory` is a parent folder's, found because the working
  // directory holds no manifest.
  bool parent_folder = false;
};

// Returns where Composer finds the files of the project that `placement`
// names, with `environment` (the shell's, taken over) under the line's
// assignments:
// Composer's home for "global", else the -d folder, else a parent folder
// that holds the manifest where the rule allows one, else the working
// directory. Returns nothing for "global" where Composer has no home.
// Borrows nothing from `placement`.
// Looks at the file system (composer_home, parent_project_dir).
std::optional<ComposerFiles> resolve_composer_files(
    ComposerEnvironment environment, const ProjectPlacement& placement);

// The names of a project that a run has read, each file at most once.
class Project {
 public:
  explicit Project(ComposerFiles files) : files_(std::move(files)) {}

  const ComposerFiles& files() const { return files_; }

  // Returns the manifest's facts, or the error of reading or decoding it;
  // read on first use.
  const Result<ManifestFacts>& manifest();

  // Returns the manifest decoded whole, for the members its facts leave
  // out (bin, repositories, config.platform, config's keys); read on first
  // use, apart from manifest(): only the words that need those members pay
  // for it. Null where the file cannot be read or is not JSON.
  const JsonValue* manifest_document();

  // Returns the manifest's scripts; none when it cannot be read.
  std::span<const std::string> scripts();

  // Returns the packages Composer counts as installed: those of the lock
  // file when it can be read, else those of the installed repository;
  // none when neither can.
  std::vector<std::string> installed();

  // installed(), read with each package's version and description, which
  // are kept for installed_package: the same file, read once.
  std::vector<std::string> installed_with_details();

  // The installed package `name` (in lower case) as installed_with_details
  // read it; nullptr for a name it did not read, or before it ran.
  const LockedPackage* installed_package(std::string_view name) const;

  // Returns the root package's name: the manifest's, else kUnnamedRoot.
  // Nothing when the manifest cannot be read.
  std::optional<std::string> root_name();

  // Returns the vendor folder (vendor_dir), with the manifest's
  // "vendor-dir" where it can be read; worked out once, so that a crafted
  // vendor-dir costs its references once.
  const std::optional<std::string>& vendor_directory();

  // Returns Composer's cache folder (cache_dir_setting), found on first
  // use: only the sets of new packages need it. Nothing where Composer
  // has none.
  const std::optional<std::string>& cache_directory();

  // Fails where the manifest, or a lock or installed.json that exists,
  // cannot be read through as text (check_readable_text): then no word of
  // the line is answered, and none is handed to a reader that would not
  // stop on it. A text that is not JSON passes: every reader ends on it.
  // With `stamps`, stamps each of the three files before it is read.
  Result<void> check_readable(FileStamps* stamps = nullptr);

  // Returns Composer's home (composer_home), looked up on first use;
  // nothing where Composer has none.
  const std::optional<std::string>& home();

 private:
  ComposerFiles files_;
  std::optional<Result<ManifestFacts>> manifest_;
  std::optional<std::optional<JsonDocument>> document_;
  std::optional<std::optional<std::string>> vendor_;
  std::optional<std::optional<std::string>> cache_;
  // installed_with_details' packages, names in lower case, in text order,
  // and by name.
  std::vector<LockedPackage> details_;
  std::unordered_map<std::string_view, const LockedPackage*> by_name_;
};

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_PROJECT_H_
