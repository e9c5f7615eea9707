// The grammar of arrays and objects: walk_value reads one value with all
// its elements and members, at any depth, in one loop with its own stack
// of brackets, and shows a handler each value, member name and closing
// bracket it passes. The skipper, the value builder, the record's
// top-level value and the readers of package names and of the manifest's
// facts are all handlers of it.
#ifndef TABRAKE_JSON_VALUE_WALKER_H_
#define TABRAKE_JSON_VALUE_WALKER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "json/json_reader.h"

namespace tabrake::decoding {

// What a handler did with a value it was shown.
enum class Visit : std::uint8_t {
  kWalk,    // nothing: the walk reads it
  kTaken,   // read it: the reading offset is past it
  kFailed,  // recorded a failure in the reader
};

// Returns kFailed, for a hook that passes on the failure its reader has
// just recorded: `return failed(reader.fail_at(kExpectedValue));`.
inline Visit failed(bool /*recorded*/) { return Visit::kFailed; }

// The kinds of the open containers around the innermost one, one bit each
// (1 for an object): the first 256 levels in place, so that a walk
// allocates nothing, deeper ones on the heap.
class BracketStack {
 public:
  void set(std::size_t index, bool object) {
    std::uint64_t& word = word_at(index / 64);
    const std::uint64_t bit = std::uint64_t{1} << (index % 64);
    if (object) {
      word |= bit;
    } else {
      word &= ~bit;
    }
  }

  bool is_object(std::size_t index) {
    return (word_at(index / 64) >> (index % 64) & 1) != 0;
  }

 private:
  static constexpr std::size_t kInlineWords = 4;

  std::uint64_t& word_at(std::size_t word) {
    if (word < kInlineWords) return inline_[word];
    word -= kInlineWords;
    if (word >= deep_.size()) deep_.resize(word + 1);
    return deep_[word];
  }

  std::uint64_t inline_[kInlineWords] = {};
  std::vector<std::uint64_t> deep_;
};

// A handler that takes nothing: each hook does what the walk does without
// one. A handler derives from it and hides the hooks it needs; `depth`
// counts the containers of the walk that are open at the place shown: 0
// for the walked value itself, 1 for its elements and its members' names,
// and 1 at its own closing bracket.
template <const TokenRules& kRules>
struct WalkHandler {
  JsonReader& reader;

  // Shown at a value's first byte, whitespace before it passed; the text
  // may have ended there.
  Visit value(std::size_t /*depth*/) { return Visit::kWalk; }

  // Reads a member's name after its opening quote, through its closing
  // quote; the colon is the walk's.
  bool name(std::size_t /*depth*/) {
    StringToken unused;
    return reader.scan_string<kRules>(unused);
  }

  // Moves to the next item of a container, as JsonReader::next_item.
  template <char kClose>
  bool next_item(std::size_t /*depth*/, bool first, bool& closed) {
    return reader.next_item<kRules, kClose>(first, closed);
  }

  // Shown at a container's closing bracket, before it is consumed.
  bool close(std::size_t /*depth*/, bool /*object*/) { return true; }
};

// Reads the value at the reading offset, whitespace before it included,
// with the token rules `kRules`, and moves past it. Values that the
// handler leaves to the walk are checked, not built, and the walk itself
// does not touch the nesting budget. Returns false on the first failure,
// the handler's or the walk's.
template <const TokenRules& kRules, typename Handler>
bool walk_value(JsonReader& reader, Handler& handler) {
  BracketStack stack;
  std::size_t depth = 0;   // open containers
  bool in_object = false;  // the innermost open container is an object
  bool first = false;      // nothing has been read in it yet
  StringToken unused_string;
  NumberToken unused_number;
  for (;;) {
    // A value.
    reader.skip_whitespace();
    const Visit visit = handler.value(depth);
    if (visit == Visit::kFailed) return false;
    first = false;
    if (visit == Visit::kWalk) {
      if (reader.at_end()) return reader.fail_at_end(kEofValue);
      const ValueStart start = reader.value_start();
      switch (start) {
        case ValueStart::kNull:
        case ValueStart::kTrue:
        case ValueStart::kFalse:
          if (!reader.scan_literal(start)) return false;
          break;
        case ValueStart::kNumber:
          if (!reader.scan_number<kRules>(unused_number)) return false;
          break;
        case ValueStart::kString:
          ++reader.p;
          if (!reader.scan_string<kRules>(unused_string)) return false;
          break;
        case ValueStart::kArray:
        case ValueStart::kObject:
          if (depth > 0) stack.set(depth - 1, in_object);
          ++depth;
          in_object = start == ValueStart::kObject;
          ++reader.p;
          first = true;
          break;
        case ValueStart::kNone:
          return reader.fail_at(kExpectedValue);
      }
    }
    if (depth == 0) return true;
    // The next element or member of the innermost container, closing every
    // container that ends here.
    for (;;) {
      bool closed = false;
      if (in_object ? !handler.template next_item<'}'>(depth, first, closed)
                    : !handler.template next_item<']'>(depth, first, closed)) {
        return false;
      }
      if (!closed) break;
      if (!handler.close(depth, in_object)) return false;
      ++reader.p;
      if (--depth == 0) return true;
      in_object = stack.is_object(depth - 1);
      first = false;
    }
    if (in_object) {
      if (!handler.name(depth)) return false;
      if (!reader.read_colon()) return false;
    }
  }
}

}  // namespace tabrake::decoding

#endif  // TABRAKE_JSON_VALUE_WALKER_H_
