#include "composer/locked_names.h"

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "json/json_reader.h"
#include "json/value_skipper.h"
#include "json/value_walker.h"

namespace tabrake {
namespace {

using namespace decoding;

// The names of the package lists, as a handler of the walk of the whole
// text: the top-level object's members named in `lists`, or a top-level
// array, are lists; their elements that are objects are packages, whose
// "name" or "package" strings are read. Names of members where they count
// are decoded; every other value is skipped whole.
template <std::size_t kLists>
struct NamesHandler : WalkHandler<kSkipped> {
  const std::string_view (&lists)[kLists];
  std::vector<std::string> (&names)[kLists];
  // The depth of the lists: 1, the members of a top-level object, or 0,
  // a top-level array. Packages are one level deeper, their members two.
  std::size_t list_depth = 1;
  std::size_t list = kLists;  // the list being read, or kLists for none
  bool in_package = false;    // the element being read is an object
  int found_kind = -1;        // the member just named: 0 "name", 1 "package"
  // [0] for "name", [1] for "package", of the package being read.
  std::optional<std::string> found[2] = {};

  Visit value(std::size_t depth) {
    if (depth == 0) {
      if (!reader.at_end() && reader.peek() == '{') return Visit::kWalk;
      if (!reader.at_end() && reader.peek() == '[') {
        // Before 1.0, Composer locked a list of packages.
        list_depth = 0;
        list = 0;
        return Visit::kWalk;
      }
      if (skip_value(reader)) reader.fail_after("expected an object or array");
      return Visit::kFailed;
    }
    if (depth == list_depth) {
      // A repeated list replaces what the earlier one gave.
      if (list < kLists) {
        names[list].clear();
        if (!reader.at_end() && reader.peek() == '[') return Visit::kWalk;
        list = kLists;
      }
    } else if (depth == list_depth + 1) {
      if (list < kLists && !reader.at_end() && reader.peek() == '{') {
        in_package = true;
        found[0].reset();
        found[1].reset();
        return Visit::kWalk;
      }
    } else if (found_kind >= 0) {
      found[found_kind].reset();
      if (!reader.at_end() && reader.peek() == '"') {
        ++reader.p;
        StringToken token;
        if (!reader.scan_string<kDecoded>(token)) return Visit::kFailed;
        found[found_kind].emplace(token.bytes);
        return Visit::kTaken;
      }
    }
    return skip_value(reader) ? Visit::kTaken : Visit::kFailed;
  }

  bool name(std::size_t depth) {
    if (depth == list_depth) {
      std::string_view key;
      if (!decoded_name(key)) return false;
      list = 0;
      while (list < kLists && key != lists[list]) ++list;
      return true;
    }
    if (in_package) {
      std::string_view key;
      if (!decoded_name(key)) return false;
      found_kind = key == "name" ? 0 : key == "package" ? 1 : -1;
      return true;
    }
    return WalkHandler::name(depth);
  }

  bool decoded_name(std::string_view& key) {
    StringToken token;
    if (!reader.scan_string<kDecoded>(token)) return false;
    key = token.bytes;
    return true;
  }

  // An element without a "name" string may give its "package" string.
  bool close(std::size_t depth, bool object) {
    if (depth == list_depth + 2 && object && in_package) {
      in_package = false;
      found_kind = -1;
      if (found[0]) {
        names[list].push_back(std::move(*found[0]));
      } else if (found[1]) {
        names[list].push_back(std::move(*found[1]));
      }
    }
    return true;
  }
};

// Reads the whole text into `names`, one vector per list; returns the
// decoder's base message on failure.
template <std::size_t kLists>
std::optional<Error> read_names(std::string_view text,
                                const std::string_view (&lists)[kLists],
                                std::vector<std::string> (&names)[kLists]) {
  JsonReader reader(text);
  NamesHandler<kLists> handler{{reader}, lists, names};
  if (walk_value<kSkipped>(reader, handler)) {
    reader.skip_whitespace();
    if (reader.at_end() || reader.fail_at(kTrailingCharacters)) {
      return std::nullopt;
    }
  }
  return Error{reader.message};
}

}  // namespace

Result<std::vector<std::string>> read_locked_names(std::string_view text) {
  constexpr std::string_view kLists[] = {"packages", "packages-dev"};
  std::vector<std::string> names[2];
  if (std::optional<Error> error = read_names(text, kLists, names)) {
    return std::unexpected(std::move(*error));
  }
  names[0].insert(names[0].end(), std::make_move_iterator(names[1].begin()),
                  std::make_move_iterator(names[1].end()));
  return std::move(names[0]);
}

Result<std::vector<std::string>> read_installed_names(std::string_view text) {
  constexpr std::string_view kLists[] = {"packages"};
  std::vector<std::string> names[1];
  if (std::optional<Error> error = read_names(text, kLists, names)) {
    return std::unexpected(std::move(*error));
  }
  return std::move(names[0]);
}

}  // namespace tabrake
