// UTF-8: well-formedness, as the manifest reader and the completion request
// need it, and encoding a code point, as the decoder's \u escapes need it.
#ifndef TABRAKE_BASE_UTF8_H_
#define TABRAKE_BASE_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tabrake {

// Returns true when `bytes` is well-formed UTF-8: shortest forms only, no
// surrogate code points, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// U+FFFD, which stands for a byte that begins no well-formed sequence.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The bounds of a well-formed sequence that begins with a given lead byte
// (Unicode's table 3-7): its length, and the range of its second byte,
// which excludes overlong forms, surrogates and code points above U+10FFFF.
// Every later byte is a continuation byte, 0x80 to 0xBF. A length of 0
// means the byte begins no sequence of more than one byte.
struct Utf8Bounds {
  std::size_t length;
  unsigned char second_low;
  unsigned char second_high;
};

constexpr Utf8Bounds utf8_bounds(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead >= 0xE0 && lead <= 0xEF) {
    return {3, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
            static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return {4, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
            static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
  }
  return {0, 0, 0};
}

// Appends the UTF-8 encoding of `code_point`, a scalar value.
void append_utf8(std::string& out, char32_t code_point);

// Decodes the UTF-8 sequence at the front of `bytes` (not empty) into
// `code_point` and returns its length. An ill-formed sequence yields
// U+FFFD for its first byte alone, so that every input makes progress.
std::size_t decode_code_point(std::string_view bytes, char32_t& code_point);

}  // namespace tabrake

#endif  // TABRAKE_BASE_UTF8_H_
