#include "manifest/json_value.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>

#include "manifest/printable.h"

namespace tabrake {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the UTF-8 sequence at the front of `bytes` (not empty) into
// `code_point` and returns its length. An ill-formed sequence yields U+FFFD
// for its first byte alone, so that every input makes progress.
std::size_t next_code_point(std::string_view bytes, char32_t& code_point) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
  };
  const unsigned char lead = byte(0);
  code_point = kReplacementCharacter;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80;   // bounds of the second byte, which exclude
  unsigned char high = 0xBF;  // overlong forms, surrogates and > U+10FFFF
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 1;
  char32_t value = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(byte(i))) return 1;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  code_point = value;
  return length;
}

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  while (!text.empty()) {
    char32_t code_point;
    const std::size_t length = next_code_point(text, code_point);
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

// Writes the shortest digits that read back as `value` in fixed notation:
// std::to_chars in fixed form would write every digit of the exact binary
// value of a large number (1e23 as 99999999999999991611392), so the digits
// come from the scientific form and are laid out here.
void append_shortest_decimal(std::string& out, double value) {
  char buffer[32];  // "-d.<16 digits>e-324" at most
  const std::to_chars_result result = std::to_chars(
      buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view scientific(buffer, result.ptr);
  const std::size_t e = scientific.find('e');
  std::string_view mantissa = scientific.substr(0, e);
  if (!mantissa.empty() && mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa) {
    if (c != '.') digits += c;
  }
  std::string_view exponent_text = scientific.substr(e + 1);
  if (!exponent_text.empty() && exponent_text.front() == '+') {
    exponent_text.remove_prefix(1);
  }
  int exponent = 0;
  std::from_chars(exponent_text.data(),
                  exponent_text.data() + exponent_text.size(), exponent);
  if (exponent >= 0) {
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out += digits;
      out.append(whole - digits.size(), '0');
    } else {
      out.append(digits, 0, whole);
      out += '.';
      out.append(digits, whole);
    }
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
}

template <typename Integer>
void append_integer(std::string& out, Integer value) {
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
        } else if constexpr (std::is_same_v<T, std::string>) {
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
