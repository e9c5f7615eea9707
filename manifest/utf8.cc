/*
 * Checks that bytes are well-formed UTF-8 and decodes one code point at a time, using the same
 * lead-byte table for both. is_valid_utf8 skips ASCII runs 32 or 16 bytes at a time, then checks
 * each multibyte sequence's length, second-byte bounds and continuation bytes. decode_code_point
 * applies those bounds but never fails: it reports U+FFFD with length 1 instead.
 */
#include "manifest/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>  // 32 ASCII bytes at a time
#endif

#include <cstdint>
#include <cstring>

namespace tabrake {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// True when all eight bytes at `p` are ASCII.
inline bool ascii8(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  // Every ASCII byte has its top bit clear, so one mask tests all eight bytes at once.
  return (word & 0x8080808080808080u) == 0;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* end = p + bytes.size();
  while (p < end) {
    // Manifests are mostly ASCII: step over it many bytes at a time.
#if defined(__SSE2__)
    if (end - p >= 32) {
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i high =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      // The movemask gathers the top bit of each of 16 bytes, so the OR of both halves gives zero
      // only when all 32 bytes are ASCII.
      if (_mm_movemask_epi8(_mm_or_si128(low, high)) == 0) {
        p += 32;
        continue;
      }
    }
#endif
    if (end - p >= 16 && ascii8(p) && ascii8(p + 8)) {
      p += 16;
      continue;
    }
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    // The ranges of well-formed sequences (Unicode table 3-7).
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // A sequence cut short by the end of the input is ill-formed.
    if (static_cast<std::size_t>(end - p) < length) return false;
    if (p[1] < low || p[1] > high) return false;
    for (std::size_t i = 2; i < length; ++i) {
      // Byte 1 was already held to [low, high], which lies inside 0x80..0xBF, so only the later
      // bytes need the plain continuation test.
      if ((p[i] & 0xC0) != 0x80) return false;
    }
    p += length;
  }
  return true;
}

std::size_t decode_code_point(std::string_view bytes, char32_t& code_point) {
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
  // For length 3 the mask is 0xFF >> 4 = 0x0F. For E2 82 AC this gives 0x2, then 0x82, then
  // 0x20AC.
  char32_t value = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    // Failing here still returns 1, so the caller resumes at the byte after the lead.
    if (!is_continuation(byte(i))) return 1;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  code_point = value;
  return length;
}

}  // namespace tabrake
