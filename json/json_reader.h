// The reading state of one decoding and the scanners of its tokens: a
// literal, a number, a string with its escapes, and the separators between
// members and elements. The value builder and the skipper both read through
// these; what differs between a value that is built and one that is only
// checked is the `TokenRules` value each passes.
#ifndef TABRAKE_JSON_JSON_READER_H_
#define TABRAKE_JSON_JSON_READER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "json/decoding_messages.h"
#include "json/json_bytes.h"

namespace tabrake::decoding {

// What differs between decoded values (the two sections and all inside
// them) and skipped ones (every other member of the top-level object). Only
// a decoded value is built, which also gives its numbers a range limit and
// its arrays and objects the nesting budget; the rest is here.
struct TokenRules {
  bool builds;
  // The message for a number the text ends inside, after its "-", its "."
  // or its exponent mark and sign.
  std::string_view number_cut_short;
  // A \u escape from D800 to DFFF must be half of a surrogate pair.
  bool pairs_surrogates;
  // A raw control byte in a string is counted in its position; otherwise it
  // is placed before it, so that a raw line feed does not start a new line.
  bool counts_control_byte;
  // A comma right before "]" or "}" is a trailing comma. Otherwise what
  // follows the comma is read as usual: an element gives "expected value",
  // a member "key must be a string".
  bool refuses_trailing_comma;
  // The message for a text that ends right after a comma in an object.
  std::string_view cut_short_after_member_comma;
};

inline constexpr TokenRules kDecoded{true, kEofValue, true,
                                     true, true,      kEofValue};
inline constexpr TokenRules kSkipped{false, kInvalidNumber, false,
                                     false, false,          kEofObject};

// A number's parts, for the builder to convert.
struct NumberToken {
  const char* start;            // the "-" or the first digit
  const char* whole_start;      // the first digit
  const char* whole_end;        // past the whole part
  const char* significand_end;  // past the fraction, if any
  bool negative = false;
  bool integer = true;            // no fraction and no exponent
  bool magnitude_fits = true;     // `magnitude` holds the whole part
  bool exponent_is_zero = false;  // a 32-bit overflow that scales to zero
  std::uint64_t magnitude = 0;
  std::int64_t exponent = 0;
};

// A string's decoded bytes: those of the text where it has no escape,
// otherwise those of the reader's `unescaped`, which the next string with
// escapes reuses.
struct StringToken {
  std::string_view bytes;
  bool unescaped = false;
};

// One decoding pass over a text. A failing step records its message and
// the byte offset that places it, and returns false; every caller passes
// the false straight up.
struct JsonReader {
  // Arrays and objects of the top-level value and of decoded values may
  // open this many levels deep, minus one.
  static constexpr int kNestingBudget = 128;

  explicit JsonReader(std::string_view text)
      : begin(text.data()), p(text.data()), end(text.data() + text.size()) {}

  // The text, or the part of it that a streamed reading holds: [begin, end)
  // moves as more of the text is read (json/value_walker.h).
  const char* begin;
  const char* p;  // the reading offset, as a pointer into the text
  const char* end;
  int budget = kNestingBudget;
  // A string with escapes is resolved here.
  std::string unescaped;

  // The failure: its base message and the offset k of its position.
  std::string message;
  std::size_t failure_offset = 0;

  bool at_end() const { return p == end; }
  char peek() const { return *p; }

  void skip_whitespace() { p = skip_space_bytes(p, end); }
  void skip_digits() {
    while (p != end && has_class(*p, kDigit)) ++p;
  }

  // Failures, named after where they are placed.

  // At the offending byte at `p`, not consumed: its column is counted.
  [[gnu::cold]] bool fail_at(std::string_view base) {
    message.assign(base);
    failure_offset = static_cast<std::size_t>(p - begin) + 1;
    return false;
  }
  // At the reading offset: the last byte consumed is the last one counted.
  [[gnu::cold]] bool fail_after(std::string_view base) {
    message.assign(base);
    failure_offset = static_cast<std::size_t>(p - begin);
    return false;
  }
  // At the end of the text, wherever the reading offset stands.
  [[gnu::cold]] bool fail_at_end(std::string_view base) {
    message.assign(base);
    failure_offset = static_cast<std::size_t>(end - begin);
    return false;
  }

  // What the value at the reading offset begins with; the text must not
  // have ended.
  ValueStart value_start() const {
    return kValueStart[static_cast<unsigned char>(*p)];
  }

