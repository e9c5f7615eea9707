/*
 * Validates, decodes and encodes UTF-8 using the bounds that utf8_bounds gives each lead byte.
 * is_valid_utf8 skips ASCII 32 bytes (with SSE2) or 16 bytes at a time before checking each
 * multi-byte sequence; decode_code_point applies the same checks to one sequence, and append_utf8
 * encodes one.
 */
#include "base/utf8.h"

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
  // memcpy reads the eight bytes with no alignment needed; the mask keeps each byte's top bit, so
  // the result is zero only when all eight are below 0x80.
  std::memcpy(&word, p, sizeof word);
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
      // movemask collects the top bit of each of the 16 bytes of low | high, so zero means all 32
      // bytes are ASCII.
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
    const Utf8Bounds bounds = utf8_bounds(c);
    const std::size_t length = bounds.length;
    // A lone continuation byte, C0, C1 or F5 to FF gets length 0 from utf8_bounds.
    if (length == 0) return false;
    if (static_cast<std::size_t>(end - p) < length) return false;
    // The second byte's range rejects overlong, surrogate and too-large forms: in ED A0 80, A0 is
    // above ED's limit of 0x9F.
    if (p[1] < bounds.second_low || p[1] > bounds.second_high) return false;
    for (std::size_t i = 2; i < length; ++i) {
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
  const Utf8Bounds bounds = utf8_bounds(lead);
  const std::size_t length = bounds.length;
  if (length == 0 || bytes.size() < length || byte(1) < bounds.second_low ||
      byte(1) > bounds.second_high) {
    return 1;
  }
  // The lead keeps its low 7 - length bits: for E2 (length 3) the mask is 0xFF >> 4 = 0x0F,
  // leaving 2, and E2 82 AC becomes (2 << 12) | (2 << 6) | 0x2C = 0x20AC.
  char32_t value = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(byte(i))) return 1;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  code_point = value;
  return length;
}

void append_utf8(std::string& out, char32_t code_point) {
  char bytes[4];
  std::size_t length;
  if (code_point < 0x80) {
    bytes[0] = static_cast<char>(code_point);
    length = 1;
  } else if (code_point < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (code_point >> 6));
    bytes[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    length = 2;
  } else if (code_point < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (code_point >> 12));
    bytes[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    length = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (code_point >> 18));
    bytes[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (code_point & 0x3F));
    length = 4;
  }
  out.append(bytes, length);
}

}  // namespace tabrake
