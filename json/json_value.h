// The JSON value that the manifest's two sections are held as, and how a
// value is described in a decoding message.
#ifndef TABRAKE_JSON_JSON_VALUE_H_
#define TABRAKE_JSON_JSON_VALUE_H_

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tabrake {

struct JsonValue;
struct JsonMember;

// An array's elements, in text order.
using JsonArray = std::vector<JsonValue>;

// An object: each member name once, members in ascending order of their
// names compared as unsigned bytes (a name that is a prefix of another comes
// first). When the text names a member twice, the last value is held.
struct JsonObject {
  std::vector<JsonMember> members;
};

// One of the six kinds of JSON value. Numbers keep the kind their literal
// asks for: an unsigned 64-bit integer when it has no sign, fraction or
// exponent and fits; a signed one for a negative integer that fits; a
// finite double otherwise. A string borrows its bytes, which a decoded
// value keeps in the `StringArena` of its record. Move-only, as the record
// is: a copy would outlive the bytes its strings borrow as soon as the
// record went.
struct JsonValue {
  using Kinds = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t,
                             double, std::string_view, JsonArray, JsonObject>;

  JsonValue() = default;
  template <typename T>
    requires std::constructible_from<Kinds, T&&>
  explicit JsonValue(T&& kind) : value(std::forward<T>(kind)) {}
  JsonValue(JsonValue&&) noexcept = default;
  JsonValue& operator=(JsonValue&&) noexcept = default;
  JsonValue(const JsonValue&) = delete;
  JsonValue& operator=(const JsonValue&) = delete;

  Kinds value;
};

// A member's name borrows its bytes as a string value does.
struct JsonMember {
  std::string_view name;
  JsonValue value;
};

// Returns `value`'s object if it is one, otherwise nullptr. The pointer
// borrows from `value`.
inline const JsonObject* as_object(const JsonValue& value) {
  return std::get_if<JsonObject>(&value.value);
}

// Returns how a decoding message names a literal, number or string:
// "null"; "boolean `true`"; "integer `42`" (a negative one with "-");
// "floating point `1.5`" with the fewest digits that read back as the same
// double, written out without an exponent; or "string " followed by the
// quoted form, which escapes a double quote, a backslash, line feed,
// carriage return, tab and U+0000 as \" \\ \n \r \t \0 and every other
// character that is not printable as \u{hex}. Bytes that are not UTF-8
// are shown as U+FFFD. An array is named "array" and an object "object";
// no decoding message needs either.
std::string describe_value(const JsonValue& value);

}  // namespace tabrake

#endif  // TABRAKE_JSON_JSON_VALUE_H_
