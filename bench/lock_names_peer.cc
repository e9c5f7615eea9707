// The peer of tabrake's lock reading, a whole program: reads
// composer.lock in the working directory with simdjson's On Demand API and
// prints the "name" of every package in "packages", then in
// "packages-dev", one per line, as tabrake prints them for
// `composer update <Tab>` on a project with a lock and no cache. It is
// what a C++ programmer would write with simdjson: one padded copy of the
// file, one pass over it, the names collected in one buffer and written at
// the end. Exits 1 on any fault.
//
// Debian ships simdjson only as a shared library, which needs the shared
// libstdc++, so this program is linked dynamically: its start-up pays the
// dynamic loader, which bench/lock.sh measures apart with an empty program
// that loads the same libraries.
#include <simdjson.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Appends the "name" of each package object of `list` to `out`.
bool append_names(simdjson::ondemand::value list, std::string& out) {
  simdjson::ondemand::array packages;
  if (list.get_array().get(packages)) return false;
  for (auto package : packages) {
    simdjson::ondemand::object object;
    if (package.get_object().get(object)) return false;
    for (auto field : object) {
      std::string_view key;
      if (field.unescaped_key().get(key)) return false;
      if (key != "name") continue;
      std::string_view name;
      if (field.value().get_string().get(name)) return false;
      out.append(name);
      out.push_back('\n');
    }
  }
  return true;
}

}  // namespace

int main() {
  simdjson::padded_string text;
  if (simdjson::padded_string::load("composer.lock").get(text)) return 1;
  simdjson::ondemand::parser parser;
  simdjson::ondemand::document document;
  if (parser.iterate(text).get(document)) return 1;
  simdjson::ondemand::object root;
  if (document.get_object().get(root)) return 1;
  // Members in the text's order; "packages" comes before "packages-dev" in
  // every lock Composer writes, and the names are kept in that order.
  std::string names, dev_names;
  for (auto field : root) {
    std::string_view key;
    if (field.unescaped_key().get(key)) return 1;
    if (key == "packages") {
      if (!append_names(field.value(), names)) return 1;
    } else if (key == "packages-dev") {
      if (!append_names(field.value(), dev_names)) return 1;
    }
  }
  names += dev_names;
  if (std::fwrite(names.data(), 1, names.size(), stdout) != names.size()) {
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
