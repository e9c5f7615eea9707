#include "manifest/decode_manifest.h"

#if defined(__SSE2__)
#include <emmintrin.h>  // 16 bytes at a time through string bodies
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace tabrake {
namespace {

// Every fixed base message, in one place.
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedCommaOrBracket = "expected `,` or `]`";
constexpr std::string_view kExpectedCommaOrBrace = "expected `,` or `}`";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kLoneLeadingSurrogate =
    "lone leading surrogate in hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kUnexpectedEndOfHexEscape =
    "unexpected end of hex escape";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";
constexpr std::string_view kDuplicateRequire = "duplicate field `require`";
constexpr std::string_view kDuplicateRequireDev =
    "duplicate field `require-dev`";
constexpr std::string_view kNoElements =
    "invalid length 0, expected struct ComposerModules with 2 elements";
constexpr std::string_view kOneElement =
    "invalid length 1, expected struct ComposerModules with 2 elements";
constexpr std::string_view kInvalidTypePrefix = "invalid type: ";
constexpr std::string_view kInvalidTypeSuffix =
    ", expected struct ComposerModules";

// The members an object has room for before it first grows.
constexpr std::size_t kInitialMembers = 64;

// Arrays and objects of the top-level value and of decoded values may open
// this many levels deep, minus one.
constexpr int kNestingBudget = 128;

// Byte classes, one table lookup per byte in the hot loops.
enum : std::uint8_t {
  kSpace = 1,       // the four whitespace bytes
  kDigit = 2,       // 0 to 9
  kStringStop = 4,  // ends a run of plain string bytes: " \ and 0x00-0x1F
};

constexpr std::array<std::uint8_t, 256> kByteClass = [] {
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
constexpr std::array<std::int8_t, 256> kHexValue = [] {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  for (int c = 0; c < 10; ++c) table['0' + c] = static_cast<std::int8_t>(c);
  for (int c = 0; c < 6; ++c) {
    table['a' + c] = static_cast<std::int8_t>(10 + c);
    table['A' + c] = static_cast<std::int8_t>(10 + c);
  }
  return table;
}();

bool has_class(char c, std::uint8_t byte_class) {
  return (kByteClass[static_cast<unsigned char>(c)] & byte_class) != 0;
}

// Returns the first byte in [p, end) that is a double quote, a backslash or
// a control byte, or `end`.
const char* find_string_stop(const char* p, const char* end) {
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

void append_utf8(std::string& out, std::uint32_t code_point) {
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

// Objects up to this many members are sorted into a new array; larger ones
// in place, which saves memory (a 100,000-name "require" peaks 6 MB lower).
constexpr std::size_t kSortByCopyUpTo = 1024;

// Marks a member that a later one of the same name replaces.
constexpr std::size_t kNoPlace = static_cast<std::size_t>(-1);

// A member's place in the sort: the first 16 bytes of its name as two
// big-endian words, then its place in the text. Short names are padded with
// zero bytes, which never puts a name after one it is a prefix of.
struct SortKey {
  std::uint64_t high;
  std::uint64_t low;
  std::size_t index;
};

std::uint64_t big_endian_word(std::string_view name, std::size_t offset) {
  unsigned char bytes[8] = {};
  if (offset < name.size()) {
    std::memcpy(bytes, name.data() + offset,
                std::min<std::size_t>(8, name.size() - offset));
  }
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return std::endian::native == std::endian::little ? std::byteswap(word)
                                                    : word;
}

// Sorts members by name as unsigned bytes (std::string_view's order) and keeps
// the last of each run of equal names, which is the last one in the text.
// Keys are sorted, not members: a key compares in two integer steps nearly
// always, where a name would be a memcmp through a pointer, and each member
// is moved once, into its place.
void sort_members(std::vector<JsonMember>& members) {
  const auto out_of_order = [](const JsonMember& a, const JsonMember& b) {
    return !(a.name < b.name);
  };
  // Manifests usually list their packages in order already.
  if (std::adjacent_find(members.begin(), members.end(), out_of_order) ==
      members.end()) {
    return;
  }
  std::vector<SortKey> keys(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    keys[i] = {big_endian_word(members[i].name, 0),
               big_endian_word(members[i].name, 8), i};
  }
  // Negative when a's name sorts first, zero when the names are equal.
  const auto compare_names = [&members](const SortKey& a, const SortKey& b) {
    if (a.high != b.high) return a.high < b.high ? -1 : 1;
    if (a.low != b.low) return a.low < b.low ? -1 : 1;
    return members[a.index].name.compare(members[b.index].name);
  };
  std::sort(keys.begin(), keys.end(),
            [&compare_names](const SortKey& a, const SortKey& b) {
              const int order = compare_names(a, b);
              return order != 0 ? order < 0 : a.index < b.index;
            });
  if (members.size() <= kSortByCopyUpTo) {
    // A small object is rebuilt in order, one move per member; the cycles
    // below cost a swap per member but no second array.
    std::vector<JsonMember> sorted;
    sorted.reserve(members.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // Equal names sort in text order: the last of a run is the one kept.
      if (i + 1 < keys.size() && compare_names(keys[i], keys[i + 1]) == 0) {
        continue;
      }
      sorted.push_back(std::move(members[keys[i].index]));
    }
    members = std::move(sorted);
    return;
  }
  // Each member moves straight to its place, the last of each run of equal
  // names (text order within the run) being the one kept; moving along the
  // cycles of the permutation needs no second array of members.
  std::vector<std::size_t> target(members.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const bool superseded =
        i + 1 < keys.size() && compare_names(keys[i], keys[i + 1]) == 0;
    target[keys[i].index] = superseded ? kNoPlace : kept++;
  }
  keys = {};
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Follow the cycle through i: whatever stands at i belongs elsewhere.
    while (target[i] != i && target[i] != kNoPlace) {
      const std::size_t j = target[i];
      // Member by member: the variant swaps in place.
      std::swap(members[i].name, members[j].name);
      members[i].value.value.swap(members[j].value.value);
      std::swap(target[i], target[j]);
    }
  }
  members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept),
                members.end());
}

// One decoding pass over the text. A failing step records its message and
// the byte offset that places it, and returns false; every caller passes
// the false straight up.
struct Reader {
  Reader(std::string_view text, StringArena& strings, bool borrow_from_text)
      : begin(text.data()),
        p(text.data()),
        end(text.data() + text.size()),
        strings(strings),
        borrow_from_text(borrow_from_text) {}

  const char* const begin;
  const char* p;  // the reading offset, as a pointer into the text
  const char* const end;
  int budget = kNestingBudget;
  // Where decoded strings and member names are kept.
  StringArena& strings;
  // Whether the text lives in `strings`, so that a string without escapes
  // can borrow its bytes where they stand.
  const bool borrow_from_text;
  // A string with escapes is resolved here before it is stored.
  std::string unescaped;

  // The failure: its base message and the offset k of its position.
  std::string message;
  std::size_t failure_offset = 0;
  // Set for the record messages, which are placed where the closing step of
  // the top-level value leaves the reading offset.
  bool placed_by_closing_step = false;

  // Kinds of the open containers of a skipped value around the innermost
  // one, one bit each (1 for an object): the first 256 levels in place, so
  // that skipping allocates nothing, deeper ones in `deep_skip_stack`.
  static constexpr std::size_t kInlineSkipWords = 4;
  std::uint64_t skip_stack[kInlineSkipWords] = {};
  std::vector<std::uint64_t> deep_skip_stack;
  // The name of the top-level member being read, reused for every member.
  std::string member_name;

  bool at_end() const { return p == end; }
  char peek() const { return *p; }

  void skip_whitespace() {
    while (p != end && has_class(*p, kSpace)) ++p;
  }

  [[gnu::cold]] bool fail(std::string_view base, const char* position) {
    message.assign(base);
    failure_offset = static_cast<std::size_t>(position - begin);
    return false;
  }
  // The offending byte at `p` is not consumed; its column is counted.
  bool fail_at(std::string_view base) { return fail(base, p + 1); }
  // At the reading offset: the last byte consumed is counted.
  bool fail_after(std::string_view base) { return fail(base, p); }
  // The offending byte at `p` is not counted.
  bool fail_before(std::string_view base) { return fail(base, p); }
  // Every "EOF while parsing ..." message, and a skipped number cut short.
  bool fail_at_end(std::string_view base) { return fail(base, end); }
  // A record message; the closing step fixes its position.
  bool fail_record(std::string_view base) {
    placed_by_closing_step = true;
    return fail(base, p);
  }

  // The whole text.

  bool decode(ComposerModules& record) {
    skip_whitespace();
    if (at_end()) return fail_at_end(kEofValue);
    bool complete;
    switch (peek()) {
      case '{':
        complete = decode_object_form(record);
        break;
      case '[':
        complete = decode_array_form(record);
        break;
      default: {
        JsonValue value;
        if (!parse_value(value)) return false;
        std::string base(kInvalidTypePrefix);
        base += describe_value(value);
        base += kInvalidTypeSuffix;
        return fail_after(base);
      }
    }
    if (!complete) return false;
    skip_whitespace();
    if (!at_end()) return fail_at(kTrailingCharacters);
    return true;
  }

  bool decode_object_form(ComposerModules& record) {
    --budget;
    ++p;
    const bool complete = read_object_form_members(record);
    // The closing step runs whether the members failed or not: it moves the
    // reading offset past the "}", which places the record messages.
    ++budget;
    skip_whitespace();
    if (!at_end() && peek() == '}') ++p;
    if (!complete && placed_by_closing_step) {
      failure_offset = static_cast<std::size_t>(p - begin);
    }
    return complete;
  }

  // Opens the next member of an object, top-level or decoded: skips
  // whitespace, the comma before every member but the first, and the
  // opening quote of the name. Sets `closed` instead when the "}" comes
  // next, which is left for the caller.
  bool open_member(bool first, bool& closed) {
    skip_whitespace();
    if (at_end()) return fail_at_end(kEofObject);
    if (peek() == '}') {
      closed = true;
      return true;
    }
    if (!first) {
      if (peek() != ',') return fail_at(kExpectedCommaOrBrace);
      ++p;
      skip_whitespace();
      if (at_end()) return fail_at_end(kEofValue);
      if (peek() == '}') return fail_at(kTrailingComma);
    }
    if (peek() != '"') return fail_at(kKeyMustBeString);
    ++p;
    return true;
  }

  // Reads the colon after a member's name, skipped members' included.
  bool read_colon() {
    skip_whitespace();
    if (at_end()) return fail_at_end(kEofObject);
    if (peek() != ':') return fail_at(kExpectedColon);
    ++p;
    return true;
  }

  bool read_object_form_members(ComposerModules& record) {
    bool have_require = false;
    bool have_require_dev = false;
    for (bool first = true;; first = false) {
      bool closed = false;
      if (!open_member(first, closed)) return false;
      if (closed) break;
      // A name without escapes is compared where it stands; only one with
      // escapes is decoded first, so a long name costs no allocation.
      std::string_view name;
      const char* const stop = find_string_stop(p, end);
      if (stop != end && *stop == '"') {
        name = std::string_view(p, static_cast<std::size_t>(stop - p));
        p = stop + 1;
      } else {
        member_name.clear();
        if (!parse_string(member_name)) return false;
        name = member_name;
      }
      JsonValue* section = nullptr;
      if (name == "require") {
        if (have_require) return fail_record(kDuplicateRequire);
        have_require = true;
        section = &record.require;
      } else if (name == "require-dev") {
        if (have_require_dev) return fail_record(kDuplicateRequireDev);
        have_require_dev = true;
        section = &record.require_dev;
      }
      if (!read_colon()) return false;
      if (section == nullptr ? !skip_value() : !parse_value(*section)) {
        return false;
      }
    }
    // A section the text lacks stays null.
    return true;
  }

  bool decode_array_form(ComposerModules& record) {
    --budget;
    ++p;
    const bool complete = read_array_form_elements(record);
    // The closing step runs whether the elements failed or not; after a
    // failure only the bytes it consumes matter, and an invalid length has
    // always stopped at a "]".
    ++budget;
    skip_whitespace();
    if (!complete) {
      if (!at_end() && peek() == ']') ++p;
      if (placed_by_closing_step) {
        failure_offset = static_cast<std::size_t>(p - begin);
      }
      return false;
    }
    if (at_end()) return fail_at_end(kEofList);
    if (peek() == ']') {
      ++p;
      return true;
    }
    if (peek() != ',') return fail_at(kTrailingCharacters);
    ++p;
    skip_whitespace();
    if (at_end()) return fail_at_end(kTrailingCharacters);
    return fail_at(peek() == ']' ? kTrailingComma : kTrailingCharacters);
  }

  bool read_array_form_elements(ComposerModules& record) {
    skip_whitespace();
    if (at_end()) return fail_at_end(kEofList);
    if (peek() == ']') return fail_record(kNoElements);
    if (!parse_value(record.require)) return false;
    skip_whitespace();
    if (at_end()) return fail_at_end(kEofList);
    if (peek() == ']') return fail_record(kOneElement);
    if (peek() != ',') return fail_at(kExpectedCommaOrBracket);
    ++p;
    skip_whitespace();
    if (at_end()) return fail_at_end(kEofValue);
    if (peek() == ']') return fail_at(kTrailingComma);
    return parse_value(record.require_dev);
  }

  // Decoded values. These recurse; the nesting budget bounds the depth.

  bool parse_value(JsonValue& out) {
    skip_whitespace();
    if (at_end()) return fail_at_end(kEofValue);
    switch (peek()) {
      case 'n':
        if (!parse_literal("null")) return false;
        out.value = nullptr;
        return true;
      case 't':
        if (!parse_literal("true")) return false;
        out.value = true;
        return true;
      case 'f':
        if (!parse_literal("false")) return false;
        out.value = false;
        return true;
      case '"':
        ++p;
        return parse_string(out.value.emplace<std::string_view>());
      case '[':
        return parse_array(out);
      case '{':
        return parse_object(out);
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        return parse_number(out);
      default:
        return fail_at(kExpectedValue);
    }
  }

  // Reads `word` from its first letter at `p`, which is known to match.
  bool parse_literal(std::string_view word) {
    ++p;
    for (const char expected : word.substr(1)) {
      if (at_end()) return fail_at_end(kEofValue);
      if (*p++ != expected) return fail_after(kExpectedIdent);
    }
    return true;
  }

  bool parse_array(JsonValue& out) {
    if (--budget == 0) return fail_at(kRecursionLimit);
    ++p;
    JsonArray elements;
    skip_whitespace();
    if (at_end()) return fail_at_end(kEofList);
    if (peek() != ']') {
      for (;;) {
        if (!parse_value(elements.emplace_back())) return false;
        skip_whitespace();
        if (at_end()) return fail_at_end(kEofList);
        if (peek() == ']') break;
        if (peek() != ',') return fail_at(kExpectedCommaOrBracket);
        ++p;
        skip_whitespace();
        if (at_end()) return fail_at_end(kEofValue);
        if (peek() == ']') return fail_at(kTrailingComma);
      }
    }
    ++p;
    ++budget;
    out.value = std::move(elements);
    return true;
  }

  bool parse_object(JsonValue& out) {
    if (--budget == 0) return fail_at(kRecursionLimit);
    ++p;
    JsonObject object;
    for (bool first = true;; first = false) {
      bool closed = false;
      if (!open_member(first, closed)) return false;
      if (closed) break;
      // Room for a typical section at once, instead of six doublings that
      // each move every member; an empty object allocates nothing.
      if (first) object.members.reserve(kInitialMembers);
      JsonMember& member = object.members.emplace_back();
      if (!parse_string(member.name)) return false;
      if (!read_colon()) return false;
      if (!parse_value(member.value)) return false;
    }
    ++p;
    ++budget;
    sort_members(object.members);
    out.value = std::move(object);
    return true;
  }

  // Reads the body of a string after its opening quote, through the
  // closing quote, and keeps it in the arena.
  bool parse_string(std::string_view& out) {
    // Nearly every string has no escape: its body is the decoded string.
    const char* const stop = find_string_stop(p, end);
    if (stop != end && *stop == '"') [[likely]] {
      const std::string_view body(p, static_cast<std::size_t>(stop - p));
      out = borrow_from_text ? body : strings.store(body);
      p = stop + 1;
      return true;
    }
    unescaped.clear();
    if (!parse_string(unescaped)) return false;
    out = strings.store(unescaped);
    return true;
  }

  // Reads the body of a string after its opening quote, through the
  // closing quote, resolving escapes into `out`.
  bool parse_string(std::string& out) {
    for (;;) {
      const char* run = p;
      p = find_string_stop(p, end);
      out.append(run, static_cast<std::size_t>(p - run));
      if (at_end()) return fail_at_end(kEofString);
      const char c = *p++;
      if (c == '"') return true;
      if (c != '\\') return fail_after(kControlCharacter);
      if (!parse_escape(out)) return false;
    }
  }

  // Reads an escape after its backslash.
  bool parse_escape(std::string& out) {
    if (at_end()) return fail_at_end(kEofString);
    switch (*p++) {
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case '/':
        out += '/';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        return parse_unicode_escape(out);
      default:
        return fail_after(kInvalidEscape);
    }
  }

  // Reads the four hexadecimal digits of a \u escape into `unit`.
  bool read_hex4(std::uint32_t& unit) {
    if (end - p < 4) return fail_at_end(kEofString);
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = kHexValue[static_cast<unsigned char>(*p++)];
      if (digit < 0) return fail_after(kInvalidEscape);
      unit = unit << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  // Reads a \u escape after its u, with the second half of a surrogate pair.
  bool parse_unicode_escape(std::string& out) {
    std::uint32_t unit = 0;
    if (!read_hex4(unit)) return false;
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
    append_utf8(out, unit);
    return true;
  }

  void skip_digits() {
    while (p != end && has_class(*p, kDigit)) ++p;
  }

  bool parse_number(JsonValue& out) {
    const char* const start = p;
    const bool negative = peek() == '-';
    if (negative) {
      ++p;
      if (at_end()) return fail_at_end(kEofValue);
    }
    if (!has_class(peek(), kDigit)) {
      ++p;
      return fail_after(kInvalidNumber);
    }
    const char* const whole_start = p;
    std::uint64_t magnitude = 0;
    bool fits = true;  // `magnitude` holds the whole part exactly
    if (peek() == '0') {
      ++p;
      if (!at_end() && has_class(peek(), kDigit)) {
        return fail_at(kInvalidNumber);
      }
    } else {
      do {
        const auto digit = static_cast<std::uint64_t>(*p - '0');
        if (fits) {
          constexpr std::uint64_t kMax =
              std::numeric_limits<std::uint64_t>::max();
          if (magnitude > (kMax - digit) / 10) {
            fits = false;
          } else {
            magnitude = magnitude * 10 + digit;
          }
        }
        ++p;
      } while (!at_end() && has_class(peek(), kDigit));
    }
    const char* const whole_end = p;
    bool integer = true;
    if (!at_end() && peek() == '.') {
      integer = false;
      ++p;
      if (at_end()) return fail_at_end(kEofValue);
      if (!has_class(peek(), kDigit)) return fail_at(kInvalidNumber);
      skip_digits();
    }
    const char* const significand_end = p;
    std::int64_t exponent = 0;
    if (!at_end() && (peek() | 0x20) == 'e') {
      integer = false;
      ++p;
      bool negative_exponent = false;
      if (!at_end() && (peek() == '+' || peek() == '-')) {
        negative_exponent = peek() == '-';
        ++p;
      }
      if (at_end()) return fail_at_end(kEofValue);
      if (!has_class(peek(), kDigit)) {
        ++p;
        return fail_after(kInvalidNumber);
      }
      std::int32_t value = 0;
      do {
        const int digit = *p++ - '0';
        if (value > (std::numeric_limits<std::int32_t>::max() - digit) / 10) {
          // The exponent would leave 32 bits: reading stops after this digit.
          if (!negative_exponent &&
              std::any_of(start, significand_end,
                          [](char c) { return c >= '1' && c <= '9'; })) {
            return fail_after(kNumberOutOfRange);
          }
          skip_digits();
          out.value = negative ? -0.0 : 0.0;
          return true;
        }
        value = value * 10 + digit;
      } while (!at_end() && has_class(peek(), kDigit));
      exponent = negative_exponent ? -std::int64_t{value} : value;
    }
    if (integer && fits) {
      if (!negative) {
        out.value = magnitude;
        return true;
      }
      if (magnitude != 0 && magnitude <= std::uint64_t{1} << 63) {
        // Two's complement of the magnitude; -2^63 included.
        out.value = static_cast<std::int64_t>(0 - magnitude);
        return true;
      }
    }
    // std::from_chars rounds correctly and reads many digits in linear time.
    double value = 0;
    const std::from_chars_result result = std::from_chars(start, p, value);
    if (result.ec == std::errc::result_out_of_range) {
      if (decimal_order(whole_start, whole_end, significand_end, exponent) >
          0) {
        return fail_after(kNumberOutOfRange);
      }
      value = negative ? -0.0 : 0.0;  // too small for a double
    }
    out.value = value;
    return true;
  }

  // Returns n such that a nonzero significand (whole digits, then fraction
  // digits after the point) times 10^exponent lies in [10^(n-1), 10^n):
  // positive when the number is at least 1. Only its sign is used, to tell
  // an overflow from an underflow.
  static std::int64_t decimal_order(const char* whole_start,
                                    const char* whole_end,
                                    const char* significand_end,
                                    std::int64_t exponent) {
    if (*whole_start != '0') return (whole_end - whole_start) + exponent;
    const char* first = whole_end + 1;  // the digits after the point
    const char* nonzero = first;
    while (nonzero < significand_end && *nonzero == '0') ++nonzero;
    return exponent - (nonzero - first);
  }

  // Skipped values: validated by one loop with its own stack of brackets,
  // so that they may nest to any depth; nothing is built or allocated per
  // value, and the nesting budget is not touched.

  std::uint64_t& skip_word(std::size_t word) {
    if (word < kInlineSkipWords) return skip_stack[word];
    word -= kInlineSkipWords;
    if (word >= deep_skip_stack.size()) deep_skip_stack.resize(word + 1);
    return deep_skip_stack[word];
  }

  void push_kind(std::size_t index, bool object) {
    std::uint64_t& word = skip_word(index / 64);
    const std::uint64_t bit = std::uint64_t{1} << (index % 64);
    if (object) {
      word |= bit;
    } else {
      word &= ~bit;
    }
  }

  bool kind_at(std::size_t index) {
    return (skip_word(index / 64) >> (index % 64) & 1) != 0;
  }

  bool skip_value() {
    std::size_t depth = 0;   // open containers
    bool in_object = false;  // the innermost open container is an object
    bool commas_allowed = false;
    for (;;) {
      // A value.
      skip_whitespace();
      if (at_end()) return fail_at_end(kEofValue);
      bool opened = false;
      switch (peek()) {
        case '"':
          ++p;
          if (!skip_string()) return false;
          break;
        case '[':
        case '{':
          if (depth > 0) push_kind(depth - 1, in_object);
          ++depth;
          in_object = peek() == '{';
          ++p;
          commas_allowed = false;
          opened = true;
          break;
        case 'n':
          if (!parse_literal("null")) return false;
          break;
        case 't':
          if (!parse_literal("true")) return false;
          break;
        case 'f':
          if (!parse_literal("false")) return false;
          break;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
          if (!skip_number()) return false;
          break;
        default:
          return fail_at(kExpectedValue);
      }
      if (!opened) {
        if (depth == 0) return true;
        commas_allowed = true;
      }
      // Closing loop: a comma, closing brackets, or the first element or
      // member of a container just opened.
      for (;;) {
        skip_whitespace();
        if (at_end()) return fail_at_end(in_object ? kEofObject : kEofList);
        const char c = peek();
        if (c == ',' && commas_allowed) {
          ++p;
          break;
        }
        if (c == (in_object ? '}' : ']')) {
          ++p;
          if (--depth == 0) return true;
          in_object = kind_at(depth - 1);
          commas_allowed = true;
          continue;
        }
        if (commas_allowed) {
          return fail_at(in_object ? kExpectedCommaOrBrace
                                   : kExpectedCommaOrBracket);
        }
        break;
      }
      if (in_object) {
        skip_whitespace();
        if (at_end()) return fail_at_end(kEofObject);
        if (peek() != '"') return fail_at(kKeyMustBeString);
        ++p;
        if (!skip_string() || !read_colon()) return false;
      }
    }
  }

  // Checks the body of a skipped string after its opening quote, through
  // the closing quote.
  bool skip_string() {
    for (;;) {
      p = find_string_stop(p, end);
      if (at_end()) return fail_at_end(kEofString);
      const char c = peek();
      if (c == '"') {
        ++p;
        return true;
      }
      // A raw control byte is placed before itself, so a line feed does not
      // start a new line in the message.
      if (c != '\\') return fail_before(kControlCharacter);
      ++p;
      if (at_end()) return fail_at_end(kEofString);
      switch (*p++) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          break;
        case 'u': {
          // Any four hexadecimal digits; surrogates need no partner here.
          std::uint32_t unit = 0;
          if (!read_hex4(unit)) return false;
          break;
        }
        default:
          return fail_after(kInvalidEscape);
      }
    }
  }

  // Checks a skipped number from its first byte, "-" or a digit. Skipped
  // numbers have no range limit, and one cut short by the end of the text is
  // an invalid number rather than a missing value.
  bool skip_number() {
    if (peek() == '-') {
      ++p;
      if (at_end()) return fail_at_end(kInvalidNumber);
    }
    if (!has_class(peek(), kDigit)) {
      ++p;
      return fail_after(kInvalidNumber);
    }
    if (peek() == '0') {
      ++p;
      if (!at_end() && has_class(peek(), kDigit)) {
        return fail_at(kInvalidNumber);
      }
    } else {
      skip_digits();
    }
    if (!at_end() && peek() == '.') {
      ++p;
      if (at_end()) return fail_at_end(kInvalidNumber);
      if (!has_class(peek(), kDigit)) return fail_at(kInvalidNumber);
      skip_digits();
    }
    if (!at_end() && (peek() | 0x20) == 'e') {
      ++p;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++p;
      if (at_end()) return fail_at_end(kInvalidNumber);
      if (!has_class(peek(), kDigit)) {
        ++p;
        return fail_after(kInvalidNumber);
      }
      skip_digits();
    }
    return true;
  }
};

// Appends " at line L column C" for the byte offset `k`: the line is one
// more than the line feeds among the first k bytes, the column the number
// of those bytes after the last one.
void append_position(std::string& message, std::string_view text,
                     std::size_t k) {
  std::size_t line = 1;
  std::size_t line_start = 0;
  while (line_start < k) {
    const void* line_feed =
        std::memchr(text.data() + line_start, '\n', k - line_start);
    if (line_feed == nullptr) break;
    ++line;
    line_start = static_cast<std::size_t>(static_cast<const char*>(line_feed) -
                                          text.data()) +
                 1;
  }
  message += " at line ";
  message += std::to_string(line);
  message += " column ";
  message += std::to_string(k - line_start);
}

// Decodes `text` into `record`, whose arena holds the strings; with
// `borrow_from_text` the arena also holds `text` itself.
Result<ComposerModules> decode_into(ComposerModules& record,
                                    std::string_view text,
                                    bool borrow_from_text) {
  Reader reader(text, record.strings, borrow_from_text);
  if (reader.decode(record)) return std::move(record);
  std::string message = std::move(reader.message);
  append_position(message, text, reader.failure_offset);
  return std::unexpected(Error{std::move(message)});
}

}  // namespace

Result<ComposerModules> decode_manifest(std::string_view text) {
  ComposerModules record;
  // A decoded string is never longer than the text it was read from.
  record.strings.expect_at_most(text.size());
  return decode_into(record, text, false);
}

Result<ComposerModules> decode_manifest(std::string&& text) {
  ComposerModules record;
  // Only strings with escapes are copied, and each is shorter than the
  // text it was read from.
  record.strings.expect_at_most(text.size());
  const std::string_view kept = record.strings.keep(std::move(text));
  return decode_into(record, kept, true);
}

}  // namespace tabrake