  // Reads the literal that `start` names from its first letter at `p`.
  bool scan_literal(ValueStart start) {
    const std::string_view word = start == ValueStart::kNull   ? "null"
                                  : start == ValueStart::kTrue ? "true"
                                                               : "false";
    ++p;
    for (const char expected : word.substr(1)) {
      if (at_end()) return fail_at_end(kEofValue);
      if (*p++ != expected) return fail_after(kExpectedIdent);
    }
    return true;
  }

  // Reads a number from its first byte, "-" or a digit. A built one keeps
  // its whole part and exponent for the conversion.
  template <const TokenRules& kRules>
  bool scan_number(NumberToken& number) {
    number.start = p;
    if (peek() == '-') {
      if constexpr (kRules.builds) number.negative = true;
      ++p;
      if (at_end()) return fail_at_end(kRules.number_cut_short);
    }
    if (!has_class(peek(), kDigit)) {
      ++p;
      return fail_after(kInvalidNumber);
    }
    number.whole_start = p;
    if (peek() == '0') {
      ++p;
      if (!at_end() && has_class(peek(), kDigit))
        return fail_at(kInvalidNumber);
    } else if constexpr (kRules.builds) {
      do {
        const auto digit = static_cast<std::uint64_t>(*p - '0');
        if (number.magnitude_fits) {
          constexpr std::uint64_t kMax =
              std::numeric_limits<std::uint64_t>::max();
          if (number.magnitude > (kMax - digit) / 10) {
            number.magnitude_fits = false;
          } else {
            number.magnitude = number.magnitude * 10 + digit;
          }
        }
        ++p;
      } while (!at_end() && has_class(peek(), kDigit));
    } else {
      skip_digits();
    }
    number.whole_end = p;
    if (!at_end() && peek() == '.') {
      number.integer = false;
      ++p;
      if (at_end()) return fail_at_end(kRules.number_cut_short);
      if (!has_class(peek(), kDigit)) return fail_at(kInvalidNumber);
      skip_digits();
    }
    number.significand_end = p;
    if (!at_end() && (peek() | 0x20) == 'e') {
      number.integer = false;
      ++p;
      bool negative_exponent = false;
      if (!at_end() && (peek() == '+' || peek() == '-')) {
        negative_exponent = peek() == '-';
        ++p;
      }
      if (at_end()) return fail_at_end(kRules.number_cut_short);
      if (!has_class(peek(), kDigit)) {
        ++p;
        return fail_after(kInvalidNumber);
      }
      if constexpr (kRules.builds) {
        return scan_exponent(number, negative_exponent);
      } else {
        skip_digits();
      }
    }
    return true;
  }

  // Reads the digits of a built number's exponent, the first known to be
  // there.
  bool scan_exponent(NumberToken& number, bool negative_exponent) {
    std::int32_t value = 0;
    do {
      const int digit = *p++ - '0';
      if (value > (std::numeric_limits<std::int32_t>::max() - digit) / 10) {
        // The exponent would leave 32 bits: reading stops after this digit.
        if (!negative_exponent &&
            std::any_of(number.start, number.significand_end,
                        [](char c) { return c >= '1' && c <= '9'; })) {
          return fail_after(kNumberOutOfRange);
        }
        skip_digits();
        number.exponent_is_zero = true;
        return true;
      }
      value = value * 10 + digit;
    } while (!at_end() && has_class(peek(), kDigit));
    number.exponent = negative_exponent ? -std::int64_t{value} : value;
    return true;
  }

  // Reads the body of a string after its opening quote, through the
  // closing quote; a built one sets `string`.
  template <const TokenRules& kRules>
  bool scan_string(StringToken& string) {
    const char* const body = p;
    p = find_string_stop(p, end);
    // Nearly every string has no escape: its body is the decoded string.
    if (p != end && *p == '"') [[likely]] {
      if constexpr (kRules.builds) {
        string = {std::string_view(body, static_cast<std::size_t>(p - body)),
                  false};
      }
      ++p;
      return true;
    }
    return scan_string_rest<kRules>(body, string);
  }

