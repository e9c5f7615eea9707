// UTF-8 well-formedness, as the manifest reader and the completion request
// need it.
#ifndef TABRAKE_MANIFEST_UTF8_H_
#define TABRAKE_MANIFEST_UTF8_H_

#include <cstddef>
#include <string_view>

namespace tabrake {

// Returns true when `bytes` is well-formed UTF-8: shortest forms only, no
// surrogate code points, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// U+FFFD, which stands for a byte that begins no well-formed sequence.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the UTF-8 sequence at the front of `bytes` (not empty) into
// `code_point` and returns its length. An ill-formed sequence yields
// U+FFFD for its first byte alone, so that every input makes progress.
std::size_t decode_code_point(std::string_view bytes, char32_t& code_point);

}  // namespace tabrake

#endif  // TABRAKE_MANIFEST_UTF8_H_
