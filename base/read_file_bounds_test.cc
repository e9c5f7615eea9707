// read_manifest stops at the first byte that no continuation can make
// valid. These tests show that a manifest's outcome is the one the whole
// file would give, and that hopeless files end at once.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/read_file.h"
#include "base/text_check.h"
#include "base/utf8.h"
#include "composer/decode_manifest.h"
#include "tests/test_util.h"

namespace tabrake {
namespace {

using std::string_view_literals::operator""sv;

constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

// What a run shows for a manifest read as `text` would be: the decoding
// failure, or "decoded".
std::string decoded_outcome(std::string text) {
  Result<ComposerModules> record = decode_manifest(std::move(text));
  return record ? "decoded" : record.error().message;
}

// The outcome of the whole file, as if read without any bound.
std::string whole_outcome(std::string_view text) {
  if (!is_valid_utf8(text)) return std::string(kNotUtf8);
  return decoded_outcome(std::string(text));
}

// The outcome of reading the file `path` with read_manifest.
std::string read_outcome(const std::string& path) {
  Result<std::string> text = read_manifest(path.c_str());
  if (!text) return text.error().message;
  return decoded_outcome(std::move(*text));
}

// `text` with its `removed` bytes at `at` replaced by `bytes`.
std::string spliced(std::string_view text, std::size_t at, std::size_t removed,
                    std::string_view bytes) {
  std::string out(text.substr(0, at));
  out += bytes;
  out += text.substr(at + removed);
  return out;
}

class ReadManifestBounds : public test_util::TempDirTest {
 protected:
  // Writes `text` as a file and checks read_manifest's outcome: the whole
  // file's whenever the text is UTF-8 or its first fault is not UTF-8;
  // when a NUL comes before bytes that are not UTF-8, that of the text up
  // to the NUL and the bytes kept after it, which fails at the NUL.
  void expect_bounded_outcome(std::string_view text) {
    test_util::write_file("composer.json", text);
    const std::string got = read_outcome("composer.json");
    const std::size_t nul = text.find('\0');
    if (is_valid_utf8(text) || nul == std::string_view::npos ||
        !is_valid_utf8(text.substr(0, nul))) {
      EXPECT_EQ(got, whole_outcome(text));
      ++same_as_whole_;
    } else {
      EXPECT_EQ(got, decoded_outcome(std::string(
                         text.substr(0, nul + 1 + kBytesKeptAfterNul))));
      EXPECT_NE(got, "decoded");
      ++cut_at_nul_;
    }
  }

  int same_as_whole_ = 0;
  int cut_at_nul_ = 0;
};

// Manifests whose bytes each take a turn as NUL or as a byte that is not
// UTF-8, replaced and inserted: escapes, numbers, literals, the array form,
// a second section and the end of the text all meet a NUL.
TEST_F(ReadManifestBounds, EveryPositionOfSmallManifests) {
  constexpr std::string_view kTexts[] = {
      R"({"require": {"a/b": "^1.0", "c/d": "*"}, "require-dev": {}})",
      R"({"name": "x/\u00e9\ud83d\ude00", "scripts": {"t": ["a", 1.5e3]}})",
      R"({"require": {"\u0041/b": "\u00"}, "x": [true, false, null, -0.5]})",
      R"([{"a/b": "1"}, {"c/d": -12e-3}])",
      R"({"require": {}, "require": {}})",
      " \n{\"require-dev\": {\"a/b\": \"\\t\\n\\\\\"},\n \"x\": \"\\ud800\"}",
      R"("string")",
      R"(12345678901234567890)",
      "{\"require\": {\"\xC3\xA9/\xE2\x82\xAC\": \"\xF0\x9F\x98\x80\"}}",
  };
  constexpr std::string_view kBytes[] = {"\0"sv, "\xFF"sv, "\xC3"sv};
  for (const std::string_view text : kTexts) {
    for (std::size_t at = 0; at <= text.size(); ++at) {
      for (const std::string_view byte : kBytes) {
        for (const bool insert : {false, true}) {
          if (!insert && at == text.size()) continue;
          const std::string changed = spliced(text, at, insert ? 0 : 1, byte);
          SCOPED_TRACE(testing::PrintToString(changed));
          expect_bounded_outcome(changed);
        }
      }
    }
  }
  EXPECT_GT(same_as_whole_, 0);
  EXPECT_GT(cut_at_nul_, 0);
}

// Random manifests with NULs and stray bytes at random places, one or
// several.
TEST_F(ReadManifestBounds, RandomFaults) {
  std::mt19937 random(11);
  // clang-format off
  constexpr std::string_view kPieces[] = {
      "{"sv, "}"sv, "["sv, "]"sv, ","sv, ":"sv, " "sv, "\n"sv,
      "\"require\""sv, "\"require-dev\""sv, "\"a/b\""sv, "\"\\u00e9\""sv,
      "\"\\ud83d\\ude00\""sv, "\"\\"sv, "1.5e-3"sv, "-0"sv, "true"sv,
      "nul"sv, "\xC3\xA9"sv,
  };
  // clang-format on
  constexpr std::string_view kFaults[] = {"\0"sv, "\xFF"sv, "\xE2\x82"sv,
                                          "\x80"sv};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    if (round % 2 == 0) {
      text = R"({"require": {"a/b": "1"}, "x": [)";
    }
    const int pieces = 1 + static_cast<int>(random() % 20);
    for (int i = 0; i < pieces; ++i) {
      text += kPieces[random() % std::size(kPieces)];
    }
    const int faults = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < faults; ++i) {
      text = spliced(text, random() % (text.size() + 1), 0,
                     kFaults[random() % std::size(kFaults)]);
    }
    SCOPED_TRACE(testing::PrintToString(text));
    expect_bounded_outcome(text);
  }
}

