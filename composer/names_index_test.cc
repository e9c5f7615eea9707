/*
 * Tests the names index. write_names_index writes the header line and the given names, and
 * index_names returns at most `most` names that start with a prefix. That search is checked on a
 * 100,000-name index, against a plain filter on a small index, and on files that are missing, of
 * the wrong kind, over the size bound or full of lines that are not package names. Further tests
 * cover listed_names on Composer's JSON output, that a write replaces the file whole, and which
 * environment variables names_index_folder accepts.
 */
#include "composer/names_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_util.h"

namespace tabrake {
namespace {

using test_util::TempDir;
using test_util::write_file;

using Names = std::vector<std::string>;

// An index of every name "vN/pM" for N < `vendors`, M < `packages`, with
// the numbers zero-padded so that byte order is number order.
Names numbered_names(int vendors, int packages) {
  Names names;
  char name[32];
  for (int v = 0; v < vendors; ++v) {
    for (int p = 0; p < packages; ++p) {
      // Four digits for the vendor and three for the package: v=12, p=3 gives "v0012/p003", well
      // within the 32-byte buffer.
      std::snprintf(name, sizeof name, "v%04d/p%03d", v, p);
      names.emplace_back(name);
    }
  }
  return names;
}

TEST(NamesIndex, FindsEveryPrefixInALargeIndex) {
  const TempDir dir;
  const std::string path = dir.path() + "/x.names";
  // 2000 × 50 names, produced already in byte order.
  const Names all = numbered_names(2000, 50);  // 100,000 names, ~1.1 MB
  ASSERT_TRUE(write_names_index(path, all));
  struct Case {
    std::string_view prefix;
    std::size_t most, count;
    std::string_view first, last;
  };
  // `most` is the limit passed and `count` the size expected. The empty prefix matches all names
  // but stops at 5000: v0000 to v0099, 100 × 50. "v100" matches v1000 to v1009, 10 × 50 = 500. "v"
  // with limit 3 gives the first three names.
  const Case kCases[] = {
      {"v0000/", 5000, 50, "v0000/p000", "v0000/p049"},
      {"v1999/p04", 5000, 10, "v1999/p040", "v1999/p049"},
      {"v1234/p017", 5000, 1, "v1234/p017", "v1234/p017"},
      {"v100", 5000, 500, "v1000/p000", "v1009/p049"},
      {"", 5000, 5000, "v0000/p000", "v0099/p049"},
      {"v", 3, 3, "v0000/p000", "v0000/p002"},
      {"v0999/p049", 5000, 1, "v0999/p049", "v0999/p049"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.prefix);
    const std::optional<IndexNames> found =
        index_names(path.c_str(), c.prefix, c.most);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->names.size(), c.count);
    EXPECT_EQ(found->names.front(), c.first);
    EXPECT_EQ(found->names.back(), c.last);
  }
  // Prefixes past the last name, before the first, longer than any name, or just past a vendor's
  // last package each give an empty list, not a missing index.
  for (std::string_view none :
       {"v2000", "w", "a", "v0000/p0000", "v0000/p050", "v1999/p050"}) {
    SCOPED_TRACE(none);
    const std::optional<IndexNames> found =
        index_names(path.c_str(), none, 5000);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->names.empty());
  }
}

// Every prefix of every name of a small index, against a plain filter:
// the search's edges (first line, last line, lines across a window).
TEST(NamesIndex, AgreesWithAFilterOnEveryPrefix) {
  const TempDir dir;
  const std::string path = dir.path() + "/x.names";
  Names all = {"a/a",
               "a/b",
               "aa/a",
               "ab-c/d.e",
               "laravel/framework",
               "psr/log",
               "psr/log-implementation",
               "symfony/console",
               "symfony/mailer",
               "symfony/maker-bundle",
               "symfony/messenger",
               "z/z"};
  // Long names, so that the search takes several steps over windows.
  for (int i = 0; i < 16; ++i) {
    // Each such name is 203 or 204 bytes: "m/", 200 'k' and a number from 0 to 15.
    all.push_back("m/" + std::string(200, 'k') + std::to_string(i));
  }
  // Sorted so that the filter below, taken in this order, builds its expected list in byte order.
  std::sort(all.begin(), all.end());
  ASSERT_TRUE(write_names_index(path, all));
  for (const std::string& name : all) {
    // Lengths run from 0 to the full size, so the empty prefix and each whole name are tried.
    for (std::size_t length = 0; length <= name.size(); ++length) {
      const std::string prefix = name.substr(0, length);
      Names expected;
      for (const std::string& other : all) {
        if (other.starts_with(prefix)) expected.push_back(other);
      }
      const std::optional<IndexNames> found =
          index_names(path.c_str(), prefix, 5000);
      ASSERT_TRUE(found);
      ASSERT_EQ(found->names, expected) << prefix;
    }
  }
}

