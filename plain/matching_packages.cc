#include "plain/matching_packages.h"

namespace tabrake {

std::vector<std::string> matching_packages(const JsonValue& section,
                                           std::string_view word) {
  std::vector<std::string> names;
  const JsonObject* object = as_object(section);
  if (object == nullptr) return names;
  // The exact word "update" asks for every name, the empty one included;
  // any other word selects the names that begin with it, byte for byte,
  // and never the empty name.
  const bool select_all = word == "update";
  // Every name is taken: one allocation for the list, not one per doubling.
  if (select_all) names.reserve(object->members.size());
  for (const JsonMember& member : object->members) {
    if (select_all || (!member.name.empty() && member.name.starts_with(word))) {
      names.emplace_back(member.name);
    }
  }
  return names;
}

}  // namespace tabrake
