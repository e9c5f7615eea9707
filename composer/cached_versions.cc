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
#include "composer/package_names.h"
#include "json/json_reader.h"
#include "json/value_skipper.h"
#include "json/value_walker.h"

namespace tabrake {
namespace {

// The most repository folders of the cache looked into.
constexpr std::size_t kMostRepositories = 64;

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

using namespace decoding;

// One entry of the package's list as its text gives it: each of the two
// fields absent, a string, or another value.
struct Field {
  enum class State : unsigned char { kAbsent, kText, kOther };
  State state = State::kAbsent;
  std::string text;
};

struct Entry {
  std::optional<std::string> key;  // Composer 1: the member's name
  Field fields[2] = {};            // "version", "version_normalized"
};

// The package's list, as a handler of the walk of the whole text: only
// the top-level "packages" object, the package's member in it and that
// member's entries are walked; every other value is skipped whole,
// without building anything. The walk keeps no recursion and the
// entries are bounded, so neither a deep nor a long text costs more than
// its reading.
struct ListHandler : WalkHandler<kDecoded> {
  std::string_view package;
  std::size_t most;
  std::vector<Entry> entries = {};
  std::string minified = {};
  // The member whose value comes next, at each depth that matters.
  bool packages_next = false;  // depth 1: "packages"
  bool minified_next = false;  // depth 1: "minified"
  bool list_next = false;      // depth 2: the package's own
  bool in_list = false;        // the package's list is being walked
  bool list_is_object = false;
  std::optional<std::string> key_next = {};  // depth 3, Composer 1
  bool entry_open = false;                   // depth 3: the entry being walked
  int field_next = -1;  // depth 4: 0 "version", 1 "version_normalized"

  Visit skip() { return skip_value(reader) ? Visit::kTaken : Visit::kFailed; }

  bool open_here(char bracket) {
    return !reader.at_end() && reader.peek() == bracket;
  }

  Visit value(std::size_t depth) {
    switch (depth) {
      case 0:
        return Visit::kWalk;
      case 1:
        if (minified_next && open_here('"')) {
          ++reader.p;
          StringToken token;
          if (!reader.scan_string<kDecoded>(token)) return Visit::kFailed;
          minified.assign(token.bytes);
          return Visit::kTaken;
        }
        if (packages_next && open_here('{')) return Visit::kWalk;
        return skip();
      case 2:
        in_list = false;
        key_next.reset();
        if (list_next && (open_here('[') || open_here('{'))) {
          // A repeated member replaces what the earlier one gave.
          entries.clear();
          in_list = true;
          list_is_object = open_here('{');
          return Visit::kWalk;
        }
        return skip();
      case 3:
        entry_open = false;
        if (in_list && open_here('{') && entries.size() < most) {
          entries.emplace_back().key = key_next;
          entry_open = true;
          return Visit::kWalk;
        }
        return skip();
      case 4:
        if (entry_open && field_next >= 0) {
          Field& field = entries.back().fields[field_next];
          if (open_here('"')) {
            ++reader.p;
            StringToken token;
            if (!reader.scan_string<kDecoded>(token)) return Visit::kFailed;
            field = {Field::State::kText, std::string(token.bytes)};
            return Visit::kTaken;
          }
          field = {Field::State::kOther, {}};
        }
        return skip();
      default:
        return skip();
    }
  }

  bool name(std::size_t depth) {
    StringToken token;
    if (!reader.scan_string<kDecoded>(token)) return false;
    const std::string_view key = token.bytes;
    switch (depth) {
      case 1:
        packages_next = key == "packages";
        minified_next = key == "minified";
        break;
      case 2:
        list_next = key == package;
        break;
      case 3:
        if (list_is_object) key_next.emplace(key);
        break;
      case 4:
        field_next = key == "version"              ? 0
                     : key == "version_normalized" ? 1
                                                   : -1;
        break;
      default:
        break;
    }
    return true;
  }

  bool close(std::size_t depth, bool /*object*/) {
    if (depth == 3) in_list = false;  // the list has ended
    return true;
  }
};

}  // namespace

std::vector<PackageVersion> metadata_versions(std::string_view text,
                                              std::string_view package,
                                              std::size_t most) {
  std::vector<PackageVersion> versions;
  JsonReader reader(text);
  ListHandler handler{{reader}, package, most};
  if (!walk_value<kDecoded>(reader, handler)) {
    return versions;
  }
  reader.skip_whitespace();
  if (!reader.at_end()) return versions;
  // Composer expands a list only where "minified" says its form.
  const bool minified = handler.minified == "composer/2.0";
  // The two fields as the expansion has them so far: each entry of a
  // minified list changes only what it names.
  std::optional<std::string_view> fields[2];
  for (const Entry& entry : handler.entries) {
    for (int i = 0; i < 2; ++i) {
      const Field& field = entry.fields[i];
      if (!minified) fields[i].reset();
      if (field.state == Field::State::kAbsent) continue;
      if (field.state == Field::State::kOther ||
          (minified && field.text == "__unset")) {
        fields[i].reset();
      } else {
        fields[i] = field.text;
      }
    }
    std::optional<std::string_view> pretty = fields[0];
    if (!pretty && entry.key && !minified) pretty = *entry.key;
    add_version(pretty, fields[1], versions);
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
