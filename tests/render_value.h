// One line of text for a decoded value, for the tests that compare decoded
// values: the unit tests and the differential test's batch decoder.
#ifndef TABRAKE_TESTS_RENDER_VALUE_H_
#define TABRAKE_TESTS_RENDER_VALUE_H_

#include <string>

#include "json/json_value.h"

namespace tabrake::test_util {

// How a double is written: "d:" and its shortest digits (std::to_chars), or
// "d:" and the 16 hexadecimal digits of its bits, which a second decoder in
// another language can write exactly.
enum class Doubles : unsigned char { kShortest, kBits };

// Appends `value`: null, true, false; u:<n> and i:<n> for the integer
// kinds; a double as above; strings in double quotes with every byte
// outside printable ASCII, and the quote and backslash, as \xHH; arrays as
// [a,b]; objects as {"name":value,...} in the order the object holds them.
void render_value(const JsonValue& value, Doubles doubles, std::string& out);

// The same, returned, with doubles' shortest digits.
std::string render_value(const JsonValue& value);

}  // namespace tabrake::test_util

#endif  // TABRAKE_TESTS_RENDER_VALUE_H_
