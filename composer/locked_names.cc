#include "composer/locked_names.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/messages.h"
#include "base/read_file.h"
#include "base/text_check.h"
#include "json/decoding_messages.h"
#include "json/json_reader.h"
#include "json/value_skipper.h"
#include "json/value_walker.h"

namespace tabrake {
namespace {

using namespace decoding;

// The package members that a reading keeps: "name" and "package" for
// names alone, then "version" and "description" for LockedPackage.
constexpr std::string_view kFieldNames[] = {"name", "package", "version",
                                            "description"};

template <typename Entry>
constexpr int kFields = std::is_same_v<Entry, LockedPackage> ? 4 : 2;

// The longest string a reading takes whole: a member name, or a package's
// name, version or description. Real ones are far shorter; a longer one
// is checked as it is read through, and gives a name that matches no
// member, no package name, or its first bytes as a menu's text.
constexpr std::size_t kLongestTaken = 4096;

// The text of a string's first bytes `raw` (its body, cut anywhere), as
// far as they decode: a cut escape, surrogate pair or UTF-8 sequence at
// the end is dropped.
std::string decoded_start(std::string raw) {
  while (!raw.empty()) {
    const std::string text = raw + '"';
    JsonReader reader(text);
    StringToken token;
    if (reader.scan_string<kDecoded>(token) && reader.p == reader.end) {
      return std::string(token.bytes);
    }
    raw.pop_back();
  }
  return raw;
}

// Which kept member `key` names, or -1 for none.
template <typename Entry>
int field_of(std::string_view key) {
  for (int field = 0; field < kFields<Entry>; ++field) {
    if (key == kFieldNames[field]) return field;
  }
  return -1;
}

// The entry of a package whose kept members are `found` (strings or
// views, each present or not); nothing for a package without a name.
template <typename Entry, typename Found>
void add_entry(std::vector<Entry>& to, Found (&found)[kFields<Entry>]) {
  // An element without a "name" string may give its "package" string.
  const int named = found[0] ? 0 : found[1] ? 1 : -1;
  if (named < 0 || to.size() >= kMostListedPackages) return;
  if constexpr (std::is_same_v<Entry, LockedPackage>) {
    LockedPackage& package = to.emplace_back();
    package.name = std::string(*found[named]);
    if (found[2]) package.version = std::string(*found[2]);
    if (found[3]) package.description = std::string(*found[3]);
  } else {
    to.emplace_back(std::move(*found[named]));
  }
}

// The names of the package lists, as a handler of the walk of the whole
// text: the top-level object's members named in `lists`, or a top-level
// array, are lists; their elements that are objects are packages, whose
// "name" or "package" strings are read (and for LockedPackage entries,
// "version" and "description"). Names of members where they count are
// decoded; every other value is skipped whole.
template <std::size_t kLists, typename Source, typename Entry>
struct NamesHandler : WalkHandler<kSkipped> {
  const std::string_view (&lists)[kLists];
  std::vector<Entry> (&names)[kLists];
  Source& source;
  // The depth of the lists: 1, the members of a top-level object, or 0,
  // a top-level array. Packages are one level deeper, their members two.
  std::size_t list_depth = 1;
  std::size_t list = kLists;  // the list being read, or kLists for none
  bool in_package = false;    // the element being read is an object
  int found_kind = -1;        // the member just named: its kFieldNames index
  // The kept members of the package being read, by kFieldNames index.
  std::optional<std::string> found[kFields<Entry>] = {};

  Visit value(std::size_t depth) {
    if (depth == 0) {
      if (!reader.at_end() && reader.peek() == '{') return Visit::kWalk;
      if (!reader.at_end() && reader.peek() == '[') {
        // Before 1.0, Composer locked a list of packages.
        list_depth = 0;
        list = 0;
        return Visit::kWalk;
      }
      if (skip_value(reader, source)) {
        reader.fail_after(decoding::kExpectedObjectOrArray);
      }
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
        if (const std::optional<Visit> read = plain_package()) return *read;
        in_package = true;
        for (std::optional<std::string>& field : found) field.reset();
        return Visit::kWalk;
      }
    } else if (found_kind >= 0) {
      found[found_kind].reset();
      if (!reader.at_end() && reader.peek() == '"') {
        ++reader.p;
        if (too_long_to_take()) {
          // Only a menu's text is kept in part; a name cut short would
          // name another package.
          std::string start(reader.p, reader.p + kLongestTaken);
          if (!skip_string_rest(reader, source)) return Visit::kFailed;
          if (found_kind >= 2) {
            found[found_kind].emplace(decoded_start(std::move(start)));
          }
          return Visit::kTaken;
        }
        StringToken token;
        if (!reader.scan_string<kDecoded>(token)) return Visit::kFailed;
        found[found_kind].emplace(token.bytes);
        return Visit::kTaken;
      }
    }
    return skip();
  }