// Large texts read in several chunks: a character split between two
// chunks, and NULs and stray bytes around a chunk's end.
TEST_F(ReadManifestBounds, ChunkBoundaries) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  std::string base = R"({"x": ")";
  while (base.size() < 3 * kMiB) base += "\xC3\xA9\xE2\x82\xAC abc\\u00e9";
  base += "\"}";
  expect_bounded_outcome(base);
  for (const std::size_t boundary : {kMiB, 2 * kMiB}) {
    for (std::size_t at = boundary - 5; at <= boundary + 5; ++at) {
      for (const std::string_view byte : {"\0"sv, "\xFF"sv, "\x80"sv}) {
        const std::string changed = spliced(base, at, 1, byte);
        SCOPED_TRACE(at);
        expect_bounded_outcome(changed);
      }
    }
  }
}

// JSONTestSuite's parsing cases, whole and with a NUL or a stray byte at a
// few places each.
TEST_F(ReadManifestBounds, JsonTestSuite) {
  const std::string dir = TABRAKE_JSONTESTSUITE_DIR;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) GTEST_SKIP() << dir << " is absent";
  std::vector<std::string> names;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name.ends_with(".json")) names.emplace_back(name);
  }
  closedir(listing);
  std::mt19937 random(5);
  for (const std::string& name : names) {
    const std::string text = test_util::read_file(dir + "/" + name);
    SCOPED_TRACE(name);
    expect_bounded_outcome(text);
    for (int i = 0; i < 4; ++i) {
      const std::string changed = spliced(text, random() % (text.size() + 1), 0,
                                          i % 2 == 0 ? "\0"sv : "\xFF"sv);
      expect_bounded_outcome(changed);
    }
  }
  EXPECT_GT(names.size(), 300u);
}

// The peak resident memory of the process, in bytes.
long peak_memory() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024;
}

// Files that report huge sizes or none end at their first NUL, holding a
// few bytes.
TEST_F(ReadManifestBounds, HugeAndEndlessFilesEndAtFirstNul) {
  const int fd = ::open("sparse.json", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0);
  ::close(fd);
  // A valid start, then nothing but the file's hole.
  test_util::write_file("start.json", "{\"require\": {\"a/b\": \"1\"");
  const int more = ::open("start.json", O_WRONLY);
  ASSERT_GE(more, 0);
  ASSERT_EQ(::ftruncate(more, off_t{3} << 30), 0);
  ::close(more);
  const long before = peak_memory();
  struct Case {
    const char* path;
    std::string_view text;
  };
  const Case kCases[] = {
      {"sparse.json", "\0\0\0\0"sv},
      {"start.json", "{\"require\": {\"a/b\": \"1\"\0\0\0\0"sv},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    Result<std::string> text = read_manifest(c.path);
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, c.text);
  }
  EXPECT_EQ(read_outcome("sparse.json"), "expected value at line 1 column 1");
  EXPECT_EQ(read_outcome("start.json"),
            "expected `,` or `}` at line 1 column 24");
  // /proc files report no size; this one maps every page of the process.
  Result<std::string> pagemap = read_manifest("/proc/self/pagemap");
  if (pagemap) {
    EXPECT_LE(pagemap->size(), std::size_t{1} << 20);
  }
  EXPECT_LT(peak_memory() - before, 64L << 20);
}

}  // namespace
}  // namespace tabrake
