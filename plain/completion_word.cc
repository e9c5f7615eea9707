#include "plain/completion_word.h"

#include <stdlib.h>

#include <cstdint>
#include <string_view>

#include "base/strings.h"
#include "base/utf8.h"

namespace tabrake {

namespace {

// Parses COMP_POINT: one optional leading plus, then nothing but ASCII
// digits (leading zeros allowed), at most 2^64 - 1.
std::optional<std::uint64_t> parse_cursor(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const std::optional<Decimal> number = parse_decimal(text);
  if (!number || number->overflow) return std::nullopt;
  return number->value;
}

// True for the 25 characters with the Unicode White_Space property.
bool is_word_separator(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  switch (c) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

std::optional<std::string> completion_word(const char* comp_point,
                                           const char* comp_line) {
  if (comp_point == nullptr) return std::nullopt;
  std::string_view point_text(comp_point);
  if (!is_valid_utf8(point_text)) return std::nullopt;
  std::optional<std::uint64_t> cursor = parse_cursor(point_text);
  if (!cursor) return std::nullopt;

  // COMP_LINE is looked at only once the cursor count is settled.
  if (comp_line == nullptr) return std::nullopt;
  std::string_view line(comp_line);
  if (!is_valid_utf8(line)) return std::nullopt;

  // One pass over the first `cursor` characters, remembering the last run
  // of characters between separators; the rest of the line is never read.
  std::size_t offset = 0;
  std::size_t word_begin = std::string_view::npos;  // start of the current run
  std::string_view last_word;
  for (std::uint64_t taken = 0; taken < *cursor && offset < line.size();
       ++taken) {
    const std::size_t start = offset;
    char32_t code_point;
    offset += decode_code_point(line.substr(offset), code_point);
    if (is_word_separator(code_point)) {
      if (word_begin != std::string_view::npos) {
        last_word = line.substr(word_begin, start - word_begin);
        word_begin = std::string_view::npos;
      }
    } else if (word_begin == std::string_view::npos) {
      word_begin = start;
    }
  }
  if (word_begin != std::string_view::npos) {
    last_word = line.substr(word_begin, offset - word_begin);
  }
  if (last_word.empty()) return std::nullopt;
  return std::string(last_word);
}

std::optional<std::string> completion_word() {
  return completion_word(getenv("COMP_POINT"), getenv("COMP_LINE"));
}

}  // namespace tabrake
