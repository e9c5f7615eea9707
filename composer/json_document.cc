/*
 * Decodes one JSON value from text held in a StringArena and accepts only whitespace after it.
 * read_json_document reads a file through read_manifest and turns any read or decode failure into
 * nothing.
 */
#include "composer/json_document.h"

#include <utility>

#include "base/read_file.h"
#include "json/decoding_messages.h"
#include "json/json_reader.h"
#include "json/value_builder.h"

namespace tabrake {

Result<JsonDocument> decode_document(std::string text) {
  // The size is taken here because the next line moves text into the arena.
  const std::size_t size = text.size();
  JsonDocument document{JsonValue(), StringArena(std::move(text))};
  document.strings.expect_at_most(size);
  decoding::JsonReader reader(document.strings.text());
  if (!decoding::build_value(reader, document.strings, document.value)) {
    return std::unexpected(Error{std::move(reader.message)});
  }
  reader.skip_whitespace();
  if (!reader.at_end()) {
    return std::unexpected(Error{std::string(decoding::kTrailingCharacters)});
  }
  return document;
}

std::optional<JsonDocument> read_json_document(const char* path) {
  Result<std::string> text = read_manifest(path);
  if (!text) return std::nullopt;
  Result<JsonDocument> document = decode_document(std::move(*text));
  if (!document) return std::nullopt;
  return std::move(*document);
}

}  // namespace tabrake
