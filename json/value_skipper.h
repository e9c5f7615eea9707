// Skipped values: the members of the top-level object other than the two
// sections, checked but not built.
#ifndef TABRAKE_JSON_VALUE_SKIPPER_H_
#define TABRAKE_JSON_VALUE_SKIPPER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "json/json_reader.h"
#include "json/value_walker.h"

namespace tabrake::decoding {

// Checks the value at the reading offset, whitespace before it included,
// and moves past it, as a walk (json/value_walker.h) that takes nothing
// would, with its messages and positions, in one pass: a value may nest to
// any depth without recursion; nothing is built, nothing is allocated
// below 320 levels, and the nesting budget is not touched.
bool skip_value(JsonReader& reader);

// The same for a text read in pieces (`source` as walk_value takes it):
// only the token being read is kept (of a string, only an escape that the
// bytes held cut; of a number, nothing), so a skipped value of any size is
// read through the bytes held. When it returns, the reading offset is not
// at the end of the bytes held unless the text has no more.
template <typename Source>
bool skip_value(JsonReader& reader, Source& source);

// Passes the rest of a string whose opening quote is behind the reading
// offset, through as many pieces as it spans, keeping none of it; checked
// and placed as skip_value checks a string. As skip_value, it leaves the
// reading offset at the end of the bytes held only where the text has no
// more.
template <typename Source>
bool skip_string_rest(JsonReader& reader, Source& source);

// The fast way through values that are plainly valid, for readers that
// take a few values out of long texts in one go (the lock's package
// names): one loop over the bytes, without the walk's hooks. Each function
// takes a pointer into the text that ends at `end`, and returns where its
// token or value ends, or nullptr for anything the walk has to look at: a
// failure, a text that ends first, nesting deeper than 64 levels. It
// accepts no text that the walk refuses, and ends where the walk ends.
struct PlainSkipper {
  const char* end;
  // Set when a function stopped at `end`, where more bytes might have made
  // the text valid (or, for a number, longer).
  bool ran_out = false;

  // The value at `p`, whitespace before it included.
  const char* value(const char* p);
  // The body of a string after its opening quote, through the closing
  // one. Sets `escaped` when it has an escape.
  const char* string(const char* p) {
    p = find_string_stop(p, end);
    if (p != end && *p == '"') [[likely]]
      return p + 1;
    return string_rest(p);
  }
  bool escaped = false;

