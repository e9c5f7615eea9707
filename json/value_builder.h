// Decoded values: read and built whole, for the manifest's two sections.
#ifndef TABRAKE_JSON_VALUE_BUILDER_H_
#define TABRAKE_JSON_VALUE_BUILDER_H_

#include "json/json_reader.h"
#include "json/json_value.h"
#include "json/string_arena.h"

namespace tabrake::decoding {

// Reads the value at the reading offset, whitespace before it included,
// into `out`, replacing what it held. Strings borrow the bytes of the text,
// which `strings` holds; a string with escapes is resolved into a copy
// that `strings` keeps. Arrays and objects are read by a walk
// (json/value_walker.h), without recursion, and may nest as deep as the
// nesting budget allows; objects hold their members sorted by name, the
// last of equal names kept.
bool build_value(JsonReader& reader, StringArena& strings, JsonValue& out);

}  // namespace tabrake::decoding

#endif  // TABRAKE_JSON_VALUE_BUILDER_H_
