#include "composer/cached_versions.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "base/folder_reader.h"
#include "base/read_file.h"
#include "base/utf8.h"
#include "composer/json_document.h"
#include "composer/package_names.h"

namespace tabrake {
namespace {

// The most repository folders of the cache looked into.
constexpr std::size_t kMostRepositories = 64;

const JsonValue* member(const JsonValue& value, std::string_view name) {
  const JsonObject* object = as_object(value);
  if (object == nullptr) return nullptr;
  // Members are sorted by name as bytes.
  const auto found = std::lower_bound(
      object->members.begin(), object->members.end(), name,
      [](const JsonMember& m, std::string_view key) { return m.name < key; });
  if (found == object->members.end() || found->name != name) return nullptr;
  return &found->value;
}

std::optional<std::string_view> text_of(const JsonValue* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* text = std::get_if<std::string_view>(&value->value)) {
    return *text;
  }
  return std::nullopt;
}

// Whether a version may be offered to a shell: nothing that a shell would
// take as a word break, quote or control byte.
bool is_version_text(std::string_view version) {
  if (version.empty() || version.size() > 128) return false;
  return std::all_of(version.begin(), version.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z') || c == '.' || c == '_' || c == '-' ||
           c == '+' || c == '/' || c == '@';
  });
}

void add_version(std::optional<std::string_view> pretty,
                 std::optional<std::string_view> normalized,
                 std::vector<PackageVersion>& out) {
  if (!pretty || !is_version_text(*pretty)) return;
  const std::string_view order =
      normalized && is_version_text(*normalized) ? *normalized : *pretty;
  out.push_back({std::string(*pretty), std::string(order)});
}

// Reads at most kMostMetadataBytes + 1 bytes of the regular file `path`,
// without waiting on what is no regular file; nothing when it cannot be
// read, is larger or is not UTF-8.
std::optional<std::string> read_metadata(const std::string& path) {
  Result<RegularFile> file = open_regular_file(path.c_str());
  if (!file) return std::nullopt;
  std::string text;
  text.resize(std::min(file->size, kMostMetadataBytes) + 1);
  std::size_t filled = 0;
  bool failed = false;
  while (true) {
    if (filled == text.size()) {
      if (text.size() > kMostMetadataBytes) break;
      text.resize(std::min(text.size() * 2, kMostMetadataBytes + 1));
    }
    const ssize_t got =
        ::read(file->fd, text.data() + filled, text.size() - filled);
    if (got < 0 && errno == EINTR) continue;  // a signal: read again
    if (got < 0) failed = true;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(file->fd);
  if (failed || filled > kMostMetadataBytes) return std::nullopt;
  text.resize(filled);
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace

std::vector<PackageVersion> metadata_versions(std::string text,
                                              std::string_view package,
                                              std::size_t most) {
  std::vector<PackageVersion> versions;
  Result<JsonDocument> document = decode_document(std::move(text));
  if (!document) return versions;
  const JsonValue* packages = member(document->value, "packages");
  const JsonValue* list =
      packages == nullptr ? nullptr : member(*packages, package);
  if (list == nullptr) return versions;
  if (const auto* by_version = as_object(*list)) {
    // Composer 1: each member a version's record.
    for (const JsonMember& entry : by_version->members) {
      if (versions.size() >= most) break;
      const std::optional<std::string_view> pretty =
          text_of(member(entry.value, "version"));
      add_version(pretty ? pretty : entry.name,
                  text_of(member(entry.value, "version_normalized")), versions);
    }
    return versions;
  }
  const auto* entries = std::get_if<JsonArray>(&list->value);
  if (entries == nullptr) return versions;
  const bool minified = member(document->value, "minified") != nullptr;
  // The two fields as the expansion has them so far: each entry of a
  // minified list changes only what it names.
  std::optional<std::string_view> pretty;
  std::optional<std::string_view> normalized;
  for (const JsonValue& entry : *entries) {
    if (versions.size() >= most) break;
    if (as_object(entry) == nullptr) continue;
    if (!minified) {
      pretty.reset();
      normalized.reset();
    }
    for (const auto& [name, field] :
         {std::pair{"version", &pretty},
          std::pair{"version_normalized", &normalized}}) {
      const JsonValue* value = member(entry, name);
      if (value == nullptr) continue;
      const std::optional<std::string_view> given = text_of(value);
      if (minified && given == "__unset") {
        field->reset();
      } else {
        *field = given;
      }
    }
    add_version(pretty, normalized, versions);
  }
  return versions;
}

std::vector<std::string> cached_versions(std::string_view cache_dir,
                                         std::string_view package) {
  std::vector<std::string> out;
  if (!is_package_name(package)) return out;
  std::string base(cache_dir);
  if (base.empty() || base.back() != '/') base += '/';
  base += "repo/";
  std::string tilde(package);
  std::replace(tilde.begin(), tilde.end(), '/', '~');
  std::string dollar(package);
  std::replace(dollar.begin(), dollar.end(), '/', '$');
  const std::string files[] = {"provider-" + tilde + ".json",
                               "provider-" + tilde + "~dev.json",
                               "provider-" + dollar + ".json"};
  std::vector<PackageVersion> versions;
  FolderReader reader;
  if (reader.open(base.c_str(), /*follow_link=*/true) != 0) return out;
  std::size_t repositories = 0;
  // Entries read, folders or not: a cache of many files ends the listing.
  std::size_t entries = 0;
  while (repositories < kMostRepositories && entries < 100000) {
    const std::optional<std::expected<FolderEntry, int>> entry = reader.next();
    if (!entry || !*entry) break;
    ++entries;
    if ((*entry)->name.front() == '.' || !reader.leads_to_folder(**entry)) {
      continue;
    }
    ++repositories;
    const std::string folder = base + std::string((*entry)->name) + '/';
    for (const std::string& file : files) {
      if (versions.size() >= kMostVersions) break;
      std::optional<std::string> text = read_metadata(folder + file);
      if (!text) continue;
      std::vector<PackageVersion> found = metadata_versions(
          std::move(*text), package, kMostVersions - versions.size());
      versions.insert(versions.end(), std::make_move_iterator(found.begin()),
                      std::make_move_iterator(found.end()));
    }
  }
  order_versions(versions);
  const auto stable = std::find_if(
      versions.begin(), versions.end(),
      [](const PackageVersion& v) { return is_stable_version(v.normalized); });
  if (stable != versions.end()) out = require_constraints(*stable);
  for (PackageVersion& version : versions) {
    out.push_back(std::move(version.pretty));
  }
  return out;
}

}  // namespace tabrake
