// A JSON file of Composer's other than the manifest (config.json,
// auth.json, or a manifest read for its other members), decoded whole.
#ifndef TABRAKE_COMPOSER_JSON_DOCUMENT_H_
#define TABRAKE_COMPOSER_JSON_DOCUMENT_H_

#include <optional>
#include <string>

#include "base/error.h"
#include "json/json_value.h"
#include "json/string_arena.h"

namespace tabrake {

// A decoded text: its value, whose strings borrow from `strings`, which
// holds the text. Move-only, as the value is.
struct JsonDocument {
  JsonValue value;
  StringArena strings;
};

// Decodes `text` as one JSON value with nothing but whitespace after it,
// nested no deeper than the reader's nesting budget. Fails with the
// reader's message for any other text.
Result<JsonDocument> decode_document(std::string text);

// Reads the file at `path` as read_manifest does (never waiting on what is
// not a regular file) and decodes it. Nothing when the file is missing,
// unreadable or not JSON: Composer's completion gives nothing from a file
// it cannot read, and the caller goes on without it.
std::optional<JsonDocument> read_json_document(const char* path);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_JSON_DOCUMENT_H_
