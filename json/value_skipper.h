// Skipped values: the members of the top-level object other than the two
// sections, checked but not built.
#ifndef TABRAKE_JSON_VALUE_SKIPPER_H_
#define TABRAKE_JSON_VALUE_SKIPPER_H_

#include <string_view>

#include "json/json_reader.h"

namespace tabrake::decoding {

// Checks the value at the reading offset, whitespace before it included,
// and moves past it: a walk (json/value_walker.h) that takes nothing, so
// that a value may nest to any depth without recursion; nothing is built or
// allocated per value, and the nesting budget is not touched.
bool skip_value(JsonReader& reader);

// The fast way through values that are plainly valid, for the skipper and
// for readers that take a few values out of long texts (the lock's package
// names): one loop over the bytes, without the walk's hooks. Each function
// takes a pointer into the text that ends at `end`, and returns where its
// token or value ends, or nullptr for anything the walk has to look at: a
// failure, a text that ends first, nesting deeper than 64 levels. It
// accepts no text that the walk refuses, and ends where the walk ends.
struct PlainSkipper {
  const char* end;
  // Set when a function stopped at `end`, where more bytes might have made
  // the text valid (or, for a number, longer).
  bool ran_out = false;

  // The value at `p`, whitespace before it included.
  const char* value(const char* p);
  // The body of a string after its opening quote, through the closing
  // one. Sets `escaped` when it has an escape.
  const char* string(const char* p) {
    p = find_string_stop(p, end);
    if (p != end && *p == '"') [[likely]] return p + 1;
    return string_rest(p);
  }
  bool escaped = false;

 private:
  // The rest of a string from its first escape, control byte or the end.
  const char* string_rest(const char* p);
  const char* number(const char* p);
  const char* digits(const char* p);
  const char* word(const char* p, std::string_view word);
  const char* cut_short() {
    ran_out = true;
    return nullptr;
  }
};

}  // namespace tabrake::decoding

#endif  // TABRAKE_JSON_VALUE_SKIPPER_H_
