#include "base/readable_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/messages.h"
#include "tests/test_util.h"

namespace tabrake {
namespace {

using test_util::write_file;

class CheckReadableText : public test_util::TempDirTest {};

// The chunk the check reads at a time.
constexpr std::size_t kChunk = std::size_t{64} << 10;

TEST_F(CheckReadableText, TextOfAnyShapePasses) {
  const std::string kTexts[] = {
      "",
      "{\"packages\": []}",
      // Not JSON (a merge conflict): every reader ends on it.
      "<<<<<<< HEAD\n{\"packages\": []}\n=======\n",
      // A sequence that the first chunk cuts short.
      std::string(kChunk - 1, 'a') + "\xE2\x82\xAC" + "b",
      std::string(3 * kChunk + 5, 'x') + "\xF0\x9F\x98\x80",
  };
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text.size());
    write_file("composer.lock", text);
    Result<void> checked = check_readable_text("composer.lock");
    EXPECT_TRUE(checked) << checked.error().message;
  }
  // No file at all.
  EXPECT_TRUE(check_readable_text("absent.lock"));
  EXPECT_TRUE(check_readable_text("absent/composer.lock"));
}

TEST_F(CheckReadableText, WhatNoReaderWouldFinishFails) {
  struct Case {
    std::string text;
    std::string_view message;
  };
  const Case kCases[] = {
      {std::string("{\"a\": \"\0\"}", 10), kNulByte},
      // Past the first chunk, as in a sparse file with a text before it.
      {std::string(2 * kChunk + 1, ' ') + std::string(1, '\0'), kNulByte},
      {"{\"a\": \"\xC0\xAF\"}", kNotUtf8},
      {std::string(kChunk - 1, 'a') + "\xE2\x82", kNotUtf8},
      {std::string(kChunk - 1, 'a') + "\xE2\x28\xA1", kNotUtf8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text.size());
    write_file("composer.lock", c.text);
    Result<void> checked = check_readable_text("composer.lock");
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().message, c.message);
  }
}

TEST_F(CheckReadableText, WhatIsNotARegularFileFailsAtOnce) {
  ASSERT_EQ(mkfifo("fifo.lock", 0600), 0);
  ASSERT_EQ(mkdir("dir.lock", 0700), 0);
  ASSERT_EQ(symlink("/dev/zero", "zero.lock"), 0);
  for (const char* path : {"fifo.lock", "dir.lock", "zero.lock"}) {
    SCOPED_TRACE(path);
    Result<void> checked = check_readable_text(path);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().message, kComposerFileNotFound);
  }
}

// A regular file of /proc that reports no size and reads without end.
TEST_F(CheckReadableText, PagemapFails) {
  if (access("/proc/self/pagemap", R_OK) != 0) {
    GTEST_SKIP() << "no /proc/self/pagemap to read";
  }
  ASSERT_EQ(symlink("/proc/self/pagemap", "composer.json"), 0);
  EXPECT_FALSE(check_readable_text("composer.json"));
}

}  // namespace
}  // namespace tabrake
