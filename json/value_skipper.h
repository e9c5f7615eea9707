// Skipped values: the members of the top-level object other than the two
// sections, checked but not built.
#ifndef TABRAKE_JSON_VALUE_SKIPPER_H_
#define TABRAKE_JSON_VALUE_SKIPPER_H_

#include "json/json_reader.h"

namespace tabrake::decoding {

// Checks the value at the reading offset, whitespace before it included,
// and moves past it: a walk (json/value_walker.h) that takes nothing, so
// that a value may nest to any depth without recursion; nothing is built or
// allocated per value, and the nesting budget is not touched.
bool skip_value(JsonReader& reader);

}  // namespace tabrake::decoding

#endif  // TABRAKE_JSON_VALUE_SKIPPER_H_
