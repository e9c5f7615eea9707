#include "plain/composer_location.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_util.h"

namespace tabrake {
namespace {

using test_util::make_dirs;
using test_util::write_file;

constexpr std::string_view kNotFound = "Error: Could not find composer file";

// The search's outcome as one text: the path, or "Error: " and the message.
std::string search() {
  Result<std::string> path = get_composer_location();
  return path ? *path : "Error: " + path.error().message;
}

// The number of descriptors the process has open.
int open_descriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count;
}

#if defined(__SANITIZE_THREAD__)
// Counts the threads of this process.
int thread_count() {
  int count = 0;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return -1;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count;
}
#endif

// Runs each test in a fresh temporary directory that any user may walk.
class ComposerLocation : public test_util::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_EQ(chmod(dir_->path().c_str(), 0755), 0);
    // The trees must be walkable by the unprivileged user whatever the
    // caller's umask.
    old_umask_ = umask(022);
  }
  void TearDown() override {
    umask(old_umask_);
    TempDirTest::TearDown();
  }

  // Makes `tree` below `base` and enters `base`/`cwd`. A path ending in "/"
  // is a directory, "path -> target" a symbolic link, any other path a
  // regular file; parents are made as needed.
  void enter(const std::string& base, std::string_view cwd,
             const std::vector<std::string>& tree) {
    make_dirs(base + "/" + std::string(cwd));
    for (const std::string& node : tree) {
      std::size_t arrow = node.find(" -> ");
      std::string path = base + "/" + node.substr(0, arrow);
      if (path.back() == '/') {
        make_dirs(path.substr(0, path.size() - 1));
        continue;
      }
      make_dirs(path.substr(0, path.find_last_of('/')));
      if (arrow == std::string::npos) {
        write_file(path, "{}");
      } else {
        ASSERT_EQ(symlink(node.substr(arrow + 4).c_str(), path.c_str()), 0)
            << node << ": " << std::strerror(errno);
      }
    }
    ASSERT_EQ(chdir((base + "/" + std::string(cwd)).c_str()), 0);
  }

  mode_t old_umask_ = 0;
};

TEST_F(ComposerLocation, FindsOnlyRegularManifestsOneLevelDown) {
  struct Case {
    const char* name;
    std::string_view cwd;
    std::vector<std::string> tree;
    std::string_view expected;
  };
  const Case kCases[] = {
      {"one match", "proj", {"proj/a/composer.json"}, "a/composer.json"},
      {"empty", "proj", {}, kNotFound},
      {"hidden directory", "proj", {"proj/.cache/composer.json"}, kNotFound},
      {"hidden one skipped, other found",
       "proj",
       {"proj/.git/composer.json", "proj/b/composer.json"},
       "b/composer.json"},
      {"two levels down", "proj", {"proj/a/b/composer.json"}, kNotFound},
      {"manifest is a directory", "proj", {"proj/a/composer.json/"}, kNotFound},
      {"entry is a regular file", "proj", {"proj/a"}, kNotFound},
      {"manifest links to a file elsewhere",
       "proj",
       {"elsewhere/real.json",
        "proj/a/composer.json -> ../../elsewhere/real.json"},
       "a/composer.json"},
      {"link to a directory",
       "proj",
       {"elsewhere/composer.json", "proj/link -> ../elsewhere"},
       "link/composer.json"},
      {"dangling link entry", "proj", {"proj/link -> ../missing"}, kNotFound},
      {"dangling manifest link",
       "proj",
       {"proj/a/composer.json -> missing.json"},
       kNotFound},
      // The working directory's own entry is tested under its own name.
      {"own name", "proj", {"proj/proj/composer.json"}, "proj/composer.json"},
      {"hidden working directory",
       ".proj",
       {".proj/a/composer.json"},
       kNotFound},
      // Names that are not UTF-8 keep their bytes in the path.
      {"name byte 0xFF",
       "proj",
       {"proj/\xff/composer.json"},
       "\xff/composer.json"},
      {"name of a dot and 0xFF is hidden",
       "proj",
       {"proj/.\xff/composer.json"},
       kNotFound},
      // A working directory whose path is not UTF-8 is listed all the same.
      {"working directory 0xFF",
       "\xff",
       {"\xff/a/composer.json"},
       "a/composer.json"},
      {"own name 0xFF",
       "p\xffq",
       {"p\xffq/p\xffq/composer.json"},
       "p\xffq/composer.json"},
      {"nothing in a working directory 0xFF", "\xff", {"\xff/a/"}, kNotFound},
  };
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.name);
    // Each case gets a tree of its own.
    std::string base = dir_->path() + "/" + std::to_string(i);
    enter(base, c.cwd, c.tree);
    int descriptors = open_descriptors();
    EXPECT_EQ(search(), c.expected);
    // The listing's directory is closed before the call returns.
    EXPECT_EQ(open_descriptors(), descriptors);
  }
}

