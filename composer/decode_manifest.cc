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

namespace tabrake {
namespace {

using namespace decoding;

// The record's rules on top of the value builder and the skipper: the two
// forms of the top-level value and their messages.
struct RecordReader {
  JsonReader reader;
  ComposerModules& record;

  bool decode() {
    reader.skip_whitespace();
    if (reader.at_end()) return reader.fail_at_end(kEofValue);
    bool complete;
    switch (reader.peek()) {
      case '{':
        complete = object_form();
        break;
      case '[':
        complete = array_form();
        break;
      default: {
        JsonValue value;
        if (!build_value(reader, record.strings, value)) return false;
        std::string base(kInvalidTypePrefix);
        base += describe_value(value);
        base += kInvalidTypeSuffix;
        return reader.fail_after(base);
      }
    }
    if (!complete) return false;
    reader.skip_whitespace();
    if (!reader.at_end()) return reader.fail_at(kTrailingCharacters);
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

  bool object_form() {
    --reader.budget;
    ++reader.p;
    bool have_require = false;
    bool have_require_dev = false;
    for (bool first = true;; first = false) {
      bool closed = false;
      if (!reader.next_item<kDecoded, '}'>(first, closed)) return false;
      if (closed) break;
      // A name without escapes is compared where it stands.
      StringToken name;
      if (!reader.scan_string<kDecoded>(name)) return false;
      JsonValue* section = nullptr;
      std::string_view* kept_text = nullptr;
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
      }
      if (!reader.read_colon()) return false;
      if (section != nullptr) {
        if (!build_value(reader, record.strings, *section)) return false;
        continue;
      }
      // skip_value passes whitespace first too: doing it here only marks
      // where the value starts.
      reader.skip_whitespace();
      const char* const start = reader.p;
      if (!skip_value(reader)) return false;
      if (kept_text != nullptr) {
        *kept_text =
            std::string_view(start, static_cast<std::size_t>(reader.p - start));
      }
    }
    // A section the text lacks stays null.
    ++reader.p;
    ++reader.budget;
    return true;
  }

  // An invalid length is placed past the "]" that cuts the array short.
  bool fail_length(std::string_view base) {
    ++reader.p;
    return reader.fail_after(base);
  }

  bool array_form() {
    --reader.budget;
    ++reader.p;
    reader.skip_whitespace();
    if (reader.at_end()) return reader.fail_at_end(kEofList);
    if (reader.peek() == ']') return fail_length(kNoElements);
    if (!build_value(reader, record.strings, record.require)) return false;
    reader.skip_whitespace();
    if (reader.at_end()) return reader.fail_at_end(kEofList);
    if (reader.peek() == ']') return fail_length(kOneElement);
    if (reader.peek() != ',') return reader.fail_at(kExpectedCommaOrBracket);
    ++reader.p;
    reader.skip_whitespace();
    if (reader.at_end()) return reader.fail_at_end(kEofValue);
    if (reader.peek() == ']') return reader.fail_at(kTrailingComma);
    if (!build_value(reader, record.strings, record.require_dev)) return false;
    // Two elements and no more: a third gives "trailing characters" at its
    // first byte.
    ++reader.budget;
    reader.skip_whitespace();
    if (reader.at_end()) return reader.fail_at_end(kEofList);
    if (reader.peek() == ']') {
      ++reader.p;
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
  ComposerModules record{JsonValue(), JsonValue(),
                         StringArena(std::move(text)), {}, {}, {}};
  // Only strings with escapes are copied, and each is shorter than the
  // text it was read from.
  record.strings.expect_at_most(size);
  const std::string_view kept = record.strings.text();
  RecordReader reader{JsonReader(kept), record};
  if (reader.decode()) return record;
  std::string message = std::move(reader.reader.message);
  append_position(message, kept, reader.reader.failure_offset);
  return std::unexpected(Error{std::move(message)});
}

}  // namespace tabrake
