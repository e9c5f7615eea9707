/*
 * Tests the three name listers on folder trees built in a temporary directory. make_tree turns
 * short path strings into folders, files and links, and joined flattens a result into one
 * space-separated string. Each case pairs a tree with the names it should give, covering Composer
 * 1 and 2 metadata names, dev-version files, links, hidden and invalid names, missing folders and
 * the entry budget.
 */
#include "composer/package_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_util.h"

namespace tabrake {
namespace {

using test_util::make_dirs;
using test_util::write_file;

// Makes each path under `root`: a folder when it ends with "/", a link
// when it holds " -> " (link -> target), otherwise an empty file.
void make_tree(const std::string& root,
               const std::vector<std::string_view>& paths) {
  for (const std::string_view path : paths) {
    // " -> " is four bytes long, so the target starts at arrow + 4.
    const std::size_t arrow = path.find(" -> ");
    if (arrow != std::string_view::npos) {
      const std::string link = root + "/" + std::string(path.substr(0, arrow));
      // The link's parent folders are made first; the target is resolved relative to the link's
      // own folder.
      make_dirs(link.substr(0, link.rfind('/')));
      ASSERT_EQ(
          ::symlink(std::string(path.substr(arrow + 4)).c_str(), link.c_str()),
          0);
    } else if (path.ends_with('/')) {
      make_dirs(root + "/" + std::string(path));
    } else {
      const std::string file = root + "/" + std::string(path);
      make_dirs(file.substr(0, file.rfind('/')));
      write_file(file, "{}");
    }
  }
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += ' ';
    out += name;
  }
  return out;
}

struct Case {
  std::string_view what;
  std::vector<std::string_view> tree;
  std::string_view names;
};

// Composer 2's file and its ~dev twin give monolog/monolog once, and psr/log comes from a ~dev
// file alone; "acme~dev~dev" loses only its last "~dev". In the mixed case only "a~b--c" passes.
// The others miss the prefix or suffix, leave a part empty, hold a second separator or a bad name,
// are folders or hidden, or sit one level too deep or too shallow.
TEST(PackageFolders, CachedMetadataFiles) {
  // clang-format off
  const Case kCases[] = {
      {"Composer 2's files, dev versions once",
       {"repo/https---repo.packagist.org/provider-monolog~monolog.json",
        "repo/https---repo.packagist.org/provider-monolog~monolog~dev.json",
        "repo/https---repo.packagist.org/provider-psr~log~dev.json",
        "repo/https---repo.packagist.org/packages.json"},
       "monolog/monolog psr/log"},
      {"every repository folder, names sorted and once",
       {"repo/a/provider-z~z.json", "repo/b/provider-a~a.json",
        "repo/b/provider-z~z.json"},
       "a/a z/z"},
      {"Composer 1's files",
       {"repo/https---packagist.org/provider-symfony$console.json",
        "repo/https---packagist.org/p-provider-2013.json"},
       "symfony/console"},
      {"a package named dev is no dev version",
       {"repo/r/provider-acme~dev.json", "repo/r/provider-acme~dev~dev.json"},
       "acme/dev"},
      {"what is not a package file or name is left out",
       {"repo/r/provider-a~b.json.65a1b2c3.tmp", "repo/r/provider-a~b.txt",
        "repo/r/provider-~b.json", "repo/r/provider-a~.json",
        "repo/r/provider-a~b~c.json", "repo/r/provider-a-~b.json",
        "repo/r/provider-a.json", "repo/r/provider-a~b~dev/",
        "repo/r/.provider-h~h.json", "repo/.hidden/provider-h~h.json",
        "repo/r/sub/provider-deep~deep.json", "repo/provider-top~top.json",
        "repo/r/provider-a~b--c.json"},
       "a/b--c"},
      {"links to repository folders are followed",
       {"elsewhere/provider-l~l.json", "repo/r -> ../elsewhere"}, "l/l"},
      {"no repo folder", {"files/a/b/"}, ""},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    test_util::TempDir dir;
    make_tree(dir.path(), c.tree);
    // No budget is passed, so kFolderEntryBudget applies.
    EXPECT_EQ(joined(cached_package_names(dir.path())), c.names);
  }
}

// The same tree is read as a vendor folder and as the cache's files/ folder, and both must give
// the same names. Files, broken links and a file one level down do not count. A link to a folder
// counts at either level, so linked-vendor repeats acme's one linked folder. Leading dots or
// dashes, a trailing dot, a space, non-ASCII bytes and three dashes are dropped, while "B_c" and
// "n--m" pass.
TEST(PackageFolders, TwoLevelFolders) {
  // clang-format off
  const Case kCases[] = {
      {"folders two levels down",
       {"symfony/console/", "symfony/process/", "psr/log/src/",
        "composer/installed.json", "autoload.php", "bin/phpunit"},
       "psr/log symfony/console symfony/process"},
      {"links to folders count, files and broken links do not",
       {"real/", "acme/linked -> ../real", "acme/broken -> ../missing",
        "acme/file", "linked-vendor -> acme"},
       "acme/linked linked-vendor/linked"},
      {"hidden, invalid and non-UTF-8 names are left out",
       {".git/x/", "a/.b/", "a/-b/", "a/b./", "a/B_c/", "a/b c/",
        "a/\xC3\xA9/", "\xFF/x/", "v/n--m/", "v/n---m/"},
       "a/B_c v/n--m"},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    test_util::TempDir dir;
    make_tree(dir.path() + "/files", c.tree);
    EXPECT_EQ(joined(vendor_package_names(dir.path() + "/files")), c.names);
    EXPECT_EQ(joined(cached_archive_package_names(dir.path())), c.names);
  }
}

TEST(PackageFolders, MissingFoldersGiveNothing) {
  EXPECT_TRUE(cached_package_names("/nonexistent/cache").empty());
  EXPECT_TRUE(cached_archive_package_names("/nonexistent/cache").empty());
  EXPECT_TRUE(vendor_package_names("/nonexistent/vendor").empty());
  // /dev/null is no folder, so it too gives nothing.
  EXPECT_TRUE(vendor_package_names("/dev/null").empty());
}

// Reading stops after the budget's entries, "." and ".." included, and
// keeps the names found within it.
TEST(PackageFolders, EntryBudgetBoundsTheWork) {
  test_util::TempDir dir;
  make_tree(dir.path(), {"repo/r/provider-a~a.json", "repo/r/provider-b~b.json",
                         "repo/r/provider-c~c.json", "files/a/a/", "files/a/b/",
                         "files/a/c/"});
  // The top folder's 3 entries come first, so a budget b finds at most
  // b - 3 names; 8 entries in all.
  for (std::size_t budget = 0; budget < 8; ++budget) {
    SCOPED_TRACE(budget);
    const std::size_t most = budget > 3 ? budget - 3 : 0;
    EXPECT_LE(cached_package_names(dir.path(), budget).size(),
              std::min<std::size_t>(most, 2));
    EXPECT_LE(cached_archive_package_names(dir.path(), budget).size(),
              std::min<std::size_t>(most, 2));
  }
  // Budget 8 covers the 8 entries exactly and finds all 3 names; 11 leaves units to spare.
  EXPECT_EQ(cached_archive_package_names(dir.path(), 8).size(), 3u);
  EXPECT_EQ(cached_package_names(dir.path(), 11).size(), 3u);
}

}  // namespace
}  // namespace tabrake
