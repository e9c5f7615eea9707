// The bytes that a decoded record's strings and member names borrow.
#ifndef TABRAKE_JSON_STRING_ARENA_H_
#define TABRAKE_JSON_STRING_ARENA_H_

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabrake {

// Holds one text, whose bytes strings may borrow where they stand, and
// copies of the strings that are not found in it as they are (those with
// escapes), so that a record of many names makes a few large blocks
// instead of one per name. Bytes once held never move: they stay where they
// are when the arena itself is moved, and until it is destroyed. Move-only,
// since a copy could not tell which borrowed bytes were its own.
class StringArena {
 public:
  StringArena() = default;
  // Takes `text` over; its bytes live as long as the arena.
  explicit StringArena(std::string text)
      : text_(std::make_unique<std::string>(std::move(text))) {}
  StringArena(StringArena&& other) noexcept
      : text_(std::move(other.text_)),
        blocks_(std::move(other.blocks_)),
        next_(std::exchange(other.next_, nullptr)),
        end_(std::exchange(other.end_, nullptr)),
        next_block_size_(
            std::exchange(other.next_block_size_, kFirstBlockSize)) {}
  StringArena& operator=(StringArena&& other) noexcept {
    text_ = std::move(other.text_);
    blocks_ = std::move(other.blocks_);
    next_ = std::exchange(other.next_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    next_block_size_ = std::exchange(other.next_block_size_, kFirstBlockSize);
    return *this;
  }

  // The text the arena took over; empty when it took none.
  std::string_view text() const {
    return text_ ? std::string_view(*text_) : std::string_view();
  }

  // Says that at most `total` bytes will be stored in all, so that a small
  // record takes one block of just that size (fewer fresh pages to touch).
  // Takes effect only before the first block is made.
  void expect_at_most(std::size_t total) {
    if (blocks_.empty() && total < next_block_size_) {
      next_block_size_ = total > 0 ? total : 1;
    }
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

  // Held through a pointer because a short text sits inside the string
  // object itself, which would move with the arena.
  std::unique_ptr<std::string> text_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;  // free room of the last block: [next_, end_)
  char* end_ = nullptr;
  std::size_t next_block_size_ = kFirstBlockSize;

  static constexpr std::size_t kFirstBlockSize = std::size_t{64} * 1024;
  static constexpr std::size_t kLargestBlockSize = std::size_t{4} * 1024 * 1024;
};

}  // namespace tabrake

#endif  // TABRAKE_JSON_STRING_ARENA_H_