  // Skips the value at the reading offset, reading on through the text
  // without keeping what it passes: a skipped value of any size is read
  // through the buffer as it is.
  Visit skip() {
    return skip_value(reader, source) ? Visit::kTaken : Visit::kFailed;
  }

  Visit read_on() {
    reader.p = reader.end;
    return Visit::kTaken;
  }

  // A package object read in one go, at its "{": nearly every package is
  // plainly valid JSON (json/value_skipper.h) whose member names and
  // "name" string have no escapes to resolve. Its name is added; nullopt
  // leaves any other package to the walk, member by member, which then
  // reads it again from its start. So does a package that the bytes held
  // cut even when it starts them (it was read again once already): the
  // walk keeps only a token of it, where reading it in one go would keep
  // it whole.
  std::optional<Visit> plain_package() {
    const char* const end = reader.end;
    PlainSkipper plain{end};
    const char* p = skip_space_bytes(reader.p + 1, end);
    std::optional<std::string_view> found_here[kFields<Entry>];
    bool ended = p != end && *p == '}';
    while (!ended) {
      if (p == end) break;
      if (*p != '"') return std::nullopt;
      const char* const key = p + 1;
      plain.escaped = false;
      if ((p = plain.string(key)) == nullptr) break;
      // Escapes are resolved, and their rules checked, by the walk.
      if (plain.escaped) return std::nullopt;
      const std::string_view name(key, static_cast<std::size_t>(p - 1 - key));
      // The walk reads what is too long to take whole.
      if (name.size() > kLongestTaken) return std::nullopt;
      const int kind = field_of<Entry>(name);
      p = skip_space_bytes(p, end);
      if (p == end) break;
      if (*p != ':') return std::nullopt;
      p = skip_space_bytes(p + 1, end);
      if (p == end) break;
      if (kind >= 0 && *p == '"') {
        const char* const bytes = p + 1;
        plain.escaped = false;
        if ((p = plain.string(bytes)) == nullptr) break;
        const auto size = static_cast<std::size_t>(p - 1 - bytes);
        if (plain.escaped || size > kLongestTaken) return std::nullopt;
        found_here[kind].emplace(bytes, size);
      } else {
        if (kind >= 0) found_here[kind].reset();
        if ((p = plain.value(p)) == nullptr) break;
      }
      p = skip_space_bytes(p, end);
      if (p == end) break;
      if (*p == ',') {
        p = skip_space_bytes(p + 1, end);
      } else if (*p == '}') {
        ended = true;
      } else {
        return std::nullopt;
      }
    }
    if (!ended) {
      // A failure, or the end of the bytes held.
      if (p != nullptr && p != end) return std::nullopt;
      if (p == nullptr && !plain.ran_out) return std::nullopt;
      if (source.ended() || reader.p == reader.begin) return std::nullopt;
      return read_on();
    }
    // A step that ends at the end of the bytes held is read again (a
    // number might go on), and must add its name only then.
    if (p + 1 == end && !source.ended()) {
      if (reader.p == reader.begin) return std::nullopt;
      return read_on();
    }
    reader.p = p + 1;
    add_entry(names[list], found_here);
    return Visit::kTaken;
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
      found_kind = field_of<Entry>(key);
      return true;
    }
    return WalkHandler::name(depth);
  }

  // Whether the body of the string at the reading offset is longer than
  // kLongestTaken bytes: then it is read through, not held whole, however
  // much of it is held. A shorter one that the bytes held cut is read
  // again, whole, once more bytes are held.
  bool too_long_to_take() const {
    const auto held = static_cast<std::size_t>(reader.end - reader.p);
    const char* const limit = reader.p + std::min(held, kLongestTaken + 1);
    const char* p = reader.p;
    while ((p = find_string_stop(p, limit)) != limit) {
      if (*p != '\\') return false;  // its end, or a byte the scan refuses
      if (limit - p < 2) break;
      p += 2;
    }
    return held > kLongestTaken;
  }

