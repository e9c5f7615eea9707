/*
 * Collects the platform package names a project offers: the machine's, those keyed in the lock's
 * "platform", "platform-dev" and "platform-overrides" objects, and those of the manifest's
 * config.platform. The lock is walked as a stream with LockHandler, which reads member names at
 * depths one and two and skips every other value; the manifest comes already decoded. A name set
 * to false in the overrides or in config.platform is disabled, and the result is sorted, without
 * repeats, and without any disabled name.
 */
#include "composer/project_platform.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "base/read_file.h"
#include "base/strings.h"
#include "composer/machine_platform.h"
#include "composer/package_names.h"
#include "json/json_reader.h"
#include "json/value_skipper.h"
#include "json/value_walker.h"

namespace tabrake {
namespace {

using namespace decoding;

// The names the platform objects give, and those an override disables.
struct PlatformKeys {
  std::vector<std::string> names;
  std::vector<std::string> disabled;

  void add(std::string_view key, bool disables) {
    // Keys that are not platform names are dropped; the rest are lowered so that "PHP" and "php"
    // meet as "php".
    if (!is_platform_name(key)) return;
    std::string name(key);
    lower_ascii(name);
    (disables ? disabled : names).push_back(std::move(name));
  }
};

// The lock's three platform objects, as a handler of the walk of the
// whole text: their member names are read and an override's false seen;
// every other value is skipped whole.
struct LockHandler : WalkHandler<kDecoded> {
  PlatformKeys& keys;
  // Set by name() at depth 1 and read by the next value(); -1 for any other member.
  int object_next = -1;  // depth 1: 0 platform, 1 platform-dev, 2 overrides
  int object_open = -1;  // the platform object being walked
  std::string key_next = {};  // depth 2: the member whose value comes next

  Visit skip() { return skip_value(reader) ? Visit::kTaken : Visit::kFailed; }

  Visit value(std::size_t depth) {
    if (depth == 0) return Visit::kWalk;
    if (depth == 1) {
      object_open = -1;
      // Only a member whose value is an object is walked; anything else under a platform key is
      // skipped.
      if (object_next >= 0 && !reader.at_end() && reader.peek() == '{') {
        object_open = object_next;
        return Visit::kWalk;
      }
      return skip();
    }
    if (depth == 2 && object_open >= 0) {
      // A JSON value starting with "f" can only be false; skip() still checks it whole, and only
      // an override's false disables.
      const bool is_false = !reader.at_end() && reader.peek() == 'f';
      const Visit visit = skip();
      if (visit == Visit::kTaken)
        keys.add(key_next, object_open == 2 && is_false);
      return visit;
    }
    return skip();
  }

  bool name(std::size_t depth) {
    StringToken token;
    if (!reader.scan_string<kDecoded>(token)) return false;
    if (depth == 1) {
      object_next = token.bytes == "platform"             ? 0
                    : token.bytes == "platform-dev"       ? 1
                    : token.bytes == "platform-overrides" ? 2
                                                          : -1;
    } else if (depth == 2) {
      // Kept until value() at depth 2 comes for it.
      key_next.assign(token.bytes);
    }
    return true;
  }
};

// The first member named `name` decides: when it is not an object, the result is null even if a
// later member of that name is.
const JsonObject* object_member(const JsonValue* value, std::string_view name) {
  const JsonObject* object = value == nullptr ? nullptr : as_object(*value);
  if (object == nullptr) return nullptr;
  for (const JsonMember& member : object->members) {
    if (member.name == name) return as_object(member.value);
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> project_platform_names(
    std::string_view lock, const JsonValue* manifest,
    std::vector<std::string> machine) {
  PlatformKeys keys{std::move(machine), {}};
  {
    // A lock that is not JSON gives none of its keys.
    PlatformKeys from_lock;
    JsonReader reader(lock);
    LockHandler handler{{reader}, from_lock};
    // An unreadable lock arrives empty and is not walked.
    if (!lock.empty() && walk_value<kDecoded>(reader, handler)) {
      reader.skip_whitespace();
      if (reader.at_end()) {
        keys.names.insert(keys.names.end(), from_lock.names.begin(),
                          from_lock.names.end());
        // keys.disabled is still empty here, so taking the lock's list loses nothing.
        keys.disabled = std::move(from_lock.disabled);
      }
    }
  }
  const JsonObject* config = object_member(manifest, "config");
  if (config != nullptr) {
    for (const JsonMember& member : config->members) {
      // Every member named "platform" is read, repeats included.
      if (member.name != "platform") continue;
      const JsonObject* platform = as_object(member.value);
      if (platform == nullptr) continue;
      for (const JsonMember& entry : platform->members) {
        const auto* flag = std::get_if<bool>(&entry.value.value);
        // A false value disables the name, e.g. {"ext-foo": false} puts "ext-foo" among the
        // disabled; any other value adds it.
        keys.add(entry.name, flag != nullptr && !*flag);
      }
    }
  }
  sort_unique(keys.names);
  sort_unique(keys.disabled);
  // binary_search needs the disabled list sorted, hence the sorting first. Example: names
  // {"ext-json", "php"} with disabled {"ext-json"} give {"php"}.
  std::erase_if(keys.names, [&](const std::string& name) {
    return std::binary_search(keys.disabled.begin(), keys.disabled.end(), name);
  });
  return keys.names;
}

std::vector<std::string> project_platform_names(Project& project) {
  const ComposerFiles& files = project.files();
  // An unreadable lock is passed as an empty view, which adds nothing.
  const Result<std::string> lock = read_manifest(files.lock.c_str());
  return project_platform_names(lock ? *lock : std::string_view(),
                                project.manifest_document(),
                                machine_platform_names(files.environment));
}

}  // namespace tabrake
