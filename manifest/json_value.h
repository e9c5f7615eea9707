// The JSON value that the manifest's two sections are held as, and how a
// value is described in a decoding message.
#ifndef TABRAKE_MANIFEST_JSON_VALUE_H_
#define TABRAKE_MANIFEST_JSON_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tabrake {

struct JsonValue;
struct JsonMember;

// An array's elements, in text order.
using JsonArray = std::vector<JsonValue>;

// An object: each member name once, members in ascending order of their
// names compared as unsigned bytes (a name that is a prefix of another comes
// first). When the text names a member twice, the last value is held.
struct JsonObject {
  std::vector<JsonMember> members;
};

// One of the six kinds of JSON value. Numbers keep the kind their literal
// asks for: an unsigned 64-bit integer when it has no sign, fraction or
// exponent and fits; a signed one for a negative integer that fits; a
// finite double otherwise. A string borrows its bytes, which a decoded
// value keeps in the `StringArena` of its record.
struct JsonValue {
  std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double,
               std::string_view, JsonArray, JsonObject>
      value;
};

// A member's name borrows its bytes as a string value does.
struct JsonMember {
  std::string_view name;
  JsonValue value;
};

// Holds the bytes of decoded strings and member names, so that a record of
// many names makes a few large blocks instead of one per name, and may keep
// a whole text whose bytes strings borrow in place. Bytes once stored or
// kept never move: they stay where they are when the arena itself is
// moved, and until it is destroyed. Move-only, since a copy could not tell
// which borrowed bytes were its own.
class StringArena {
 public:
  StringArena() = default;
  StringArena(StringArena&& other) noexcept
      : kept_(std::move(other.kept_)),
        blocks_(std::move(other.blocks_)),
        next_(std::exchange(other.next_, nullptr)),
        end_(std::exchange(other.end_, nullptr)),
        next_block_size_(
            std::exchange(other.next_block_size_, kFirstBlockSize)) {}
  StringArena& operator=(StringArena&& other) noexcept {
    kept_ = std::move(other.kept_);
    blocks_ = std::move(other.blocks_);
    next_ = std::exchange(other.next_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    next_block_size_ = std::exchange(other.next_block_size_, kFirstBlockSize);
    return *this;
  }

  // Says that at most `total` bytes will be stored in all, so that a small
  // record takes one block of just that size (fewer fresh pages to touch).
  // Takes effect only before the first block is made.
  void expect_at_most(std::size_t total) {
    if (blocks_.empty() && total < next_block_size_) {
      next_block_size_ = total > 0 ? total : 1;
    }
  }

  // Takes `text` and returns a view of its bytes, which live as long as the
  // arena; strings may borrow any part of them. An arena keeps one text:
  // keeping another would release the first under its borrowers.
  std::string_view keep(std::string text) {
    // The text is held through a pointer because a short one sits inside
    // the string object itself, which would move with the arena.
    kept_ = std::make_unique<std::string>(std::move(text));
    return *kept_;
  }

  // Returns a copy of `bytes` that lives as long as the arena. The empty
  // string takes no room, and nothing is allocated until the first byte.
  std::string_view store(std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(end_ - next_)) {
      grow(bytes.size());
    }
    char* const copy = next_;
    if (!bytes.empty()) {
      std::memcpy(copy, bytes.data(), bytes.size());
      next_ += bytes.size();
    }
    return std::string_view(copy, bytes.size());
  }

 private:
  // Starts a new block with room for at least `size` bytes.
  void grow(std::size_t size);

  std::unique_ptr<std::string> kept_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;  // free room of the last block: [next_, end_)
  char* end_ = nullptr;
  std::size_t next_block_size_ = kFirstBlockSize;

  static constexpr std::size_t kFirstBlockSize = 64 * 1024;
  static constexpr std::size_t kLargestBlockSize = 4 * 1024 * 1024;
};

// Returns `value`'s object if it is one, otherwise nullptr. The pointer
// borrows from `value`.
inline const JsonObject* as_object(const JsonValue& value) {
  return std::get_if<JsonObject>(&value.value);
}

// Returns how a decoding message names a literal, number or string:
// "null"; "boolean `true`"; "integer `42`" (a negative one with "-");
// "floating point `1.5`" with the fewest digits that read back as the same
// double, written out without an exponent; or "string " followed by the
// quoted form, which escapes a double quote, a backslash, line feed,
// carriage return, tab and U+0000 as \" \\ \n \r \t \0 and every other
// character that is not printable as \u{hex}. Bytes that are not UTF-8
// are shown as U+FFFD. An array is named "array" and an object "object";
// no decoding message needs either.
std::string describe_value(const JsonValue& value);

}  // namespace tabrake

#endif  // TABRAKE_MANIFEST_JSON_VALUE_H_
