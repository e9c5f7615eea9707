#include "base/read_file.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "tests/test_util.h"

namespace tabrake {
namespace {

using test_util::write_file;

class ReadManifest : public test_util::TempDirTest {};

TEST_F(ReadManifest, ReturnsEveryByteUnchanged) {
  // Odd sizes around the first buffer and well past it.
  std::string large(3 * 1024 * 1024 + 7, 'x');
  for (std::size_t i = 0; i < large.size(); i += 4099) large[i] = '\n';
  const std::string kTexts[] = {
      "",
      "{}",
      "\xEF\xBB\xBF{\"require\": {}}",  // the byte-order mark stays
      std::string("a\0b\r\n", 5),
      std::string(8191, 'a') + "\xE2\x82\xAC",
      large,
  };
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text.size());
    write_file("composer.json", text);
    Result<std::string> read = read_manifest("composer.json");
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->size(), text.size());
    EXPECT_TRUE(*read == text);
  }
}

TEST_F(ReadManifest, Failures) {
  ASSERT_EQ(mkdir("dir", 0755), 0);
  ASSERT_EQ(symlink("nowhere", "dangling"), 0);
  write_file("latin1", "{\"caf\xE9\": 1}");
  write_file("cut", "{\"a\": \"\xE2\x82");
  write_file("surrogate", "\xED\xA0\x80");
  struct Case {
    const char* path;
    const char* message;
  };
  constexpr Case kCases[] = {
      {"missing", "No such file or directory (os error 2)"},
      {"dangling", "No such file or directory (os error 2)"},
      // Only a regular file is read, even one that would end at once.
      {"dir", "Could not find composer file"},
      {"/dev/null", "Could not find composer file"},
      {"latin1/composer.json", "Not a directory (os error 20)"},
      {"latin1", "stream did not contain valid UTF-8"},
      {"cut", "stream did not contain valid UTF-8"},
      {"surrogate", "stream did not contain valid UTF-8"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    Result<std::string> read = read_manifest(c.path);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, c.message);
  }
}

TEST_F(ReadManifest, FollowsSymbolicLinks) {
  write_file("real.json", "{\"x\": 1}");
  ASSERT_EQ(symlink("real.json", "composer.json"), 0);
  Result<std::string> read = read_manifest("composer.json");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, "{\"x\": 1}");
}

TEST_F(ReadManifest, ReadsToTheEndWhateverTheReportedSize) {
  // Files under /proc report a size of 0 but have content.
  Result<std::string> status = read_manifest("/proc/self/status");
  ASSERT_TRUE(status) << status.error().message;
  EXPECT_TRUE(status->starts_with("Name:"));
  EXPECT_TRUE(status->ends_with("\n"));
}

// What is not a regular file is never opened, not even for a moment: the
// open of a device runs its driver. inotify reports every open of the
// watched node; a regular file shows that the watch works.
TEST_F(ReadManifest, OpensNothingButRegularFiles) {
  write_file("plain.json", "{}");
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  ASSERT_EQ(symlink("fifo", "fifo-link"), 0);
  // The null device under another name, where root may make one: the
  // system's own /dev/null is opened by others all the time.
  const bool device = mknod("null", S_IFCHR | 0666, makedev(1, 3)) == 0;
  struct Case {
    const char* watched;
    const char* read;
    bool opened;
  };
  const Case kCases[] = {
      {"plain.json", "plain.json", true},
      {"fifo", "fifo", false},
      {"fifo", "fifo-link", false},
      {"null", "null", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.read);
    if (std::string_view(c.watched) == "null" && !device) continue;
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, c.watched, IN_OPEN), 0);
    const Result<std::string> read = read_manifest(c.read);
    EXPECT_EQ(read.has_value(), c.opened);
    if (!c.opened) {
      EXPECT_EQ(read.error().message, "Could not find composer file");
    }
    alignas(inotify_event) char events[4096];
    const ssize_t n = ::read(watch, events, sizeof events);
    EXPECT_EQ(n > 0, c.opened);
    ::close(watch);
  }
  if (!device) GTEST_SKIP() << "mknod needs root: the device row was not run";
}

}  // namespace
}  // namespace tabrake
