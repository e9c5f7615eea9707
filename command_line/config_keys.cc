/*
 * Builds the setting keys to offer for Composer's config command, following how Composer merges
 * its configuration. Settings are collected from the global config, global auth, the edited file's
 * config and its auth, in that order; most settings keep only the last file's value, while a fixed
 * set accumulates every value. Repositories are tracked apart, by name or list index, and can be
 * disabled by false entries or by redefining packagist.org. In unset mode only keys set by the
 * edited files are listed; otherwise every known setting, its object members, each repository and
 * the package properties are. project_setting_keys reads the files, stamping each first, and
 * passes them in; the result is always sorted without duplicates.
 */
#include "command_line/config_keys.h"

#include <algorithm>
#include <map>
#include <ranges>
#include <span>
#include <string_view>

#include "command_line/option_values.h"
#include "composer/json_document.h"

namespace tabrake {

namespace {

// Linear search that returns the first member named `name`, or nullptr when `value` is null or is
// not an object.
const JsonValue* member(const JsonValue* value, std::string_view name) {
  const JsonObject* object = value == nullptr ? nullptr : as_object(*value);
  if (object == nullptr) return nullptr;
  for (const JsonMember& m : object->members) {
    if (m.name == name) return &m.value;
  }
  return nullptr;
}

// Whether PHP decodes `object` as a list: its names are "0" to "n-1". An
// empty object is one too.
bool is_php_list(const JsonObject& object) {
  // One slot per member, so any name whose index reaches the member count fails the check.
  std::vector<bool> seen(object.members.size(), false);
  for (const JsonMember& m : object.members) {
    // A decimal without a leading zero, below the member count.
    if (m.name.empty() || m.name.size() > 9 ||
        (m.name.size() > 1 && m.name.front() == '0')) {
      return false;
    }
    // The nine-digit limit above keeps this sum far below size_t's range; leading zeros were
    // already refused, so "01" can never stand for 1.
    std::size_t index = 0;
    for (const char c : m.name) {
      if (c < '0' || c > '9') return false;
      index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    // {"1":x,"0":y} passes, while {"0":x,"2":y} fails because 2 is not below the count of 2.
    if (index >= seen.size()) return false;
    seen[index] = true;
  }
  return true;
}

// Composer's flattenSettingKeys: each member's key, and below an object
// that is not a list its members' keys, except below the repositories.
void flatten(const JsonValue& value, const std::string& prefix,
             std::vector<std::string>& keys) {
  const JsonObject* object = as_object(value);
  if (object == nullptr) return;
  for (const JsonMember& m : object->members) {
    // A key joins the prefix to the member name: {"a":{"b":1}} under prefix "" yields "a.b" and
    // then "a".
    std::string key = prefix + std::string(m.name);
    const JsonObject* inner = as_object(m.value);
    // Lists and the entries of "repositories." are not descended into, so only their own keys are
    // listed.
    if (inner != nullptr && !is_php_list(*inner) && prefix != "repositories.") {
      flatten(m.value, key + '.', keys);
    }
    // Children are pushed before their parent; the caller sorts the keys in the end, so this order
    // does not matter.
    keys.push_back(std::move(key));
  }
}

// The settings whose values Composer merges across files instead of
// letting the last file's value replace the earlier ones.
bool merged_setting(std::string_view key) {
  constexpr std::string_view kMerged[] = {
      "bitbucket-oauth", "github-oauth",     "gitlab-oauth",  "gitlab-token",
      "http-basic",      "bearer",           "allow-plugins", "gitlab-domains",
      "github-domains",  "preferred-install"};
  return std::find(std::begin(kMerged), std::end(kMerged), key) !=
         std::end(kMerged);
}

// The merged "config" of Composer's Config::merge: for each setting, the
// values that count, in the order they were merged.
using Settings =
    std::map<std::string, std::vector<const JsonValue*>, std::less<>>;

// Files must be merged in Composer's order, since a later non-merged setting clears what earlier
// files gave it.
void merge_settings(const JsonValue* config, Settings& settings) {
  const JsonObject* object = config == nullptr ? nullptr : as_object(*config);
  if (object == nullptr) return;
  for (const JsonMember& m : object->members) {
    // operator[] creates the entry when it is new, so a key is listed even when its value later
    // turns out not to be an object.
    std::vector<const JsonValue*>& values = settings[std::string(m.name)];
    if (!merged_setting(m.name)) values.clear();
    values.push_back(&m.value);
  }
}

// The repositories as Config::merge keeps them: named ones by name, the
// entries of a list by the index PHP gives them as it appends them.
struct Repositories {
  // Keys in the order they were first set, starting from the default repositories; disable erases
  // them.
  std::vector<std::string> names;
  // The index the next unnamed entry gets; it continues across files, as PHP appends to one array.
  std::size_t next_index = 0;

  void disable(std::string_view name) {
    // A false "packagist" entry disables the default, which is stored as "packagist.org".
    if (name == "packagist") name = "packagist.org";
    std::erase(names, name);
  }

  // Merges one file's "repositories", last entry first, as Composer does;
  // returns the keys it set.
  std::vector<std::string> merge(const JsonValue* repositories) {
    std::vector<std::string> set;
    if (repositories == nullptr) return set;
    // Unnamed (list) entries carry an empty name, which later selects a numeric key.
    std::vector<std::pair<std::string, const JsonValue*>> entries;
    if (const JsonObject* object = as_object(*repositories)) {
      if (is_php_list(*object)) {
        for (const JsonMember& m : object->members)
          entries.emplace_back("", &m.value);
      } else {
        for (const JsonMember& m : object->members) {
          entries.emplace_back(std::string(m.name), &m.value);
        }
      }
    } else if (const auto* array =
                   std::get_if<JsonArray>(&repositories->value)) {
      for (const JsonValue& v : *array) entries.emplace_back("", &v);
    }
    // Entries are walked last first, so a later false entry disables a name before an earlier
    // entry could re-add it, and unnamed entries are numbered from the end: a list [A, B] starting
    // at 0 gives B "0" and A "1".
    for (const auto& [name, repository] : std::views::reverse(entries)) {
      const bool* flag = std::get_if<bool>(&repository->value);
      if (flag != nullptr && !*flag) {
        disable(name);
        continue;
      }
      if (const JsonObject* object = as_object(*repository)) {
        // {"name": false} disables that name, in the same way as a named entry whose value is
        // false.
        if (object->members.size() == 1) {
          const bool* off = std::get_if<bool>(&object->members[0].value.value);
          if (off != nullptr && !*off) {
            disable(object->members[0].name);
            continue;
          }
        }
        if (redefines_packagist(*repository)) disable("packagist.org");
      }
      // A name already in `names` is not added twice, but its key is still reported as set by this
      // file.
      std::string key = name.empty()          ? std::to_string(next_index++)
                        : name == "packagist" ? "packagist.org"
                                              : name;
      if (std::find(names.begin(), names.end(), key) == names.end()) {
        names.push_back(key);
      }
      set.push_back("repositories." + key);
    }
    return set;
  }

  // A Composer repository at packagist.org's address stands in for it.
  static bool redefines_packagist(const JsonValue& repository) {
    // Only a "composer" type with a string url can stand in for packagist.org.
    const JsonValue* type = member(&repository, "type");
    const JsonValue* url = member(&repository, "url");
    const auto* type_text =
        type == nullptr ? nullptr : std::get_if<std::string_view>(&type->value);
    const auto* url_text =
        url == nullptr ? nullptr : std::get_if<std::string_view>(&url->value);
    if (type_text == nullptr || url_text == nullptr ||
        *type_text != "composer") {
      return false;
    }
    // {^https?://(?:[a-z0-9-.]+\.)?packagist.org(/|$)}
    std::string_view rest = *url_text;
    if (rest.starts_with("https://")) {
      rest.remove_prefix(8);
    } else if (rest.starts_with("http://")) {
      rest.remove_prefix(7);
    } else {
      return false;
    }
    // The host runs up to the first '/', or to the end of the url.
    const std::size_t host_end = std::min(rest.find('/'), rest.size());
    const std::string_view host = rest.substr(0, host_end);
    // The pattern's "." before "org" matches any byte.
    auto is_packagist = [](std::string_view h) {
      // 13 is the length of "packagist.org"; the tenth byte is not checked, as the comment above
      // notes.
      return h.size() == 13 && h.starts_with("packagist") && h.ends_with("org");
    };
    if (is_packagist(host)) return true;
    // A subdomain needs at least one byte and a dot before the 13-byte name: "repo.packagist.org"
    // has 18 bytes, "packagist.org" at its end and '.' at index 4.
    if (host.size() < 15 || !is_packagist(host.substr(host.size() - 13)) ||
        host[host.size() - 14] != '.') {
      return false;
    }
    // Everything before that dot must use the pattern's class of lowercase letters, digits, '-'
    // and '.'.
    return std::all_of(host.begin(), host.end() - 14, [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
             c == '.';
    });
  }
};

}  // namespace

std::vector<std::string> config_setting_keys(const ConfigKeySources& sources) {
  Settings settings;
  // Seeds each default key with no values, so defaults are listed even when no file sets them.
  for (std::string_view key : default_setting_keys())
    settings[std::string(key)];
  merge_settings(member(sources.global_config, "config"), settings);
  merge_settings(sources.global_auth, settings);
  merge_settings(member(sources.file, "config"), settings);
  merge_settings(sources.file_auth, settings);

  Repositories repositories;
  for (std::string_view name : default_repositories()) {
    repositories.names.emplace_back(name);
  }
  repositories.merge(member(sources.global_config, "repositories"));
  // Only the edited file's repository keys are kept, for unset mode.
  const std::vector<std::string> file_repositories =
      repositories.merge(member(sources.file, "repositories"));

  std::vector<std::string> keys;
  if (sources.unset) {
    // Only what the edited files set: Composer keeps the keys whose value
    // came last from one of them.
    if (const JsonValue* config = member(sources.file, "config")) {
      flatten(*config, "", keys);
    }
    if (sources.file_auth != nullptr) flatten(*sources.file_auth, "", keys);
    for (const std::string& key : file_repositories) {
      // substr(13) drops "repositories.", 13 bytes long, so a key is kept only while its
      // repository is still enabled.
      if (std::find(repositories.names.begin(), repositories.names.end(),
                    std::string_view(key).substr(13)) !=
          repositories.names.end()) {
        keys.push_back(key);
      }
    }
  } else {
    for (const auto& [key, values] : settings) {
      keys.push_back(key);
      std::vector<std::string> below;
      bool objects = false;
      for (const JsonValue* value : values) {
        const JsonObject* object = as_object(*value);
        // Scalars and lists add no member keys; a merged setting can gain members from each file
        // that gives it an object.
        if (object == nullptr || is_php_list(*object)) continue;
        objects = true;
        flatten(*value, key + '.', below);
      }
      // A "preferred-install" map keeps the default as its "*" pattern.
      if (objects && key == "preferred-install") below.push_back(key + ".*");
      keys.insert(keys.end(), below.begin(), below.end());
    }
    for (const std::string& name : repositories.names) {
      keys.push_back("repositories." + name);
    }
    // Outside unset mode every package property is offered, whether or not the file has it.
    for (std::string_view property : package_properties()) {
      keys.emplace_back(property);
    }
  }
  // The package properties that the edited file holds, with their members.
  if (const JsonObject* file =
          sources.file == nullptr ? nullptr : as_object(*sources.file)) {
    for (const JsonMember& m : file->members) {
      const auto properties = package_properties();
      if (std::find(properties.begin(), properties.end(), m.name) ==
          properties.end()) {
        continue;
      }
      keys.emplace_back(m.name);
      const JsonObject* inner = as_object(m.value);
      if (inner != nullptr && !is_php_list(*inner)) {
        flatten(m.value, std::string(m.name) + '.', keys);
      }
    }
  }
  // Sorting and unique together drop keys listed by more than one step, such as a property that is
  // both a default and in the file.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

std::vector<std::string> project_setting_keys(Project& project, bool global,
                                              bool unset, FileStamps* stamps) {
  // Each path is stamped before it is read, so a change made after the read still shows against
  // the stamp.
  const ComposerFiles& files = project.files();
  // Each file stamped before it is read, for zsh's kept answers.
  const auto read = [stamps](const std::string& path) {
    if (stamps != nullptr) stamps->add(path);
    return read_json_document(path.c_str());
  };
  const auto value_of = [](const std::optional<JsonDocument>& document) {
    return document ? &document->value : nullptr;
  };
  std::optional<JsonDocument> global_config;
  std::optional<JsonDocument> global_auth;
  if (const std::optional<std::string>& home = project.home()) {
    global_config = read(*home + "/config.json");
    global_auth = read(*home + "/auth.json");
  } else if (stamps != nullptr) {
    // Without a home directory the global files cannot be located, so the stamps are told to
    // refuse.
    stamps->refuse();
  }
  // For a global edit the edited file is the global config.json itself; otherwise it is the
  // project's manifest.
  const JsonValue* file = value_of(global_config);
  std::optional<JsonDocument> file_auth = std::nullopt;
  if (!global) {
    if (stamps != nullptr) stamps->add(files.manifest);
    file = project.manifest_document();
    // auth.json is read from the manifest's directory, or the current directory when the path has
    // no '/'.
    const std::size_t slash = files.manifest.rfind('/');
    const std::string beside =
        slash == std::string::npos
            ? "auth.json"
            : files.manifest.substr(0, slash + 1) + "auth.json";
    file_auth = read(beside);
  }
  // In global mode the global auth also serves as the edited file's auth, so unset lists its keys
  // too.
  return config_setting_keys(
      {.global_config = value_of(global_config),
       .global_auth = value_of(global_auth),
       .file = file,
       .file_auth = global ? value_of(global_auth) : value_of(file_auth),
       .unset = unset});
}

}  // namespace tabrake
