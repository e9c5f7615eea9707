#include "base/folder_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

#include "tests/test_util.h"

namespace tabrake {
namespace {

// Every entry of a folder, with whether it leads to a folder: a link to
// one does, a link to a file and a dangling link do not.
TEST(FolderReader, ListsEveryEntryWithWhereItLeads) {
  const test_util::TempDir dir;
  const std::string root = dir.path() + "/root";
  test_util::make_dirs(root + "/sub");
  test_util::write_file(root + "/file", "");
  ASSERT_EQ(symlink("sub", (root + "/to_sub").c_str()), 0);
  ASSERT_EQ(symlink("file", (root + "/to_file").c_str()), 0);
  ASSERT_EQ(symlink("gone", (root + "/dangling").c_str()), 0);

  FolderReader reader;
  ASSERT_EQ(reader.open(root.c_str(), /*follow_link=*/false), 0);
  std::map<std::string, bool> seen;
  while (const auto entry = reader.next()) {
    ASSERT_TRUE(entry->has_value());
    seen[std::string((*entry)->name)] = reader.leads_to_folder(**entry);
  }
  EXPECT_EQ(seen, (std::map<std::string, bool>{{".", true},
                                               {"..", true},
                                               {"dangling", false},
                                               {"file", false},
                                               {"sub", true},
                                               {"to_file", false},
                                               {"to_sub", true}}));
  EXPECT_FALSE(reader.next().has_value());
}

// A link to a folder opens only where links are followed; a file never.
TEST(FolderReader, OpenFollowsALinkOnlyWhenAsked) {
  const test_util::TempDir dir;
  test_util::make_dirs(dir.path() + "/sub");
  test_util::write_file(dir.path() + "/file", "");
  const std::string link = dir.path() + "/link";
  ASSERT_EQ(symlink("sub", link.c_str()), 0);
  FolderReader reader;
  EXPECT_EQ(reader.open(link.c_str(), /*follow_link=*/true), 0);
  // O_DIRECTORY meets the link itself, which is no folder.
  EXPECT_EQ(reader.open(link.c_str(), /*follow_link=*/false), ENOTDIR);
  EXPECT_EQ(reader.open((dir.path() + "/file").c_str(), true), ENOTDIR);
  EXPECT_EQ(reader.open((dir.path() + "/none").c_str(), true), ENOENT);
  EXPECT_FALSE(reader.next().has_value());
}

}  // namespace
}  // namespace tabrake
