/*
 * Builds the short text a decoding message uses to name a JSON value. describe_value visits the
 * value's variant and writes a kind word, then the value in backquotes: integers go through
 * append_integer and doubles through append_shortest_decimal. Strings go through append_quoted,
 * which walks the text one code point at a time and escapes whatever it cannot show as itself.
 * Arrays and objects are named by kind alone.
 */
#include "json/json_value.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>

#include "base/utf8.h"
#include "json/printable.h"
#include "json/shortest_decimal.h"

namespace tabrake {
namespace {

// Each step decodes one code point and advances by its byte length, so a printable character is
// copied as its original bytes.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  while (!text.empty()) {
    char32_t code_point;
    const std::size_t length = decode_code_point(text, code_point);
    switch (code_point) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        if (code_point == kReplacementCharacter) {
          // Also stands for an ill-formed byte, which is not copied.
          out += "\xEF\xBF\xBD";
        } else if (is_printable(code_point)) {
          out.append(text.substr(0, length));
        } else {
          char hex[8];
          const std::to_chars_result end =
              std::to_chars(hex, hex + sizeof hex,
                            static_cast<std::uint32_t>(code_point), 16);
          out += "\\u{";
          out.append(hex, end.ptr);
          out += '}';
        }
        break;
    }
    text.remove_prefix(length);
  }
  out += '"';
}

template <typename Integer>
void append_integer(std::string& out, Integer value) {
  // The longest 64-bit integer, "-9223372036854775808", takes 20 characters, so 24 bytes are
  // enough.
  char buffer[24];
  const std::to_chars_result end =
      std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end.ptr);
}

}  // namespace

std::string describe_value(const JsonValue& value) {
  std::string out;
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          out = "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          out = v ? "boolean `true`" : "boolean `false`";
        } else if constexpr (std::is_same_v<T, std::uint64_t> ||
                             std::is_same_v<T, std::int64_t>) {
          out = "integer `";
          append_integer(out, v);
          out += '`';
        } else if constexpr (std::is_same_v<T, double>) {
          out = "floating point `";
          append_shortest_decimal(out, v);
          out += '`';
        } else if constexpr (std::is_same_v<T, std::string_view>) {
          out = "string ";
          append_quoted(out, v);
        } else if constexpr (std::is_same_v<T, JsonArray>) {
          out = "array";
        } else {
          out = "object";
        }
      },
      value.value);
  return out;
}

}  // namespace tabrake
