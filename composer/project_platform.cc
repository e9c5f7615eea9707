#include "composer/project_platform.h"

#include <algorithm>
#include <string_view>
#include <variant>

#include "base/strings.h"
#include "composer/package_names.h"

namespace tabrake {
namespace {

const JsonObject* object_member(const JsonValue* value, std::string_view name) {
  const JsonObject* object = value == nullptr ? nullptr : as_object(*value);
  if (object == nullptr) return nullptr;
  for (const JsonMember& member : object->members) {
    if (member.name == name) return as_object(member.value);
  }
  return nullptr;
}

// Adds the platform names that `object`'s keys give to `names`, and,
// where `overrides`, those valued false to `disabled`.
void add_keys(const JsonObject* object, bool overrides,
              std::vector<std::string>& names,
              std::vector<std::string>& disabled) {
  if (object == nullptr) return;
  for (const JsonMember& member : object->members) {
    if (!is_platform_name(member.name)) continue;
    std::string name(member.name);
    lower_ascii(name);
    const auto* flag = std::get_if<bool>(&member.value.value);
    if (overrides && flag != nullptr && !*flag) {
      disabled.push_back(std::move(name));
    } else {
      names.push_back(std::move(name));
    }
  }
}

}  // namespace

std::vector<std::string> project_platform_names(
    const JsonValue* lock, const JsonValue* manifest,
    std::vector<std::string> machine) {
  std::vector<std::string> names = std::move(machine);
  std::vector<std::string> disabled;
  add_keys(object_member(lock, "platform"), false, names, disabled);
  add_keys(object_member(lock, "platform-dev"), false, names, disabled);
  add_keys(object_member(lock, "platform-overrides"), true, names, disabled);
  const JsonObject* config = object_member(manifest, "config");
  if (config != nullptr) {
    for (const JsonMember& member : config->members) {
      if (member.name == "platform") {
        add_keys(as_object(member.value), true, names, disabled);
      }
    }
  }
  sort_unique(names);
  sort_unique(disabled);
  std::erase_if(names, [&](const std::string& name) {
    return std::binary_search(disabled.begin(), disabled.end(), name);
  });
  return names;
}

}  // namespace tabrake