  bool decoded_name(std::string_view& key) {
    if (too_long_to_take()) {
      // Longer than any name a reading looks for: it matches none.
      key = {};
      return skip_string_rest(reader, source);
    }
    StringToken token;
    if (!reader.scan_string<kDecoded>(token)) return false;
    key = token.bytes;
    return true;
  }

  bool close(std::size_t depth, bool object) {
    if (depth == list_depth + 2 && object && in_package) {
      in_package = false;
      found_kind = -1;
      add_entry(names[list], found);
    }
    return true;
  }
};

// A file read in pieces through one buffer, as a source of walk_value:
// only the bytes of the step being read are kept, so a lock of any size
// touches no more fresh memory than the buffer, where reading it whole
// would fault in a page for every 4 KB of it. The bytes are checked as
// read_manifest checks them: the reader is shown only bytes known to be
// UTF-8 without a NUL, and the text ends kBytesKeptAfterNul bytes after a
// NUL, so that it fails as a text read whole would.
class FileText {
 public:
  static constexpr bool kStreams = true;

  FileText(int fd, std::size_t buffer_size)
      : fd_(fd),
        capacity_(std::max<std::size_t>(buffer_size, 1)),
        buffer_(std::make_unique_for_overwrite<char[]>(capacity_)),
        filled_(buffer_.get()) {
    prefault(buffer_.get(), capacity_);
  }

  // The first bytes, for a reader made over none.
  void start(JsonReader& reader) {
    reader.begin = reader.p = reader.end = buffer_.get();
    const char* keep = reader.p;
    more(reader, keep);
  }

  bool more(JsonReader& reader, const char*& keep) {
    if (ended_) return false;
    char* const base = buffer_.get();
    // The bytes from `keep` on move to the front, the checked and the
    // unchecked ones (the start of a sequence that the last read cut).
    const auto kept = static_cast<std::size_t>(filled_ - keep);
    const auto checked = static_cast<std::size_t>(reader.end - keep);
    const auto offset = static_cast<std::size_t>(reader.p - keep);
    if (kept == capacity_) {
      // One step needs more than the buffer holds: it grows, with the
      // file's bytes, never beyond twice what the step needs.
      capacity_ *= 2;
      auto grown = std::make_unique_for_overwrite<char[]>(capacity_);
      prefault(grown.get(), capacity_);
      std::memcpy(grown.get(), keep, kept);
      buffer_ = std::move(grown);
    } else if (keep != base) {
      std::memmove(base, keep, kept);
    }
    char* const data = buffer_.get();
    ssize_t n;
    do {
      n = ::read(fd_, data + kept, capacity_ - kept);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      error_ = errno;
      ended_ = true;
      return false;
    }
    filled_ = data + kept + n;
    TextCheck check;
    check.checked = checked;
    check_text(std::string_view(data, kept + static_cast<std::size_t>(n)),
               n == 0, check);
    std::size_t shown = check.checked;
    switch (check.stop) {
      case TextCheck::Stop::kInvalidUtf8:
        not_utf8_ = true;
        ended_ = true;
        return false;
      case TextCheck::Stop::kNul:
        shown = std::min(check.nul + 1 + kBytesKeptAfterNul,
                         kept + static_cast<std::size_t>(n));
        ended_ = true;
        break;
      case TextCheck::Stop::kNone:
        ended_ = n == 0;
        break;
    }
    reader.begin = data;
    reader.p = data + offset;
    reader.end = data + shown;
    keep = data;
    return true;
  }

  // Nothing more will be read: the bytes held are the rest of the text.
  bool ended() const { return ended_; }

  // The failure of the reading itself, if any.
  std::optional<Error> failure() const {
    if (error_ != 0) return os_error(error_);
    if (not_utf8_) return Error{std::string(kNotUtf8)};
    return std::nullopt;
  }

 private:
  int fd_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  const char* filled_;  // past the last byte read
  bool ended_ = false;  // nothing more will be read
  bool not_utf8_ = false;
  int error_ = 0;
};