TEST(NamesIndex, NoIndexWithoutItsHeaderOrWhenTooLarge) {
  const TempDir dir;
  const std::string path = dir.path() + "/x.names";
  // With no usable index, index_names yields nothing at all, rather than an empty list.
  EXPECT_FALSE(index_names(path.c_str(), "", 10)) << "missing";
  write_file(path, "a/b\nc/d\n");
  EXPECT_FALSE(index_names(path.c_str(), "", 10)) << "no header";
  // A first line that differs from kIndexHeader is refused.
  write_file(path, "tabrake package names 2\na/b\n");
  EXPECT_FALSE(index_names(path.c_str(), "", 10)) << "another version";
  EXPECT_FALSE(index_names(dir.path().c_str(), "", 10)) << "a folder";
  ASSERT_EQ(::mkfifo((dir.path() + "/fifo").c_str(), 0600), 0);
  EXPECT_FALSE(index_names((dir.path() + "/fifo").c_str(), "", 10))
      << "a FIFO, which must not block";
  write_file(path, std::string(kIndexHeader) + "a/b\n");
  // truncate grows the file with zeros to one byte past kLargestIndex, and the read refuses it.
  ASSERT_EQ(::truncate(path.c_str(), kLargestIndex + 1), 0);
  EXPECT_FALSE(index_names(path.c_str(), "", 10)) << "over the size bound";
  // At exactly the bound the same file is accepted.
  ASSERT_EQ(::truncate(path.c_str(), kLargestIndex), 0);
  // Sparse zeros after the one name: no line ends there, and nothing but
  // the name is offered.
  const std::optional<IndexNames> found = index_names(path.c_str(), "", 10);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->names, Names{"a/b"});
}

// A crafted file only ever yields package names in lower case, whatever
// its lines hold, and a file with no line feed at all is read within the
// scan's bound.
TEST(NamesIndex, CraftedLinesAreNeverOffered) {
  const TempDir dir;
  const std::string path = dir.path() + "/x.names";
  // Of these lines, only "a/b", "a/c" and "a/d" are offered. A shell substitution, upper case, a
  // space, a carriage return, an escape sequence and a 302-byte name are each dropped.
  write_file(path, std::string(kIndexHeader) +
                       "a/$(touch x)\n"
                       "a/B\n"
                       "a/b c\n"
                       "a/b\n"
                       "a/b\r\n"
                       "a/b\x1b[2J\n"
                       "a/" +
                       std::string(300, 'x') +
                       "\n"
                       "a/c\n"
                       "a/d\n");
  const std::optional<IndexNames> found = index_names(path.c_str(), "a/", 100);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->names, (Names{"a/b", "a/c", "a/d"}));

  // 3 << 20 is 3,145,728 bytes of 'a' with no line feed. The result is an empty list, not a
  // failure.
  write_file(path, std::string(kIndexHeader) + std::string(3 << 20, 'a'));
  const std::optional<IndexNames> one_line =
      index_names(path.c_str(), "a", 100);
  ASSERT_TRUE(one_line);
  EXPECT_TRUE(one_line->names.empty());
}

TEST(NamesIndex, ListedNamesFromComposerOutput) {
  // Composer's pretty print, and lines that only look like it.
  const std::string_view output =
      "{\n"
      "    \"available\": [\n"
      "        {\n"
      "            \"name\": \"Acme/Widget\"\n"
      "        },\n"
      "        {\n"
      "            \"name\": \"symfony/mailer\"\n"
      "        },\n"
      "\t\"name\": \"symfony/mailer\"\r\n"
      "\"name\": \"a/b\"\n"
      "\"name\": \"a\\/c\"\n"
      "\"name\": \"bad name/x\"\n"
      "\"name\": \"vendor/$(rm)\"\n"
      "\"name\": \"no/end\n"
      "\"name\": \"x/y\", \"z\": \"w\"\n"
      "Warning: \"name\": \"not/this\"\n"
      "\"description\": \"d/e\"\n"
      "    ]\n"
      "}\n"
      "\"name\": \"last/one\"";
  // "Acme/Widget" comes back lower-cased, and the repeated mailer appears once. The names "a\/c",
  // "bad name/x" and "vendor/$(rm)" are dropped, as are the unclosed quote, the line with a second
  // member, the "Warning:" line and the description. The last line counts even without a newline,
  // and the result is sorted.
  EXPECT_EQ(listed_names(output),
            (Names{"a/b", "acme/widget", "last/one", "symfony/mailer"}));
}

TEST(NamesIndex, WriteReplacesTheIndexWhole) {
  const TempDir dir;
  const std::string path = dir.path() + "/x.names";
  ASSERT_TRUE(write_names_index(path, {"a/b", "c/d"}));
  // The second write leaves only its own name after the header.
  ASSERT_TRUE(write_names_index(path, {"e/f"}));
  EXPECT_EQ(test_util::read_file(path), std::string(kIndexHeader) + "e/f\n");
  // No temporary file stays behind.
  std::size_t files = 0;
  // The directory must hold just one entry, the index itself.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1U);
  // Writing into a folder that does not exist fails.
  EXPECT_FALSE(write_names_index(dir.path() + "/no/such/x.names", {"a/b"}));
}

TEST(NamesIndex, FolderFromAbsolutePathsOnly) {
  struct Case {
    std::vector<std::string> variables;
    std::optional<std::string> folder;
  };
  // XDG_CACHE_HOME is used only when it is absolute. A relative or empty value falls back to
  // HOME/.cache, and without an absolute HOME there is no folder.
  const Case kCases[] = {
      {{"XDG_CACHE_HOME=/c", "HOME=/h"}, "/c/tabrake"},
      {{"XDG_CACHE_HOME=c", "HOME=/h"}, "/h/.cache/tabrake"},
      {{"XDG_CACHE_HOME=", "HOME=/h"}, "/h/.cache/tabrake"},
      {{"HOME=/h"}, "/h/.cache/tabrake"},
      {{"HOME=h"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.variables.empty() ? "" : c.variables.front());
    EXPECT_EQ(names_index_folder({.variables = c.variables}), c.folder);
  }
}

}  // namespace
}  // namespace tabrake
