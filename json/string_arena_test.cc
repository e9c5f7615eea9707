#include "json/string_arena.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabrake {
namespace {

// Stored bytes keep their place while the arena grows and moves, and no
// later string overwrites an earlier one.
TEST(StringArena, StoredBytesStayPutThroughGrowthAndMoves) {
  std::vector<std::string> originals;
  for (std::size_t i = 0; i < 20000; ++i) {
    // Empty strings between short ones of every length up to 100 bytes.
    originals.push_back(
        i % 1000 == 0
            ? std::string()
            : std::string(i % 97 + 1, static_cast<char>('a' + i % 26)) +
                  std::to_string(i));
  }
  originals.emplace_back(std::size_t{5} * 1024 * 1024,
                         'x');  // beyond any block
  originals.emplace_back("after the large one");
  StringArena arena;
  std::vector<std::string_view> stored;
  for (const std::string& original : originals) {
    stored.push_back(arena.store(original));
  }
  StringArena moved = std::move(arena);
  StringArena assigned;
  const std::string_view own = assigned.store("its own bytes");
  EXPECT_EQ(own, "its own bytes");
  assigned = std::move(moved);
  // The moved-from arena starts afresh and touches nothing it gave away.
  // NOLINTNEXTLINE(bugprone-use-after-move)
  EXPECT_EQ(arena.store("reused"), "reused");
  for (std::size_t i = 0; i < originals.size(); ++i) {
    ASSERT_EQ(stored[i], originals[i]) << i;
  }
}

// The text an arena takes over stays where it is when the arena moves, a
// short one (held inside its string object) included.
TEST(StringArena, TakenTextStaysPutThroughMoves) {
  for (const std::string& text :
       {std::string("short"), std::string(100, 't')}) {
    StringArena arena(text);
    const std::string_view view = arena.text();
    EXPECT_EQ(view, text);
    StringArena moved = std::move(arena);
    EXPECT_EQ(moved.text().data(), view.data());
    EXPECT_EQ(moved.text(), text);
    EXPECT_EQ(arena.text(), "");  // NOLINT(bugprone-use-after-move)
  }
}

}  // namespace
}  // namespace tabrake
