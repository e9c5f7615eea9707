// Black-box tests of the built tabrake under hostile input and surroundings:
// a huge manifest, nesting far past the budget on a small stack, and failing
// runs whose report cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/run_process.h"
#include "tests/test_util.h"

namespace tabrake {
namespace {

using test_util::make_dirs;
using test_util::ProcessOptions;
using test_util::ProcessResult;
using test_util::Stream;
using test_util::TempDir;
using test_util::write_file;

// Appends `pieces` to the file at `path`, made empty first, and returns its
// size. Writes piece by piece, so that a huge file never sits in memory.
template <typename Pieces>
std::size_t write_pieces(const std::string& path, Pieces&& pieces) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0) << path << ": " << std::strerror(errno);
  std::size_t size = 0;
  pieces([&](std::string_view piece) {
    while (!piece.empty()) {
      ssize_t n = write(fd, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;  // interrupted: write again
      ASSERT_GT(n, 0) << std::strerror(errno);
      piece.remove_prefix(static_cast<std::size_t>(n));
      size += static_cast<std::size_t>(n);
    }
  });
  close(fd);
  return size;
}

class Fault : public testing::Test {
 protected:
  ProcessOptions options(const char* line) const {
    ProcessOptions options;
    options.env = {"LC_ALL=C", std::string("COMP_POINT=99"),
                   std::string("COMP_LINE=") + line};
    options.cwd = dir_.path();
    return options;
  }

  std::string at(const std::string& name) const {
    return dir_.path() + "/" + name;
  }

  TempDir dir_;  // the working directory of the runs
};

TEST_F(Fault, HugeSkippedMemberDecodesInMemoryCloseToTheFileSize) {
  // About 200 MB, nearly all of it one skipped member of mixed values.
  std::string piece = "[";
  for (int i = 0; i < 4000; ++i) {
    piece += R"({"name":"vendor/package-)" + std::to_string(i) +
             R"(","v":[1.5e3,-7,true,null,"\u00e9\n"],"d":{"e":{}}},)";
  }
  piece += "0],";
  const std::size_t kPieces = 200000000 / piece.size() + 1;
  std::size_t size = write_pieces(at("composer.json"), [&](auto&& write) {
    write(R"({"require":{"a/b":"1"},"bulk":[)");
    for (std::size_t i = 0; i < kPieces; ++i) write(piece);
    write(R"("end"],"require-dev":{"c/d":"2"}})"
          "\n");
  });
  ASSERT_GE(size, 200000000u);

  ProcessResult result =
      test_util::run_process(TABRAKE_BINARY, options("composer update "));
  ASSERT_EQ(result.setup_error, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "a/b\nc/d\n");
  EXPECT_EQ(result.exit_status, 0);

  // The peak of every child waited for so far, this run the largest: the
  // text itself and little else; never a second copy of it.
  rusage usage;
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  const std::size_t peak = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
  RecordProperty("peak_rss_bytes", std::to_string(peak));
  // Whatever the child held, it held the text once.
  EXPECT_GE(peak, size / 2);
  EXPECT_LE(peak, size + size / 4 + (64u << 20)) << "file " << size;
}

TEST_F(Fault, MillionNestedArraysStayWithinASmallStack) {
  constexpr std::size_t kDepth = 1000000;
  const std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');
  struct Case {
    const char* name;
    std::string manifest;
    std::string out, err;
  };
  const Case kCases[] = {
      // The 127th "[" after the 11 bytes of {"require": breaks the budget.
      {"in require", R"({"require":)" + deep + R"(,"require-dev":{}})", "",
       "Error: recursion limit exceeded at line 1 column 138\n"},
      {"in require-dev, on line 2",
       "{\"require\":{},\n\"require-dev\":" + deep + "}", "",
       "Error: recursion limit exceeded at line 2 column 141\n"},
      // A skipped member nests as deep as it likes.
      {"skipped",
       R"({"x":)" + deep + R"(,"require":{"a/b":1},"require-dev":{}})", "a/b\n",
       ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_file(at("composer.json"), c.manifest);
    // A quarter of the usual 8 MiB: a reader that recursed once per bracket
    // would need far more.
    ProcessOptions limited = options("composer update ");
    limited.args = {"--stack=2097152", TABRAKE_BINARY};
    ProcessResult result = test_util::run_process("/usr/bin/prlimit", limited);
    ASSERT_EQ(result.setup_error, "");
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_status, c.err.empty() ? 0 : 1);
  }
}

TEST_F(Fault, FailingRunsKeepTheirStatusWhenTheReportCannotBeWritten) {
  struct Setup {
    const char* name;
    const char* manifest;  // composer.json in a subdirectory; nullptr: none
  };
  const Setup kSetups[] = {
      {"decoding fails", R"({"require":{},"require-dev":{},})"},
      {"nothing found", nullptr},
      {"not UTF-8", "{\"require\":\"\xff\"}"},
  };
  const Stream kStreams[] = {Stream::kClosed, Stream::kDevFull,
                             Stream::kBrokenPipe};
  for (const Setup& s : kSetups) {
    // The manifest is found by the search, so the worker threads run too.
    test_util::remove_tree(at("sub"));
    if (s.manifest != nullptr) {
      make_dirs(at("sub"));
      write_file(at("sub/composer.json"), s.manifest);
    }
    for (Stream err : kStreams) {
      SCOPED_TRACE(testing::Message()
                   << s.name << ", stderr " << static_cast<int>(err));
      ProcessOptions streams = options("composer update ");
      streams.err = err;
      ProcessResult result = test_util::run_process(TABRAKE_BINARY, streams);
      ASSERT_EQ(result.setup_error, "");
      EXPECT_EQ(result.signal, 0);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.exit_status, 1);
    }
  }
}

}  // namespace
}  // namespace tabrake
