#include "composer/decode_manifest.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "json/decoding_messages.h"
#include "json/json_reader.h"
#include "json/value_builder.h"
#include "json/value_skipper.h"
#include "json/value_walker.h"

namespace tabrake {
namespace {

using namespace decoding;

// The record's rules as a handler of the walk (json/value_walker.h): the
// top-level value's two forms and their messages; in the object form, which
// member is a section, built; which is kept as text; and which is only
// checked. The walk reads the top-level object's or array's names,
// separators and brackets; every value inside is taken here, so the walk
// never goes deeper.
struct RecordReader : WalkHandler<kDecoded> {
  ComposerModules& record;
  bool have_require = false;
  bool have_require_dev = false;
  std::size_t elements = 0;  // of the array form, read so far
  // What the value of the member being read goes into, if anything.
  JsonValue* section = nullptr;
  std::string_view* kept_text = nullptr;

  bool decode() {
    if (!walk_value<kDecoded>(reader, *this)) return false;
    reader.skip_whitespace();
    if (!reader.at_end()) return reader.fail_at(kTrailingCharacters);
    return true;
  }

  Visit value(std::size_t depth) {
    if (depth == 0) return top_level();
    if (section != nullptr) {
      return build_value(reader, record.strings, *section) ? Visit::kTaken
                                                           : Visit::kFailed;
    }
    const char* const start = reader.p;
    if (!skip_value(reader)) return Visit::kFailed;
    if (kept_text != nullptr) {
      *kept_text =
          std::string_view(start, static_cast<std::size_t>(reader.p - start));
    }
    return Visit::kTaken;
  }

  // Either form is left to the walk; anything else is the wrong type, named
  // in the message.
  Visit top_level() {
    if (reader.at_end()) return failed(reader.fail_at_end(kEofValue));
    switch (reader.peek()) {
      case '{':
      case '[':
        // Either form takes a level of the nesting budget, unchecked: the
        // budget starts full.
        --reader.budget;
        return Visit::kWalk;
      default: {
        JsonValue value;
        if (!build_value(reader, record.strings, value)) return Visit::kFailed;
        std::string base(kInvalidTypePrefix);
        base += describe_value(value);
        base += kInvalidTypeSuffix;
        return failed(reader.fail_after(base));
      }
    }
  }

  // A name without escapes is compared where it stands.
  bool name(std::size_t /*depth*/) {
    StringToken name;
    if (!reader.scan_string<kDecoded>(name)) return false;
    section = nullptr;
    kept_text = nullptr;
    if (name.bytes == "require") {
      if (have_require) return fail_duplicate(kDuplicateRequire);
      have_require = true;
      section = &record.require;
    } else if (name.bytes == "require-dev") {
      if (have_require_dev) return fail_duplicate(kDuplicateRequireDev);
      have_require_dev = true;
      section = &record.require_dev;
    } else if (name.bytes == "name") {
      kept_text = &record.name_text;
    } else if (name.bytes == "scripts") {
      kept_text = &record.scripts_text;
    } else if (name.bytes == "config") {
      kept_text = &record.config_text;
    } else if (name.bytes == "scripts-descriptions") {
      kept_text = &record.scripts_descriptions_text;
    }
    return true;
  }

  // The end of either form; a section the object form lacks stays null.
  bool close(std::size_t /*depth*/, bool /*object*/) {
    ++reader.budget;
    return true;
  }

  // A repeated section is placed where the closing step of the object would
  // leave the reading offset: past the name, any whitespace after it, and a
  // "}" if one comes next (the colon normally).
  bool fail_duplicate(std::string_view base) {
    reader.skip_whitespace();
    if (!reader.at_end() && reader.peek() == '}') ++reader.p;
    return reader.fail_after(base);
  }

  // The array form holds two elements, "require" then "require-dev".
  template <char kClose>
  bool next_item(std::size_t /*depth*/, bool first, bool& closed) {
    if constexpr (kClose == '}') {
      return reader.next_item<kDecoded, '}'>(first, closed);
    } else {
      if (elements == 2) return no_third_element(closed);
      if (!reader.next_item<kDecoded, ']'>(first, closed)) return false;
      if (closed) {
        // An invalid length is placed past the "]" that cuts the array
        // short.
        ++reader.p;
        return reader.fail_after(elements == 0 ? kNoElements : kOneElement);
      }
      section = elements++ == 0 ? &record.require : &record.require_dev;
      return true;
    }
  }

  // After the array form's second element only its closing bracket may
  // come: a third element gives "trailing characters" at its first byte.
  bool no_third_element(bool& closed) {
    reader.skip_whitespace();
    if (reader.at_end()) return reader.fail_at_end(kEofList);
    if (reader.peek() == ']') {
      closed = true;
      return true;
    }
    if (reader.peek() != ',') return reader.fail_at(kTrailingCharacters);
    ++reader.p;
    reader.skip_whitespace();
    if (reader.at_end()) return reader.fail_at_end(kTrailingCharacters);
    return reader.fail_at(reader.peek() == ']' ? kTrailingComma
                                               : kTrailingCharacters);
  }
};

// Appends " at line L column C" for the byte offset `k`: the line is one
// more than the line feeds among the first k bytes, the column the number
// of those bytes after the last one.
void append_position(std::string& message, std::string_view text,
                     std::size_t k) {
  std::size_t line = 1;
  std::size_t line_start = 0;
  while (line_start < k) {
    const void* line_feed =
        std::memchr(text.data() + line_start, '\n', k - line_start);
    if (line_feed == nullptr) break;
    ++line;
    line_start = static_cast<std::size_t>(static_cast<const char*>(line_feed) -
                                          text.data()) +
                 1;
  }
  message += " at line ";
  message += std::to_string(line);
  message += " column ";
  message += std::to_string(k - line_start);
}

}  // namespace

Result<ComposerModules> decode_manifest(std::string text) {
  const std::size_t size = text.size();
  ComposerModules record{
      JsonValue(), JsonValue(), StringArena(std::move(text)), {}, {}, {}, {}};
  // Only strings with escapes are copied, and each is shorter than the
  // text it was read from.
  record.strings.expect_at_most(size);
  const std::string_view kept = record.strings.text();
  JsonReader reader(kept);
  if (RecordReader{{reader}, record}.decode()) return record;
  std::string message = std::move(reader.message);
  append_position(message, kept, reader.failure_offset);
  return std::unexpected(Error{std::move(message)});
}

}  // namespace tabrake
