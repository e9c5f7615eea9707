#include "json/value_skipper.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "json/value_walker.h"

namespace tabrake::decoding {
const char* PlainSkipper::string_rest(const char* p) {
  for (;;) {
    if (p == end) return cut_short();
    if (*p == '"') return p + 1;
    if (*p != '\\') return nullptr;
    escaped = true;
    if (end - p < 2) return cut_short();
    const std::size_t length = kEscapeLength[static_cast<unsigned char>(p[1])];
    if (length == 0) return nullptr;
    if (static_cast<std::size_t>(end - p) < length) return cut_short();
    if (length == 6 && !four_hex_digits(p + 2)) return nullptr;
    p += length;
    p = find_string_stop(p, end);
  }
}

const char* PlainSkipper::digits(const char* p) {
  while (p != end && has_class(*p, kDigit)) ++p;
  return p;
}

// A number from its first byte, as scan_number reads it, where a leading
// zero followed by a digit is also left to the walk, which refuses it.
const char* PlainSkipper::number(const char* p) {
  if (*p == '-') ++p;
  if (p == end) return cut_short();
  if (!has_class(*p, kDigit)) return nullptr;
  if (*p == '0') {
    ++p;
    if (p != end && has_class(*p, kDigit)) return nullptr;
  } else {
    p = digits(p + 1);
  }
  if (p != end && *p == '.') {
    ++p;
    if (p == end) return cut_short();
    if (!has_class(*p, kDigit)) return nullptr;
    p = digits(p + 1);
  }
  if (p != end && (*p | 0x20) == 'e') {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (p == end) return cut_short();
    if (!has_class(*p, kDigit)) return nullptr;
    p = digits(p + 1);
  }
  // The digits may go on past the end of the bytes held.
  if (p == end) ran_out = true;
  return p;
}

const char* PlainSkipper::word(const char* p, std::string_view word) {
  const auto held = static_cast<std::size_t>(end - p);
  if (std::memcmp(p, word.data(), std::min(held, word.size())) != 0) {
    return nullptr;
  }
  if (held < word.size()) return cut_short();
  return p + word.size();
}

const char* PlainSkipper::value(const char* p) {
  std::uint64_t objects = 0;  // one bit an open container, 1 for an object
  unsigned depth = 0;
  for (;;) {
    // A value.
    p = skip_space_bytes(p, end);
    if (p == end) return cut_short();
    bool member = false;  // an object was opened: a member comes next
    switch (*p) {
      case '"':
        p = string(p + 1);
        break;
      case '{':
      case '[': {
        if (depth == 64) return nullptr;
        const bool object = *p == '{';
        const char close = object ? '}' : ']';
        p = skip_space_bytes(p + 1, end);
        if (p == end) return cut_short();
        if (*p == close) {
          ++p;
          break;
        }
        objects = objects << 1 | (object ? 1 : 0);
        ++depth;
        if (!object) continue;
        member = true;
        break;
      }
      case 't':
        p = word(p, "true");
        break;
      case 'f':
        p = word(p, "false");
        break;
      case 'n':
        p = word(p, "null");
        break;
      default:
        p = number(p);
        break;
    }
    if (p == nullptr) return nullptr;
    // After a value: the next item, closing every container that ends here.
    while (!member) {
      if (depth == 0) return p;
      p = skip_space_bytes(p, end);
      if (p == end) return cut_short();
      const bool in_object = (objects & 1) != 0;
      if (*p == ',') {
        ++p;
        member = in_object;
        if (!in_object) break;
      } else if (*p == (in_object ? '}' : ']')) {
        ++p;
        objects >>= 1;
        --depth;
      } else {
        return nullptr;
      }
    }
    if (member) {
      // A member's name and its colon; its value is next.
      p = skip_space_bytes(p, end);
      if (p == end) return cut_short();
      if (*p != '"') return nullptr;
      p = string(p + 1);
      if (p == nullptr) return nullptr;
      p = skip_space_bytes(p, end);
      if (p == end) return cut_short();
      if (*p != ':') return nullptr;
      ++p;
    }
  }
}

bool skip_value(JsonReader& reader) {
  WholeText whole;
  return skip_value(reader, whole);
}

}  // namespace tabrake::decoding
