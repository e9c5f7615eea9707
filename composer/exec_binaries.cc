#include "composer/exec_binaries.h"

#include <algorithm>
#include <expected>

#include "base/folder_reader.h"
#include "json/json_value.h"

namespace tabrake {

namespace {

constexpr std::string_view kVendorReference = "{$vendor-dir}";

std::string_view trim_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
    path.remove_suffix(1);
  }
  return path;
}

// The names in the folder `path` (the path itself followed if a link),
// hidden ones left out, sorted, at most `budget` entries read. The entries
// themselves are never opened.
std::vector<std::string> folder_names(const std::string& path,
                                      std::size_t budget) {
  std::vector<std::string> names;
  FolderReader reader;
  if (reader.open(path.c_str(), /*follow_link=*/true) != 0) return names;
  while (budget > 0) {
    const std::optional<std::expected<FolderEntry, int>> entry = reader.next();
    if (!entry || !*entry) break;
    --budget;
    if ((*entry)->name.front() != '.') names.emplace_back((*entry)->name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::optional<std::string> bin_dir(
    const ComposerEnvironment& environment,
    const std::optional<std::string>& vendor_dir, std::string_view project_dir,
    const std::optional<std::string>& manifest_bin_dir) {
  std::string value = manifest_bin_dir.value_or("{$vendor-dir}/bin");
  // A set variable wins even when empty.
  if (std::optional<std::string_view> set =
          environment_value(environment, "COMPOSER_BIN_DIR")) {
    value = std::string(*set);
  }
  std::string path;
  if (value.starts_with(kVendorReference)) {
    if (!vendor_dir) return std::nullopt;
    path = *vendor_dir + value.substr(kVendorReference.size());
  } else {
    path = value;
  }
  // Other references, "~" and variables are Composer's to expand.
  if (path.find("{$") != std::string::npos || path.starts_with('~') ||
      path.starts_with('$') || path.starts_with('%')) {
    return std::nullopt;
  }
  path = std::string(trim_trailing_slashes(path));
  if (value.starts_with(kVendorReference) || path.starts_with('/')) {
    return path;
  }
  if (project_dir.empty()) return path.empty() ? "./" : path;
  return std::string(project_dir) + "/" + path;
}

bool is_binary_name(std::string_view name) {
  if (name.empty() || name.size() > 255 || name.front() == '-') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') ||
           std::string_view("._+-@:,=~%").find(c) != std::string_view::npos;
  });
}

std::vector<std::string> exec_binaries(std::string_view bin_dir,
                                       std::span<const std::string> own_bins,
                                       std::size_t entry_budget) {
  // Whole paths, as ExecCommand compares them to spot a ".bat" copy.
  std::vector<std::string> paths;
  for (std::string& name : folder_names(std::string(bin_dir), entry_budget)) {
    paths.push_back(std::string(bin_dir) + "/" + name);
  }
  paths.insert(paths.end(), own_bins.begin(), own_bins.end());
  std::vector<std::string> offered;
  const std::string* previous = nullptr;
  for (const std::string& path : paths) {
    const bool bat_copy = previous != nullptr && path == *previous + ".bat";
    previous = &path;
    if (bat_copy) continue;
    // PHP's basename(): the last component, trailing slashes ignored.
    const std::string_view trimmed = trim_trailing_slashes(path);
    const std::string_view name = trimmed.substr(trimmed.rfind('/') + 1);
    if (is_binary_name(name)) offered.emplace_back(name);
  }
  return offered;
}

namespace {

// The string member `name` of `object`, if it is one.
std::optional<std::string> string_member(const JsonValue* object,
                                         std::string_view name) {
  const JsonObject* members = object == nullptr ? nullptr : as_object(*object);
  if (members == nullptr) return std::nullopt;
  for (const JsonMember& member : members->members) {
    if (member.name != name) continue;
    if (const auto* text = std::get_if<std::string_view>(&member.value.value)) {
      return std::string(*text);
    }
  }
  return std::nullopt;
}

// exec's binaries: the bin folder's entries and the manifest's own "bin"
// files. Fails with the manifest's error, as Composer's own needs it.
}  // namespace

Result<std::vector<std::string>> project_binaries(Project& project,
                                                  FileStamps* stamps) {
  const Result<ManifestFacts>& facts = project.manifest();
  if (!facts) return std::unexpected(facts.error());
  const ComposerFiles& files = project.files();
  // The facts hold neither "bin" nor config.bin-dir.
  const JsonValue* root = project.manifest_document();
  const JsonObject* members = root == nullptr ? nullptr : as_object(*root);
  std::vector<std::string> own;
  const JsonValue* config = nullptr;
  if (members != nullptr) {
    for (const JsonMember& member : members->members) {
      if (member.name == "config") config = &member.value;
      if (member.name != "bin") continue;
      const JsonValue::Kinds& bin = member.value.value;
      if (const auto* one = std::get_if<std::string_view>(&bin)) {
        own.emplace_back(*one);
      } else if (const auto* list = std::get_if<JsonArray>(&bin)) {
        for (const JsonValue& entry : *list) {
          if (const auto* text = std::get_if<std::string_view>(&entry.value)) {
            own.emplace_back(*text);
          }
        }
      }
    }
  }
  const std::optional<std::string> folder =
      bin_dir(files.environment, project.vendor_directory(), files.directory,
              string_member(config, "bin-dir"));
  if (stamps != nullptr) {
    if (folder) {
      stamps->add(*folder);
    } else {
      stamps->refuse();
    }
  }
  // Without a folder Composer would still offer its own files; an empty
  // path lists nothing.
  return exec_binaries(folder.value_or(""), own);
}

}  // namespace tabrake
