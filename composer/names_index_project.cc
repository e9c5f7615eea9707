/*
 * Looks up a project's package names in the names index of its repositories, and starts a
 * background refresh when that index is missing or old. The manifest's repositories and those of
 * the global config.json decide, through index_key, both the index file and its lock file.
 * index_names reads the file, and its modification time is compared with index_max_age. The
 * refresh only starts here, so this Tab still answers from the index as it is now.
 */
#include "composer/names_index_project.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <utility>

#include "composer/json_document.h"
#include "composer/names_index.h"
#include "composer/names_index_refresh.h"
#include "composer/names_index_repositories.h"

namespace tabrake {

namespace {

// A refresh that failed is tried again after this many seconds at most.
constexpr std::int64_t kRefreshRetry = 600;

// Null where no global config was read, so that indexed_repositories sees the manifest's
// repositories alone.
const JsonValue* value_of(const std::optional<JsonDocument>& document) {
  return document ? &document->value : nullptr;
}

}  // namespace

std::optional<std::vector<std::string>> indexed_package_names(
    Project& project, std::string_view prefix, std::size_t most,
    FileStamps* stamps) {
  const ComposerEnvironment& environment = project.files().environment;
  std::optional<std::string> folder = names_index_folder(environment);
  if (!folder) return std::nullopt;
  std::optional<JsonDocument> global_config;
  if (const std::optional<std::string>& home = project.home()) {
    const std::string config_path = *home + "/config.json";
    if (stamps != nullptr) stamps->add(config_path);
    global_config = read_json_document(config_path.c_str());
  }
  const IndexedRepositories repositories = indexed_repositories(
      project.manifest_document(), value_of(global_config));
  const std::string key = index_key(repositories);
  const std::string names_path = *folder + "/" + key + ".names";

  // The caller drops names the manifest already requires, so that many more are asked for to leave
  // it `most`.
  if (const Result<ManifestFacts>& facts = project.manifest()) {
    most += facts->requirements.size();
  }
  if (stamps != nullptr) stamps->add(names_path);
  std::optional<IndexNames> found =
      index_names(names_path.c_str(), prefix, most);
  const std::optional<std::int64_t> max_age = index_max_age(environment);
  // Due when the index is absent or its age has reached max_age; with refreshes off there is no
  // max_age, and a missing index stays missing.
  const bool due =
      max_age && (!found || std::time(nullptr) - found->modified >= *max_age);
  if (due) {
    if (std::optional<std::string> composer = composer_on_path(environment)) {
      const IndexRefresh refresh{
          .folder = *folder,
          .names_path = names_path,
          .lock_path = *folder + "/" + key + ".lock",
          .composer = std::move(*composer),
          .manifest = refresh_manifest(repositories),
          .environment = refresh_environment(environment)};
      // With a max age of 60 a failed refresh is retried after 60 seconds; with a day, after 600.
      start_index_refresh(refresh, std::min(*max_age, kRefreshRetry));
    }
  }
  if (!found) return std::nullopt;
  return std::move(found->names);
}

}  // namespace tabrake