// Reads the whole text into `names`, one vector per list; returns the
// decoder's base message, or the source's failure, on failure.
template <std::size_t kLists, typename Source, typename Entry>
std::optional<Error> read_names(JsonReader& reader, Source& source,
                                const std::string_view (&lists)[kLists],
                                std::vector<Entry> (&names)[kLists]) {
  NamesHandler<kLists, Source, Entry> handler{{reader}, lists, names, source};
  bool read = walk_value<kSkipped>(reader, handler, source);
  if (read) {
    for (;;) {
      reader.skip_whitespace();
      if (!reader.at_end()) {
        read = reader.fail_at(kTrailingCharacters);
        break;
      }
      const char* keep = reader.p;
      if (!source.more(reader, keep)) break;
    }
  }
  if constexpr (Source::kStreams) {
    // A text read whole is checked to its end before it is decoded: a
    // sequence that is not UTF-8 after the place where decoding fails
    // still decides the failure.
    if (!read) {
      do {
        reader.p = reader.end;
      } while (source.more(reader, reader.p));
    }
    if (std::optional<Error> failure = source.failure()) return failure;
  }
  if (read) return std::nullopt;
  return Error{reader.message};
}

template <std::size_t kLists, typename Entry>
std::optional<Error> read_names(std::string_view text,
                                const std::string_view (&lists)[kLists],
                                std::vector<Entry> (&names)[kLists]) {
  JsonReader reader(text);
  WholeText whole;
  return read_names(reader, whole, lists, names);
}

template <std::size_t kLists, typename Entry>
std::optional<Error> read_names(const char* path, std::size_t buffer_size,
                                const std::string_view (&lists)[kLists],
                                std::vector<Entry> (&names)[kLists]) {
  Result<RegularFile> file = open_regular_file(path);
  if (!file) return std::move(file.error());
  std::optional<Error> failure;
  {
    FileText source(file->fd, buffer_size);
    JsonReader reader({});
    source.start(reader);
    failure = read_names(reader, source, lists, names);
  }
  ::close(file->fd);
  return failure;
}

constexpr std::string_view kLockLists[] = {"packages", "packages-dev"};
constexpr std::string_view kInstalledLists[] = {"packages"};

// The names of every list, in the lists' order ("packages" first), or the
// failure of their reading.
template <std::size_t kLists, typename Entry>
Result<std::vector<Entry>> joined(std::optional<Error> error,
                                  std::vector<Entry> (&names)[kLists]) {
  if (error) return std::unexpected(std::move(*error));
  for (std::size_t list = 1; list < kLists; ++list) {
    names[0].insert(names[0].end(),
                    std::make_move_iterator(names[list].begin()),
                    std::make_move_iterator(names[list].end()));
  }
  return std::move(names[0]);
}

}  // namespace

Result<std::vector<std::string>> read_locked_names(std::string_view text) {
  std::vector<std::string> names[2];
  return joined(read_names(text, kLockLists, names), names);
}

Result<std::vector<std::string>> read_installed_names(std::string_view text) {
  std::vector<std::string> names[1];
  return joined(read_names(text, kInstalledLists, names), names);
}

Result<std::vector<std::string>> read_locked_names_file(
    const char* path, std::size_t buffer_size) {
  std::vector<std::string> names[2];
  return joined(read_names(path, buffer_size, kLockLists, names), names);
}

Result<std::vector<std::string>> read_installed_names_file(
    const char* path, std::size_t buffer_size) {
  std::vector<std::string> names[1];
  return joined(read_names(path, buffer_size, kInstalledLists, names), names);
}

Result<std::vector<LockedPackage>> read_locked_packages(std::string_view text) {
  std::vector<LockedPackage> packages[2];
  return joined(read_names(text, kLockLists, packages), packages);
}

Result<std::vector<LockedPackage>> read_locked_packages_file(
    const char* path, std::size_t buffer_size) {
  std::vector<LockedPackage> packages[2];
  return joined(read_names(path, buffer_size, kLockLists, packages), packages);
}

Result<std::vector<LockedPackage>> read_installed_packages_file(
    const char* path, std::size_t buffer_size) {
  std::vector<LockedPackage> packages[1];
  return joined(read_names(path, buffer_size, kInstalledLists, packages),
                packages);
}

}  // namespace tabrake
