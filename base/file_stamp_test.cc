#include "base/file_stamp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "base/port.h"
#include "tests/test_util.h"

namespace tabrake {
namespace {

struct timespec minute_after_now() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  now.tv_sec += 60;
  return now;
}

// The text zsh's `zstat -F '%s.%N'` gives: nanoseconds to nine digits,
// leading zeros kept.
TEST(FileStamp, TextAsZstatShowsIt) {
  const test_util::TempDir dir;
  const std::string file = dir.path() + "/composer.json";
  test_util::write_file(file, "{\"a\": 1}\n");
  const struct timespec times[2] = {{1577836800, 123000}, {1577836800, 123000}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  struct stat status;
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  const struct timespec changed = port::file_times(status).changed;
  char change_time[32];
  std::snprintf(change_time, sizeof change_time, "%lld.%09ld",
                static_cast<long long>(changed.tv_sec),
                static_cast<long>(changed.tv_nsec));
  EXPECT_EQ(file_stamp_text(status), std::to_string(status.st_dev) + " " +
                                         std::to_string(status.st_ino) +
                                         " 9 1577836800.000123000 " +
                                         change_time);
}

// A settled file has its stamp; a path with nothing zstat can look at has
// "-"; a path given twice is kept once. Not kept: a file changed within
// two seconds of the request, a path a tab-separated line cannot carry.
TEST(FileStamp, KeepsOnlyWhatAShellCanCompareAgain) {
  const test_util::TempDir dir;
  const std::string file = dir.path() + "/composer.json";
  test_util::write_file(file, "{}");
  FileStamps settled(minute_after_now());
  EXPECT_TRUE(settled.add(file));
  EXPECT_TRUE(settled.add(file));
  EXPECT_FALSE(settled.add(dir.path() + "/absent"));
  EXPECT_FALSE(settled.add(file + "/below-a-file"));
  ASSERT_EQ(settled.entries().size(), 3U);
  struct stat status;
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(settled.entries()[0].stamp, file_stamp_text(status));
  EXPECT_EQ(settled.entries()[1].stamp, "-");
  EXPECT_EQ(settled.entries()[2].stamp, "-");
  EXPECT_TRUE(settled.keepable());

  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  FileStamps fresh(now);
  fresh.add(file);
  EXPECT_FALSE(fresh.keepable());

  for (const std::string& path : {dir.path() + "/a\tb", dir.path() + "/a\nb",
                                  dir.path() + "/\xff", std::string()}) {
    FileStamps odd(minute_after_now());
    odd.add(path);
    EXPECT_FALSE(odd.keepable()) << path;
  }

  FileStamps refused(minute_after_now());
  refused.add(file);
  refused.refuse();
  EXPECT_FALSE(refused.keepable());
}

}  // namespace
}  // namespace tabrake
