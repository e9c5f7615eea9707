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

// A text that is whole in memory: there is never more of it to read.
struct WholeText {
  static constexpr bool kStreams = false;
  bool more(JsonReader& /*reader*/, const char*& /*keep*/) { return false; }
  bool ended() const { return true; }
};

// Runs one step of a walk: a value, the move to the next item, a member's
// name or its colon. A step never spans a change of the bytes held, so
// the pointers it keeps into them stay good. With a streamed text, a step
// that fails at the end of the bytes held, or ends there (a number's
// digits may go on), is run again from its start after `source` has read
// more, until the text has no more to give; the handler's hooks are such
// that running one again from its start does the same.
template <typename Source, typename Step>
bool run_step(JsonReader& reader, Source& source, Step step) {
  if constexpr (!Source::kStreams) {
    return step();
  } else {
    const char* start = reader.p;
    for (;;) {
      const bool done = step();
      const bool at_window_end =
          done ? reader.p == reader.end
               : reader.failure_offset ==
                     static_cast<std::size_t>(reader.end - reader.begin);
      if (!at_window_end || !source.more(reader, start)) return done;
      reader.p = start;
    }
  }
}

// Reads the value at the reading offset, whitespace before it included,
// with the token rules `kRules`, and moves past it. Values that the
// handler leaves to the walk are checked, not built, and the walk itself
// does not touch the nesting budget. Returns false on the first failure,
// the handler's or the walk's.
//
// `source` gives the rest of a text that is read in pieces: its
// more(reader, keep) reads on, keeps the bytes from `keep` on (and moves
// `keep` with them), points `reader` at what it holds then, and returns
// false once the text has no more bytes.
template <const TokenRules& kRules, typename Handler, typename Source>
bool walk_value(JsonReader& reader, Handler& handler, Source& source) {
  BracketStack stack;
  std::size_t depth = 0;   // open containers
  bool in_object = false;  // the innermost open container is an object
  bool first = false;      // nothing has been read in it yet
  StringToken unused_string;
  NumberToken unused_number;
  for (;;) {
    // A value.
    reader.skip_whitespace();
    if constexpr (Source::kStreams) {
      // The handler is shown the value's first byte, when there is one.
      while (reader.at_end()) {
        const char* keep = reader.p;
        if (!source.more(reader, keep)) break;
        reader.skip_whitespace();
      }
    }
    ValueStart start = ValueStart::kNone;
    const bool read = run_step(reader, source, [&] {
      const Visit visit = handler.value(depth);
      if (visit == Visit::kFailed) return false;
      start = ValueStart::kNone;
      if (visit == Visit::kTaken) return true;
      if (reader.at_end()) return reader.fail_at_end(kEofValue);
      start = reader.value_start();
      switch (start) {
        case ValueStart::kNull:
        case ValueStart::kTrue:
        case ValueStart::kFalse:
          return reader.scan_literal(start);
        case ValueStart::kNumber:
          return reader.scan_number<kRules>(unused_number);
        case ValueStart::kString:
          ++reader.p;
          return reader.scan_string<kRules>(unused_string);
        case ValueStart::kArray:
        case ValueStart::kObject:
          ++reader.p;
          return true;
        case ValueStart::kNone:
          break;
      }
      return reader.fail_at(kExpectedValue);
    });
    if (!read) return false;
    first = false;
    if (start == ValueStart::kArray || start == ValueStart::kObject) {
      if (depth > 0) stack.set(depth - 1, in_object);
      ++depth;
      in_object = start == ValueStart::kObject;
      first = true;
    }
    if (depth == 0) return true;
    // The next element or member of the innermost container, closing every
    // container that ends here.
    for (;;) {
      bool closed = false;
      if (!run_step(reader, source, [&] {
            closed = false;
            return in_object
                       ? handler.template next_item<'}'>(depth, first, closed)
                       : handler.template next_item<']'>(depth, first, closed);
          })) {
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
      if (!run_step(reader, source, [&] { return handler.name(depth); })) {
        return false;
      }
      if (!run_step(reader, source, [&] { return reader.read_colon(); })) {
        return false;
      }
    }
  }
}

// The same, for a text that is whole in memory.
template <const TokenRules& kRules, typename Handler>
bool walk_value(JsonReader& reader, Handler& handler) {
  WholeText whole;
  return walk_value<kRules>(reader, handler, whole);
}

}  // namespace tabrake::decoding

#endif  // TABRAKE_JSON_VALUE_WALKER_H_
