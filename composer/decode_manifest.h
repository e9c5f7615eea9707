// The manifest record and its decoding from the text of "composer.json".
#ifndef TABRAKE_COMPOSER_DECODE_MANIFEST_H_
#define TABRAKE_COMPOSER_DECODE_MANIFEST_H_

#include <string>
#include <string_view>

#include "base/error.h"
#include "json/json_value.h"
#include "json/string_arena.h"

namespace tabrake {

// The decoded manifest: its two dependency sections, each held whole. Their
// strings and member names borrow from `strings`, which the record owns
// with the text it was decoded from, so a record may be moved but not
// copied.
struct ComposerModules {
  JsonValue require;      // the "require" member (array form: 1st element)
  JsonValue require_dev;  // the "require-dev" member (array form: 2nd)
  StringArena strings;
  // The values of the last top-level "name", "scripts", "config" and
  // "scripts-descriptions" members of the object form, as they stand in
  // the text (from their first byte to their last), checked as skipped
  // values are; empty when there is none. They borrow from `strings`.
  std::string_view name_text;
  std::string_view scripts_text;
  std::string_view config_text;
  std::string_view scripts_descriptions_text;
};

// Decodes the whole manifest text, byte-order mark and all: a top-level
// object with the members "require" and "require-dev", either of which may
// be missing and is then held as null (other members are checked and
// ignored), or an array of exactly those two values. Returns the record,
// which takes the text over and borrows its strings from it, never a
// partial one; or an error whose message is the base message followed by
// " at line L column C", and a failure releases the text.
Result<ComposerModules> decode_manifest(std::string text);

}  // namespace tabrake

#endif  // TABRAKE_COMPOSER_DECODE_MANIFEST_H_
