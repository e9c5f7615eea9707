#include "plain/dir_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "tests/test_util.h"

namespace tabrake {
namespace {

using test_util::make_dirs;
using test_util::TempDir;
using test_util::write_file;

// Reads the whole listing. Each item becomes its name or "error <errno>".
std::vector<std::string> drain(DirListing& listing) {
  std::vector<std::string> items;
  while (std::optional<ListingItem> item = listing.next()) {
    if (!item->has_value()) {
      items.push_back("error " + std::to_string(item->error().error_number));
      continue;
    }
    items.push_back((*item)->name);
  }
  return items;
}

TEST(DirListing, RootFirstThenEntriesOfEveryKind) {
  TempDir tmp;
  std::string root = tmp.path() + "/proj";
  make_dirs(root + "/sub/deeper");
  write_file(root + "/sub/inner.json", "");
  write_file(root + "/file", "");
  write_file(root + "/.hidden", "");
  ASSERT_EQ(symlink("sub", (root + "/link").c_str()), 0);
  ASSERT_EQ(symlink("missing", (root + "/dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0644), 0);

  DirListing listing(root);
  std::vector<std::string> items = drain(listing);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0], "proj");
  // The rest come in the directory's own order, whatever their kind;
  // subdirectories are never entered, and "." and ".." are left out.
  std::map<std::string, int> rest;
  for (std::size_t i = 1; i < items.size(); ++i) ++rest[items[i]];
  std::map<std::string, int> expected = {
      {"sub", 1},  {"file", 1},     {".hidden", 1},
      {"link", 1}, {"dangling", 1}, {"fifo", 1},
  };
  EXPECT_EQ(rest, expected);
  // Once ended, it stays ended.
  EXPECT_FALSE(listing.next().has_value());
}

TEST(DirListing, RootNames) {
  TempDir tmp;
  make_dirs(tmp.path() + "/a/b");
  write_file(tmp.path() + "/f", "");
  ASSERT_EQ(symlink("a", (tmp.path() + "/l").c_str()), 0);
  const std::string& base = tmp.path();
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      // A file or a link as the root is listed alone; a link to a directory
      // is not followed into it.
      {base + "/f", {"f"}},
      {base + "/l", {"l"}},
      {base + "/a/", {"a", "b"}},
      {base + "/missing", {"error " + std::to_string(ENOENT)}},
      {base + "/f/x", {"error " + std::to_string(ENOTDIR)}},
  };
  for (const auto& [root, expected] : cases) {
    SCOPED_TRACE(root);
    DirListing listing(root);
    EXPECT_EQ(drain(listing), expected);
  }
  // The file-system root names itself.
  DirListing slash("/");
  std::optional<ListingItem> first = slash.next();
  ASSERT_TRUE(first && first->has_value());
  EXPECT_EQ((*first)->name, "/");
}

TEST(DirListing, UnreadableRootYieldsItselfThenOneError) {
  TempDir tmp;
  ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
  std::string root = tmp.path() + "/proj";
  make_dirs(root + "/a");
  ASSERT_EQ(chmod(root.c_str(), 0311), 0);
  std::string text = test_util::run_unprivileged([&] {
    DirListing listing(root);
    std::string joined;
    for (const std::string& item : drain(listing)) joined += item + "\n";
    return joined;
  });
  EXPECT_EQ(text, "proj\nerror " + std::to_string(EACCES) + "\n");
}

TEST(DirListing, HiddenIsADotAsFirstByte) {
  struct Case {
    std::string_view name;
    bool hidden;
  };
  constexpr Case kCases[] = {
      {".cache", true},   {".", true},  {"..x", true},
      {"\x2e\xff", true},  // a dot, then a byte that is not UTF-8
      {"a.b", false},     {"a", false}, {"/", false},
      {"\xff", false},    {"", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_hidden(c.name), c.hidden);
  }
}

}  // namespace
}  // namespace tabrake
