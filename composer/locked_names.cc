#include "composer/locked_names.h"

#include <optional>
#include <utility>

#include "json/json_reader.h"
#include "json/value_skipper.h"

namespace tabrake {
namespace {

using namespace decoding;

// The names of one package list and the members around it. Each step
// returns false on the first fault, as the reader does.
struct NamesReader {
  JsonReader reader;

  // Reads a member's name after its opening quote, and its colon.
  bool member_name(std::string& name) {
    StringToken token;
    if (!reader.scan_string<kDecoded>(token)) return false;
    name.assign(token.bytes);
    return reader.read_colon();
  }

  // Reads the value at the reading offset: for an object, the string of
  // its last "name" member, else of its last "package" member (the lock
  // files of Composer before 1.0), goes to `names`; anything else is
  // skipped.
  bool package(std::vector<std::string>& names) {
    reader.skip_whitespace();
    if (reader.at_end() || reader.peek() != '{') return skip_value(reader);
    ++reader.p;
    // [0] for "name", [1] for "package".
    std::optional<std::string> found[2];
    std::string key;
    for (bool first = true;; first = false) {
      bool closed = false;
      if (!reader.next_item<kSkipped, '}'>(first, closed)) return false;
      if (closed) break;
      if (!member_name(key)) return false;
      const int which = key == "name" ? 0 : key == "package" ? 1 : -1;
      reader.skip_whitespace();
      if (which < 0) {
        if (!skip_value(reader)) return false;
        continue;
      }
      found[which].reset();
      if (!reader.at_end() && reader.peek() == '"') {
        ++reader.p;
        StringToken token;
        if (!reader.scan_string<kDecoded>(token)) return false;
        found[which].emplace(token.bytes);
      } else if (!skip_value(reader)) {
        return false;
      }
    }
    ++reader.p;
    if (found[0]) {
      names.push_back(std::move(*found[0]));
    } else if (found[1]) {
      names.push_back(std::move(*found[1]));
    }
    return true;
  }

  // Reads the value at the reading offset into `names` (replacing what it
  // held): each element's name for an array, nothing for anything else.
  bool package_list(std::vector<std::string>& names) {
    names.clear();
    reader.skip_whitespace();
    if (reader.at_end() || reader.peek() != '[') return skip_value(reader);
    ++reader.p;
    for (bool first = true;; first = false) {
      bool closed = false;
      if (!reader.next_item<kSkipped, ']'>(first, closed)) return false;
      if (closed) break;
      if (!package(names)) return false;
    }
    ++reader.p;
    return true;
  }

  // Reads a top-level object after its "{", with `lists` the names of
  // its members that hold package lists, each into its own vector.
  template <std::size_t kLists>
  bool object(const std::string_view (&lists)[kLists],
              std::vector<std::string> (&names)[kLists]) {
    ++reader.p;
    std::string key;
    for (bool first = true;; first = false) {
      bool closed = false;
      if (!reader.next_item<kSkipped, '}'>(first, closed)) return false;
      if (closed) break;
      if (!member_name(key)) return false;
      std::size_t list = 0;
      while (list < kLists && key != lists[list]) ++list;
      if (list == kLists ? !skip_value(reader) : !package_list(names[list])) {
        return false;
      }
    }
    ++reader.p;
    return true;
  }

  // The end of the text after the top-level value.
  bool at_text_end() {
    reader.skip_whitespace();
    return reader.at_end() || reader.fail_at(kTrailingCharacters);
  }

  Error error() const { return Error{reader.message}; }
};

}  // namespace

Result<std::vector<std::string>> read_locked_names(std::string_view text) {
  NamesReader names_reader{JsonReader(text)};
  JsonReader& reader = names_reader.reader;
  constexpr std::string_view kLists[] = {"packages", "packages-dev"};
  std::vector<std::string> names[2];
  reader.skip_whitespace();
  bool read;
  if (!reader.at_end() && reader.peek() == '{') {
    read = names_reader.object(kLists, names);
  } else if (!reader.at_end() && reader.peek() == '[') {
    // Before 1.0, Composer locked a list of packages.
    read = names_reader.package_list(names[0]);
  } else {
    read = skip_value(reader) &&
           reader.fail_after("expected an object or array");
  }
  if (!read || !names_reader.at_text_end()) {
    return std::unexpected(names_reader.error());
  }
  names[0].insert(names[0].end(), std::make_move_iterator(names[1].begin()),
                  std::make_move_iterator(names[1].end()));
  return std::move(names[0]);
}

Result<std::vector<std::string>> read_installed_names(std::string_view text) {
  NamesReader names_reader{JsonReader(text)};
  JsonReader& reader = names_reader.reader;
  constexpr std::string_view kLists[] = {"packages"};
  std::vector<std::string> names[1];
  reader.skip_whitespace();
  bool read;
  if (!reader.at_end() && reader.peek() == '{') {
    read = names_reader.object(kLists, names);
  } else if (!reader.at_end() && reader.peek() == '[') {
    read = names_reader.package_list(names[0]);
  } else {
    read = skip_value(reader) &&
           reader.fail_after("expected an object or array");
  }
  if (!read || !names_reader.at_text_end()) {
    return std::unexpected(names_reader.error());
  }
  return std::move(names[0]);
}

}  // namespace tabrake
