// Byte tables and the bulk scan through string bodies, shared by every
// part of the decoder.
#ifndef TABRAKE_JSON_JSON_BYTES_H_
#define TABRAKE_JSON_JSON_BYTES_H_

#if defined(__SSE2__)
#include <emmintrin.h>  // 16 bytes at a time through string bodies
#endif

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tabrake::decoding {

// Byte classes, one table lookup per byte in the hot loops.
enum : std::uint8_t {
  kSpace = 1,       // the four whitespace bytes
  kDigit = 2,       // 0 to 9
  kStringStop = 4,  // ends a run of plain string bytes: " \ and 0x00-0x1F
};

inline constexpr std::array<std::uint8_t, 256> kByteClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] |= kStringStop;
  table['"'] |= kStringStop;
  table['\\'] |= kStringStop;
  for (const char c : {' ', '\t', '\n', '\r'}) {
    table[static_cast<unsigned char>(c)] |= kSpace;
  }
  for (int c = '0'; c <= '9'; ++c) table[c] |= kDigit;
  return table;
}();

// The value of a hexadecimal digit, or -1.
inline constexpr std::array<std::int8_t, 256> kHexValue = [] {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  for (int c = 0; c < 10; ++c) table['0' + c] = static_cast<std::int8_t>(c);
  for (int c = 0; c < 6; ++c) {
    table['a' + c] = static_cast<std::int8_t>(10 + c);
    table['A' + c] = static_cast<std::int8_t>(10 + c);
  }
  return table;
}();

// The length of a backslash escape by the letter after the backslash: 2
// for the letters JSON allows alone, 6 for "u" and its four hexadecimal
// digits, 0 for any other letter, which no JSON string holds.
inline constexpr std::array<std::uint8_t, 256> kEscapeLength = [] {
  std::array<std::uint8_t, 256> table{};
  for (const char c : {'"', '\\', '/', 'b', 'f', 'n', 'r', 't'}) {
    table[static_cast<unsigned char>(c)] = 2;
  }
  table['u'] = 6;
  return table;
}();

// Whether the four bytes at `p` are hexadecimal digits.
inline constexpr bool four_hex_digits(const char* p) {
  return kHexValue[static_cast<unsigned char>(p[0])] >= 0 &&
         kHexValue[static_cast<unsigned char>(p[1])] >= 0 &&
         kHexValue[static_cast<unsigned char>(p[2])] >= 0 &&
         kHexValue[static_cast<unsigned char>(p[3])] >= 0;
}

// What the first byte of a value begins.
enum class ValueStart : std::uint8_t {
  kNone,  // no value: "expected value"
  kNull,
  kTrue,
  kFalse,
  kNumber,
  kString,
  kArray,
  kObject,
};

inline constexpr std::array<ValueStart, 256> kValueStart = [] {
  std::array<ValueStart, 256> table{};
  table['n'] = ValueStart::kNull;
  table['t'] = ValueStart::kTrue;
  table['f'] = ValueStart::kFalse;
  table['-'] = ValueStart::kNumber;
  for (int c = '0'; c <= '9'; ++c) table[c] = ValueStart::kNumber;
  table['"'] = ValueStart::kString;
  table['['] = ValueStart::kArray;
  table['{'] = ValueStart::kObject;
  return table;
}();

inline bool has_class(char c, std::uint8_t byte_class) {
  return (kByteClass[static_cast<unsigned char>(c)] & byte_class) != 0;
}

// Returns the first byte from `p` on that is not whitespace, or `end`.
// Pretty-printed JSON (a lock file is mostly indentation) puts long runs of
// blanks after each line feed: those are passed 16 at a time. Elsewhere a
// run is a byte or two (after a colon or comma), where the wide step would
// only cost.
inline const char* skip_space_bytes(const char* p, const char* end) {
  while (p != end && has_class(*p, kSpace)) {
#if defined(__SSE2__)
    if (*p++ != '\n') continue;
    const __m128i blank = _mm_set1_epi8(' ');
    while (end - p >= 16) {
      const __m128i chunk =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(
                                  _mm_cmpeq_epi8(chunk, blank))) &
                              0xFFFFu;
      if (others != 0) {
        p += std::countr_zero(others);
        break;
      }
      p += 16;
    }
#else
    ++p;
#endif
  }
  return p;
}

// Returns the first byte in [p, end) that is a double quote, a backslash or
// a control byte, or `end`.
inline const char* find_string_stop(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // min(byte, 0x1F) == byte exactly for the unsigned bytes up to 0x1F.
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote),
                                  _mm_cmpeq_epi8(chunk, backslash)),
                     _mm_cmpeq_epi8(_mm_min_epu8(chunk, last_control), chunk));
    const unsigned mask =
        static_cast<unsigned>(_mm_movemask_epi8(stops)) & 0xFFFFu;
    if (mask != 0) return p + std::countr_zero(mask);
    p += 16;
  }
#else
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t quotes = word ^ (kOnes * '"');
    const std::uint64_t backslashes = word ^ (kOnes * '\\');
    // A high bit survives for a zero byte of `quotes` or `backslashes`, or a
    // byte below 0x20 of `word`; the exact byte is found below.
    const std::uint64_t stops =
        (((quotes - kOnes) & ~quotes) | ((backslashes - kOnes) & ~backslashes) |
         ((word - kOnes * 0x20) & ~word)) &
        kHighBits;
    if (stops != 0) break;
    p += 8;
  }
#endif
  while (p != end && !has_class(*p, kStringStop)) ++p;
  return p;
}

}  // namespace tabrake::decoding

#endif  // TABRAKE_JSON_JSON_BYTES_H_