  // The rest of a string that scan_string began at `body` and stopped at
  // the first escape, control byte or end of the text: out of line, so
  // that the common case stays small enough to inline wherever a string
  // is read.
  template <const TokenRules& kRules>
  [[gnu::noinline]] bool scan_string_rest(const char* body,
                                          StringToken& string) {
    if constexpr (kRules.builds) unescaped.assign(body, p);
    for (;;) {
      if (at_end()) return fail_at_end(kEofString);
      const char c = peek();
      if (c == '"') break;
      if (c != '\\') {
        return kRules.counts_control_byte ? fail_at(kControlCharacter)
                                          : fail_after(kControlCharacter);
      }
      ++p;
      if (!scan_escape<kRules>()) return false;
      const char* const run = p;
      p = find_string_stop(p, end);
      if constexpr (kRules.builds) unescaped.append(run, p);
    }
    ++p;
    if constexpr (kRules.builds) string = {unescaped, true};
    return true;
  }

  // Reads an escape after its backslash; a built one is resolved into
  // `unescaped`.
  template <const TokenRules& kRules>
  bool scan_escape() {
    if (at_end()) return fail_at_end(kEofString);
    char resolved;
    switch (*p++) {
      case '"':
        resolved = '"';
        break;
      case '\\':
        resolved = '\\';
        break;
      case '/':
        resolved = '/';
        break;
      case 'b':
        resolved = '\b';
        break;
      case 'f':
        resolved = '\f';
        break;
      case 'n':
        resolved = '\n';
        break;
      case 'r':
        resolved = '\r';
        break;
      case 't':
        resolved = '\t';
        break;
      case 'u':
        return scan_unicode_escape<kRules>();
      default:
        return fail_after(kInvalidEscape);
    }
    if constexpr (kRules.builds) unescaped += resolved;
    return true;
  }

  // Reads a \u escape after its u, with the second half of a surrogate pair
  // where the rules ask for one.
  template <const TokenRules& kRules>
  bool scan_unicode_escape() {
    std::uint32_t unit = 0;
    if (!read_hex4(unit)) return false;
    if constexpr (kRules.pairs_surrogates) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return fail_after(kLoneLeadingSurrogate);
      }
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (at_end()) return fail_at_end(kEofString);
        if (*p++ != '\\') return fail_after(kUnexpectedEndOfHexEscape);
        if (at_end()) return fail_at_end(kEofString);
        if (*p++ != 'u') return fail_after(kUnexpectedEndOfHexEscape);
        std::uint32_t low = 0;
        if (!read_hex4(low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) {
          return fail_after(kLoneLeadingSurrogate);
        }
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      }
    }
    if constexpr (kRules.builds) append_utf8(unescaped, unit);
    return true;
  }

  // Reads the four hexadecimal digits of a \u escape into `unit`.
  bool read_hex4(std::uint32_t& unit) {
    if (end - p < 4) return fail_at_end(kEofString);
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      // The table holds -1 where a byte is no digit.
      // NOLINTNEXTLINE(bugprone-signed-char-misuse)
      const int digit = kHexValue[static_cast<unsigned char>(*p++)];
      if (digit < 0) return fail_after(kInvalidEscape);
      unit = unit << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  // Moves to the next element of an array (`kClose` is "]") or member of an
  // object ("}"): skips whitespace and the comma before every item but the
  // first, and for a member the opening quote of its name. Sets `closed`
  // instead when the closing bracket comes next, which is left for the
  // caller.
  template <const TokenRules& kRules, char kClose>
  bool next_item(bool first, bool& closed) {
    constexpr bool kObject = kClose == '}';
    skip_whitespace();
    if (at_end()) return fail_at_end(kObject ? kEofObject : kEofList);
    if (peek() == kClose) {
      closed = true;
      return true;
    }
    if (!first) {
      if (peek() != ',') {
        return fail_at(kObject ? kExpectedCommaOrBrace
                               : kExpectedCommaOrBracket);
      }
      ++p;
      skip_whitespace();
      if (at_end()) {
        return fail_at_end(kObject ? kRules.cut_short_after_member_comma
                                   : kEofValue);
      }
      if (kRules.refuses_trailing_comma && peek() == kClose) {
        return fail_at(kTrailingComma);
      }
    }
    if constexpr (kObject) {
      if (peek() != '"') return fail_at(kKeyMustBeString);
      ++p;
    }
    return true;
  }

  // Reads the colon after a member's name.
  bool read_colon() {
    skip_whitespace();
    if (at_end()) return fail_at_end(kEofObject);
    if (peek() != ':') return fail_at(kExpectedColon);
    ++p;
    return true;
  }
};

}  // namespace tabrake::decoding

#endif  // TABRAKE_JSON_JSON_READER_H_