TEST_F(ComposerLocation, SeveralMatchesGiveOneOfThem) {
  enter(dir_->path(), "proj",
        {"proj/a/composer.json", "proj/b/composer.json", "proj/c/composer.json",
         "proj/d/"});
  const std::set<std::string> matches = {"a/composer.json", "b/composer.json",
                                         "c/composer.json"};
  for (int round = 0; round < 50; ++round) {
    std::string found = search();
    ASSERT_EQ(matches.count(found), 1u) << found;
  }
}

TEST_F(ComposerLocation, FindsTheOneMatchAmongManyEntries) {
  enter(dir_->path(), "proj", {"proj/e12345/composer.json"});
  for (int i = 0; i < 20000; ++i) {
    if (i == 12345) continue;
    std::string name = "e";
    name += std::to_string(i);
    // Empty files, cheap to make, each failing the test (not a directory).
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name << ": " << std::strerror(errno);
    close(fd);
  }
  int descriptors = open_descriptors();
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(search(), "e12345/composer.json");
    EXPECT_EQ(open_descriptors(), descriptors);
  }
}

TEST_F(ComposerLocation, RemovedWorkingDirectoryIsAnOsError) {
  enter(dir_->path(), "gone", {"elsewhere/composer.json"});
  ASSERT_EQ(rmdir((dir_->path() + "/gone").c_str()), 0);
  EXPECT_EQ(search(), "Error: No such file or directory (os error 2)");
}

TEST_F(ComposerLocation, PermissionsAsAnUnprivilegedUser) {
#if defined(__SANITIZE_THREAD__)
  if (test_util::running_as_root() && thread_count() > 1) {
    GTEST_SKIP() << "ThreadSanitizer does not allow new threads in a child "
                    "forked from a threaded process; run this test alone";
  }
#endif
  struct Mode {
    std::string path;
    mode_t mode;
  };
  struct Case {
    const char* name;
    std::vector<std::string> tree;
    std::vector<Mode> modes;
    std::string_view expected;
  };
  const Case kCases[] = {
      // The directory is never listed, only searched.
      {"searchable, unreadable directory",
       {"proj/a/composer.json"},
       {{"proj/a", 0311}},
       "a/composer.json"},
      {"unsearchable directory",
       {"proj/a/composer.json"},
       {{"proj/a", 0644}},
       kNotFound},
      // Only the type is tested; reading it is the caller's business.
      {"unreadable manifest",
       {"proj/a/composer.json"},
       {{"proj/a/composer.json", 0}},
       "a/composer.json"},
      // The working directory cannot be listed: only its own entry is left.
      {"unreadable working directory, own entry",
       {"proj/proj/composer.json", "proj/a/composer.json"},
       {{"proj", 0311}},
       "proj/composer.json"},
      {"unreadable working directory",
       {"proj/a/composer.json"},
       {{"proj", 0311}},
       kNotFound},
  };
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.name);
    std::string base = dir_->path() + "/" + std::to_string(i);
    ASSERT_NO_FATAL_FAILURE(enter(base, "proj", c.tree));
    for (const Mode& m : c.modes) {
      ASSERT_EQ(chmod((base + "/" + m.path).c_str(), m.mode), 0) << m.path;
    }
    EXPECT_EQ(test_util::run_unprivileged(search), c.expected);
  }
}

}  // namespace
}  // namespace tabrake
