/*
 * Turns a decoded value into one line of text by walking its variant. Scalars are written in place
 * with a kind prefix, and arrays and objects recurse into the same output string. The chosen
 * `doubles` form is passed down unchanged, so nested doubles are written the same way as top-level
 * ones.
 */
#include "tests/render_value.h"

#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <variant>

namespace tabrake::test_util {
namespace {

void render_string(std::string_view s, std::string& out) {
  out += '"';
  for (const unsigned char c : s) {
    // Only printable ASCII other than the quote and backslash is written as is. A quote becomes
    // \x22, and each byte of a multi-byte UTF-8 character is escaped on its own.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  out += '"';
}

}  // namespace

void render_value(const JsonValue& value, Doubles doubles, std::string& out) {
  // 32 bytes fit every form written here: a prefix with up to 20 digits, 16 hex digits, or a
  // double's shortest digits.
  char buffer[32];
  if (std::holds_alternative<std::nullptr_t>(value.value)) {
    out += "null";
  } else if (const bool* b = std::get_if<bool>(&value.value)) {
    out += *b ? "true" : "false";
  } else if (const auto* u = std::get_if<std::uint64_t>(&value.value)) {
    std::snprintf(buffer, sizeof buffer, "u:%" PRIu64, *u);
    out += buffer;
  } else if (const auto* i = std::get_if<std::int64_t>(&value.value)) {
    std::snprintf(buffer, sizeof buffer, "i:%" PRId64, *i);
    out += buffer;
  } else if (const double* d = std::get_if<double>(&value.value)) {
    out += "d:";
    if (doubles == Doubles::kBits) {
      std::uint64_t bits;
      // Copying the bytes reads the double's bit pattern without breaking aliasing rules. For
      // example, 1.0 becomes d:3ff0000000000000.
      std::memcpy(&bits, d, sizeof bits);
      std::snprintf(buffer, sizeof buffer, "%016" PRIx64, bits);
      out += buffer;
    } else {
      // to_chars writes no terminator, so the text is taken up to the end pointer it returns.
      out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, *d).ptr);
    }
  } else if (const auto* s = std::get_if<std::string_view>(&value.value)) {
    render_string(*s, out);
  } else if (const auto* a = std::get_if<JsonArray>(&value.value)) {
    out += '[';
    for (std::size_t n = 0; n < a->size(); ++n) {
      if (n != 0) out += ',';
      render_value((*a)[n], doubles, out);
    }
    out += ']';
  } else {
    // Every other alternative has been handled above, so whatever is left is taken as the object.
    const JsonObject& o = std::get<JsonObject>(value.value);
    out += '{';
    for (std::size_t n = 0; n < o.members.size(); ++n) {
      if (n != 0) out += ',';
      // Names get the same escaping as strings. Members keep their stored order, and duplicate
      // names are all written.
      render_string(o.members[n].name, out);
      out += ':';
      render_value(o.members[n].value, doubles, out);
    }
    out += '}';
  }
}

std::string render_value(const JsonValue& value) {
  std::string out;
  render_value(value, Doubles::kShortest, out);
  return out;
}

}  // namespace tabrake::test_util