 private:
  // The rest of a string from its first escape, control byte or the end.
  const char* string_rest(const char* p);
  const char* number(const char* p);
  const char* digits(const char* p);
  const char* word(const char* p, std::string_view word);
  const char* cut_short() {
    ran_out = true;
    return nullptr;
  }
};

// The pieces of skip_value: each passes what is plainly valid itself and
// hands anything else to the reader's own scanner of the same token, from
// where it stopped, which reads it or says what is wrong with it. The
// out-of-line ones take the reading offset and return where it goes next,
// or nullptr; the end of the bytes held is the reader's then.
namespace skipping {

// Keeps the bytes held from `keep` (at most `p`) on and reads on; returns
// where `p` went with the bytes, or nullptr when the text has no more.
template <typename Source>
[[gnu::noinline]] const char* read_on(JsonReader& reader, Source& source,
                                      const char* p, const char* keep) {
  reader.p = p;
  if (!source.more(reader, keep)) return nullptr;
  return reader.p;
}

// Passes whitespace, through as many pieces as it spans; false at the end
// of the text.
template <typename Source>
inline bool pass_space(JsonReader& reader, Source& source, const char*& p,
                       const char*& end) {
  for (;;) {
    p = skip_space_bytes(p, end);
    if (p != end) [[likely]]
      return true;
    if constexpr (!Source::kStreams) {
      return false;
    } else {
      const char* const next = read_on(reader, source, p, p);
      if (next == nullptr) return false;
      p = next;
      end = reader.end;
    }
  }
}

// Runs one step of the reader's own from `p`, as the walk runs it.
template <typename Source, typename Step>
[[gnu::noinline]] const char* reader_step(JsonReader& reader, Source& source,
                                          const char* p, Step step) {
  reader.p = p;
  if (!run_step(reader, source, step)) return nullptr;
  return reader.p;
}

[[gnu::cold]] inline bool fail_at(JsonReader& reader, const char* p,
                                  std::string_view base) {
  reader.p = p;
  return reader.fail_at(base);
}

[[gnu::cold]] inline bool fail_at_end(JsonReader& reader,
                                      std::string_view base) {
  return reader.fail_at_end(base);
}

// The rest of a string body from its first escape, control byte or the end
// of the bytes held. A body that goes on past the bytes held is not kept,
// only an escape that they cut.
template <typename Source>
[[gnu::noinline]] const char* pass_string_rest(JsonReader& reader,
                                               Source& source, const char* p) {
  const char* end = reader.end;
  for (;;) {
    if (p == end) {
      if constexpr (Source::kStreams) {
        if (const char* next = read_on(reader, source, p, p)) {
          end = reader.end;
          p = find_string_stop(next, end);
          continue;
        }
      }
      break;
    }
    if (*p == '"') return p + 1;
    if (*p != '\\') break;
    const auto held = static_cast<std::size_t>(end - p);
    const std::size_t size = held >= 2 && p[1] == 'u' ? 6 : 2;
    if (held < size) {
      if constexpr (Source::kStreams) {
        if (const char* next = read_on(reader, source, p, p)) {
          end = reader.end;
          p = next;
          continue;
        }
      }
      break;
    }
    const std::uint8_t length = kEscapeLength[static_cast<unsigned char>(p[1])];
    const bool plain = length == 2 || (length == 6 && four_hex_digits(p + 2));
    if (!plain) break;
    p = find_string_stop(p + size, end);
  }
  // Only a string with something wrong with it gets here: the scan of the
  // rest of a string takes no start.
  StringToken unused;
  return reader_step(reader, source, p, [&] {
    return reader.scan_string_rest<kSkipped>(reader.p, unused);
  });
}

// A string body after its opening quote, through the closing one.
template <typename Source>
inline bool pass_string(JsonReader& reader, Source& source, const char*& p,
                        const char*& end) {
  p = find_string_stop(p, end);
  if (p != end && *p == '"') [[likely]] {
    ++p;
    return true;
  }
  p = pass_string_rest(reader, source, p);
  if constexpr (Source::kStreams) end = reader.end;
  return p != nullptr;
}

// Returns the end of the number at `p`, or nullptr for one that is not
// plainly valid or runs to `end`, where its digits might go on.
inline const char* plain_number(const char* p, const char* end) {
  const auto digit = [](char c) { return has_class(c, kDigit); };
  if (*p == '-') ++p;
  if (p == end || !digit(*p)) return nullptr;
  if (*p == '0') {
    ++p;
  } else {
    do ++p;
    while (p != end && digit(*p));
  }
  if (p != end && *p == '.') {
    ++p;
    if (p == end || !digit(*p)) return nullptr;
    do ++p;
    while (p != end && digit(*p));
  }
  if (p != end && (*p | 0x20) == 'e') {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (p == end || !digit(*p)) return nullptr;
    do ++p;
    while (p != end && digit(*p));
  }
  // A digit can follow only a leading zero, which the reader refuses.
  if (p == end || digit(*p)) return nullptr;
  return p;
}

// A number of a text read in pieces, through as many pieces as it spans,
// keeping none of its bytes: the reader's own checks (scan_number), in its
// order, with its messages and places, each reading on where the bytes
// held end before the text does. Returns where the number ends, or
// nullptr with the reader's failure.
template <typename Source>
[[gnu::noinline]] const char* pass_number(JsonReader& reader, Source& source,
                                          const char* p) {
  const char* end = reader.end;
  // Whether the text ends at `p`; where only the bytes held do, reads on.
  const auto ended = [&] {
    while (p == end) {
      const char* const next = read_on(reader, source, p, p);
      if (next == nullptr) return true;
      p = next;
      end = reader.end;
    }
    return false;
  };
  const auto digit = [&] { return has_class(*p, kDigit); };
  const auto pass_digits = [&] {
    do {
      while (p != end && digit()) ++p;
    } while (p == end && !ended());
  };
  // A failure before the text's end is placed before the end of the bytes
  // held, where the walk would not read on to try the step again: the
  // bytes the walk kept for that are gone.
  const auto failed = [&](bool (JsonReader::*fail)(std::string_view),
                          std::string_view base) -> const char* {
    const std::size_t held = fail == &JsonReader::fail_at ? 2 : 1;
    while (static_cast<std::size_t>(end - p) < held) {
      const char* const next = read_on(reader, source, p, p);
      if (next == nullptr) break;
      p = next;
      end = reader.end;
    }
    reader.p = p;
    (reader.*fail)(base);
    return nullptr;
  };
  if (*p == '-') {
    ++p;
    if (ended()) {
      return failed(&JsonReader::fail_at_end, kSkipped.number_cut_short);
    }
  }
  if (!digit()) {
    ++p;
    return failed(&JsonReader::fail_after, kInvalidNumber);
  }
  if (*p == '0') {
    ++p;
    if (!ended() && digit()) {
      return failed(&JsonReader::fail_at, kInvalidNumber);
    }
  } else {
    pass_digits();
  }
  if (!ended() && *p == '.') {
    ++p;
    if (ended()) {
      return failed(&JsonReader::fail_at_end, kSkipped.number_cut_short);
    }
    if (!digit()) return failed(&JsonReader::fail_at, kInvalidNumber);
    pass_digits();
  }
  if (!ended() && (*p | 0x20) == 'e') {
    ++p;
    if (!ended() && (*p == '+' || *p == '-')) ++p;
    if (ended()) {
      return failed(&JsonReader::fail_at_end, kSkipped.number_cut_short);
    }
    if (!digit()) {
      ++p;
      return failed(&JsonReader::fail_after, kInvalidNumber);
    }
    pass_digits();
  }
  reader.p = p;
  return p;
}

// Whether the literal `word` is whole at `p`.
template <std::size_t kSize>
inline bool plain_word(const char* p, const char* end,
                       const char (&word)[kSize]) {
  return static_cast<std::size_t>(end - p) >= kSize - 1 &&
         std::memcmp(p, word, kSize - 1) == 0;
}

// The kinds of the open containers beyond the innermost 64, which skip_value
// holds in one word: moved out as deeper ones open, and back as they close.
[[gnu::noinline]] inline void move_out(BracketStack& outer, std::size_t depth,
                                       std::uint64_t bits) {
  outer.set(depth - 64, (bits >> 63) != 0);
}
[[gnu::noinline]] inline void move_back(BracketStack& outer, std::size_t depth,
                                        std::uint64_t& bits) {
  if (outer.is_object(depth - 64)) bits |= std::uint64_t{1} << 63;
}

}  // namespace skipping

template <typename Source>
bool skip_value(JsonReader& reader, Source& source) {
  using namespace skipping;
  // The walk's messages for a text cut short after a member's comma and
  // after an object's opening bracket are the same here.
  static_assert(kSkipped.cut_short_after_member_comma == kEofObject);
  const char* p = reader.p;
  const char* end = reader.end;
  // The kinds of the open containers, one bit each (1 for an object), the
  // innermost in bit 0.
  std::uint64_t bits = 0;
  std::size_t depth = 0;
  BracketStack outer;
  for (;;) {
    // A value.
    if (!pass_space(reader, source, p, end)) {
      return fail_at_end(reader, kEofValue);
    }
    bool member = false;  // an object was opened: a member comes next
    const ValueStart start = kValueStart[static_cast<unsigned char>(*p)];
    switch (start) {
      case ValueStart::kString:
        ++p;
        if (!pass_string(reader, source, p, end)) return false;
        break;
      case ValueStart::kNumber:
        if (const char* past = plain_number(p, end)) {
          p = past;
          break;
        }
        if constexpr (Source::kStreams) {
          // A number of any length costs no more than the bytes held.
          if ((p = pass_number(reader, source, p)) == nullptr) return false;
          end = reader.end;
        } else if (NumberToken unused;
                   (p = reader_step(reader, source, p, [&] {
                      return reader.scan_number<kSkipped>(unused);
                    })) == nullptr) {
          return false;
        }
        break;
      case ValueStart::kNull:
      case ValueStart::kTrue:
      case ValueStart::kFalse: {
        const bool whole =
            start == ValueStart::kNull   ? plain_word(p, end, "null")
            : start == ValueStart::kTrue ? plain_word(p, end, "true")
                                         : plain_word(p, end, "false");
        if (whole) {
          p += start == ValueStart::kFalse ? 5 : 4;
          break;
        }
        if ((p = reader_step(reader, source, p, [&] {
               return reader.scan_literal(start);
             })) == nullptr) {
          return false;
        }
        if constexpr (Source::kStreams) end = reader.end;
        break;
      }
      case ValueStart::kArray:
      case ValueStart::kObject: {
        const bool object = start == ValueStart::kObject;
        ++p;
        if (!pass_space(reader, source, p, end)) {
          return fail_at_end(reader, object ? kEofObject : kEofList);
        }
        if (*p == (object ? '}' : ']')) {
          ++p;
          break;
        }
        if (depth >= 64) [[unlikely]]
          move_out(outer, depth, bits);
        bits = bits << 1 | (object ? 1 : 0);
        ++depth;
        if (!object) continue;
        member = true;
        break;
      }
      case ValueStart::kNone:
        return fail_at(reader, p, kExpectedValue);
    }
    // After a value: the next item, closing every container that ends here.
    while (!member) {
      if (depth == 0) {
        if constexpr (Source::kStreams) {
          // A reading offset at the end of the bytes held would have the
          // walk read this value again.
          while (p == end) {
            const char* const next = read_on(reader, source, p, p);
            if (next == nullptr) break;
            p = next;
            end = reader.end;
          }
        }
        reader.p = p;
        return true;
      }
      const bool in_object = (bits & 1) != 0;
      if (!pass_space(reader, source, p, end)) {
        return fail_at_end(reader, in_object ? kEofObject : kEofList);
      }
      if (*p == ',') {
        ++p;
        if (!in_object) break;
        member = true;
      } else if (*p == (in_object ? '}' : ']')) {
        ++p;
        bits >>= 1;
        if (--depth >= 64) [[unlikely]]
          move_back(outer, depth, bits);
      } else {
        return fail_at(
            reader, p,
            in_object ? kExpectedCommaOrBrace : kExpectedCommaOrBracket);
      }
    }
    if (member) {
      // A member's name and its colon; its value is next.
      if (!pass_space(reader, source, p, end)) {
        return fail_at_end(reader, kEofObject);
      }
      if (*p != '"') return fail_at(reader, p, kKeyMustBeString);
      ++p;
      if (!pass_string(reader, source, p, end)) return false;
      if (!pass_space(reader, source, p, end)) {
        return fail_at_end(reader, kEofObject);
      }
      if (*p != ':') return fail_at(reader, p, kExpectedColon);
      ++p;
    }
  }
}

template <typename Source>
bool skip_string_rest(JsonReader& reader, Source& source) {
  const char* p = reader.p;
  const char* end = reader.end;
  if (!skipping::pass_string(reader, source, p, end)) return false;
  if constexpr (Source::kStreams) {
    while (p == end) {
      const char* const next = skipping::read_on(reader, source, p, p);
      if (next == nullptr) break;
      p = next;
      end = reader.end;
    }
  }
  reader.p = p;
  return true;
}

}  // namespace tabrake::decoding

#endif  // TABRAKE_JSON_VALUE_SKIPPER_H_
