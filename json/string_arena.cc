#include "json/string_arena.h"

namespace tabrake {

void StringArena::grow(std::size_t size) {
  // Blocks double up to a limit, so that a few of them hold any record;
  // the unused tail of a block is never touched.
  std::size_t block_size = next_block_size_;
  if (next_block_size_ < kLargestBlockSize) next_block_size_ *= 2;
  if (block_size < size) block_size = size;
  blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_size));
  next_ = blocks_.back().get();
  end_ = next_ + block_size;
}

}  // namespace tabrake
