#include "json/value_skipper.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tabrake::decoding {
namespace {

// The kinds of the open containers around the innermost one, one bit each
// (1 for an object): the first 256 levels in place, so that skipping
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

}  // namespace

bool skip_value(JsonReader& reader) {
  BracketStack stack;
  std::size_t depth = 0;   // open containers
  bool in_object = false;  // the innermost open container is an object
  bool first = false;      // nothing has been read in it yet
  StringToken unused_string;
  NumberToken unused_number;
  for (;;) {
    // A value.
    reader.skip_whitespace();
    if (reader.at_end()) return reader.fail_at_end(kEofValue);
    const ValueStart start = reader.value_start();
    first = false;
    switch (start) {
      case ValueStart::kNull:
      case ValueStart::kTrue:
      case ValueStart::kFalse:
        if (!reader.scan_literal(start)) return false;
        break;
      case ValueStart::kNumber:
        if (!reader.scan_number<kSkipped>(unused_number)) return false;
        break;
      case ValueStart::kString:
        ++reader.p;
        if (!reader.scan_string<kSkipped>(unused_string)) return false;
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
    if (depth == 0) return true;
    // The next element or member of the innermost container, closing every
    // container that ends here.
    for (;;) {
      bool closed = false;
      if (in_object ? !reader.next_item<kSkipped, '}'>(first, closed)
                    : !reader.next_item<kSkipped, ']'>(first, closed)) {
        return false;
      }
      if (!closed) break;
      ++reader.p;
      if (--depth == 0) return true;
      in_object = stack.is_object(depth - 1);
      first = false;
    }
    if (in_object) {
      if (!reader.scan_string<kSkipped>(unused_string)) return false;
      if (!reader.read_colon()) return false;
    }
  }
}

}  // namespace tabrake::decoding
