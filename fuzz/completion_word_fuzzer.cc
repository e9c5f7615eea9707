// Fuzz target for completion_word. The input is COMP_POINT, a NUL byte and
// COMP_LINE (unset when there is no NUL). Beyond not crashing, a word must be
// valid UTF-8 without a separator, and be the last word of the line before
// the cursor, which this target finds its own, plain way.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "fuzz/fuzz_check.h"
#include "plain/completion_word.h"

namespace tabrake::fuzz {
namespace {

// The 25 characters with the Unicode White_Space property.
bool is_separator(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The length of the UTF-8 sequence that begins with `lead`.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// The character at the start of the well-formed sequence `bytes`.
char32_t decode_one(std::string_view bytes) {
  auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]));
  };
  switch (bytes.size()) {
    case 1:
      return byte(0);
    case 2:
      return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 |
             (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
  }
}

// The cursor count, or nothing when COMP_POINT is not in the accepted form.
std::optional<std::uint64_t> cursor_count(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

// The first `n` characters of the well-formed `line`.
std::string_view before_cursor(std::string_view line, std::uint64_t n) {
  std::size_t end = 0;
  for (std::uint64_t count = 0; count < n && end < line.size(); ++count) {
    end += sequence_length(static_cast<unsigned char>(line[end]));
  }
  return line.substr(0, end);
}

// The last run of characters that are not separators, or nothing.
std::optional<std::string_view> last_word(std::string_view text) {
  std::size_t word_start = 0, word_end = 0, i = 0;
  bool in_word = false;
  while (i < text.size()) {
    std::size_t length = sequence_length(static_cast<unsigned char>(text[i]));
    bool separator = is_separator(decode_one(text.substr(i, length)));
    if (!separator && !in_word) word_start = i;
    if (!separator) word_end = i + length;
    in_word = !separator;
    i += length;
  }
  if (word_end == 0) return std::nullopt;
  return text.substr(word_start, word_end - word_start);
}

void check_input(std::string_view input) {
  std::size_t nul = input.find('\0');
  std::string point(input.substr(0, nul));
  std::optional<std::string> line;
  if (nul != std::string_view::npos) {
    std::string_view rest = input.substr(nul + 1);
    line = std::string(rest.substr(0, rest.find('\0')));
  }
  std::optional<std::string> word =
      completion_word(point.c_str(), line ? line->c_str() : nullptr);

  std::optional<std::uint64_t> n = cursor_count(point);
  std::optional<std::string_view> expected;
  std::string_view text;
  if (n && line && is_valid_utf8(*line)) {
    text = before_cursor(*line, *n);
    expected = last_word(text);
  }
  if (!word) {
    check(!expected, "a word is found where there is one",
          std::string(expected.value_or("")), input);
    return;
  }
  check(!word->empty(), "the word is not empty", "", input);
  check(is_valid_utf8(*word), "the word is valid UTF-8", *word, input);
  for (std::size_t i = 0; i < word->size();) {
    std::size_t length =
        sequence_length(static_cast<unsigned char>((*word)[i]));
    check(!is_separator(decode_one(std::string_view(*word).substr(i, length))),
          "the word holds no separator", *word, input);
    i += length;
  }
  check(expected.has_value() && text.find(*word) != std::string_view::npos,
        "the word stands in the line before the cursor", *word, input);
  check(*word == *expected, "the word is the last one before the cursor",
        *word + " / " + std::string(*expected), input);
}

}  // namespace
}  // namespace tabrake::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  tabrake::fuzz::check_input(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
