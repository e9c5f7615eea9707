// Black-box tests of the built tabrake: exact stdout, stderr and exit
// status for a controlled environment, working directory and descriptors.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

// "require": php, a/log, a/cache, Z/core; "require-dev": a/log, b/test.
constexpr const char* kManifest =
    "{\n"
    "  \"name\": \"demo/app\",\n"
    "  \"require\": {\"php\": \">=8.1\", \"a/log\": \"^1.0\",\n"
    "              \"a/cache\": \"^2.0\", \"Z/core\": \"*\"},\n"
    "  \"require-dev\": {\"a/log\": \"^1.0\", \"b/test\": \"^3.0\"}\n"
    "}\n";
// The output for an empty word: each section's names in byte order, require before require-dev.
// "Z/core" comes before "a/cache" because 'Z' is 0x5A and 'a' is 0x61, and a/log, named in both
// sections, is written twice.
constexpr const char* kAllLines =
    "Z/core\na/cache\na/log\nphp\na/log\nb/test\n";

// What a run must produce, byte for byte.
struct Expected {
  std::string out;
  std::string err;
  int status;
};

// The setup error is asserted first because without a started process the other fields mean
// nothing. A nonzero signal would mean the run was killed rather than exited.
void expect_result(const ProcessResult& result, const Expected& expected) {
  ASSERT_EQ(result.setup_error, "");
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.out, expected.out);
  EXPECT_EQ(result.err, expected.err);
  EXPECT_EQ(result.exit_status, expected.status);
}

Expected success(std::string out) { return {std::move(out), "", 0}; }
// Each reported error is one stderr line with the "Error: " prefix and status 1, with nothing on
// stdout.
Expected failure(const std::string& message) {
  return {"", "Error: " + message + "\n", 1};
}

// The environment as bash gives it, built from scratch; nullptr leaves a
// variable unset.
std::vector<std::string> request(const char* point, const char* line) {
  // LC_ALL=C is always present; besides it the environment holds only the completion variables
  // that are given.
  std::vector<std::string> env = {"LC_ALL=C"};
  if (point != nullptr) env.push_back(std::string("COMP_POINT=") + point);
  if (line != nullptr) env.push_back(std::string("COMP_LINE=") + line);
  return env;
}

class Cli : public testing::Test {
 protected:
  void SetUp() override {
    // Open to every user, so that runs as uid 65534 can stand in it.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  }

  std::string at(const std::string& name) const {
    return dir_.path() + "/" + name;
  }

  // Each run gets a fresh environment from request and starts in dir_, so a manifest written
  // through at() is the one found here.
  ProcessOptions options(const char* point, const char* line) const {
    ProcessOptions options;
    options.env = request(point, line);
    options.cwd = dir_.path();
    return options;
  }

  ProcessResult run(const ProcessOptions& options) const {
    return test_util::run_process(TABRAKE_BINARY, options);
  }

  ProcessResult run(const char* point, const char* line) const {
    return run(options(point, line));
  }

  // Runs as uid and gid 65534 where the tests run as root (anyone else gets
  // "Permission denied" as they are), from a copy of the binary that such a
  // user may execute wherever the build tree lies.
  ProcessResult run_unprivileged(ProcessOptions options) {
    // Without root, the tests' own user is already refused by a mode-0 file, so the ordinary
    // binary serves.
    if (!test_util::running_as_root()) return run(options);
    // The copy is made once per fixture and reused. binary_dir_ is opened to all so that uid 65534
    // can reach the copy, which is then made executable by all.
    if (binary_copy_.empty()) {
      EXPECT_EQ(chmod(binary_dir_.path().c_str(), 0755), 0);
      binary_copy_ = binary_dir_.path() + "/tabrake";
      write_file(binary_copy_, test_util::read_file(TABRAKE_BINARY));
      EXPECT_EQ(chmod(binary_copy_.c_str(), 0755), 0);
    }
    options.unprivileged = true;
    return test_util::run_process(binary_copy_, options);
  }

  TempDir dir_;  // the working directory of the runs
  TempDir binary_dir_;
  std::string binary_copy_;
};

TEST_F(Cli, SelectsNamesForTheWordBeforeTheCursor) {
  write_file(at("composer.json"), kManifest);
  struct Case {
    const char* line;
    const char* point;
    const char* out;  // nullptr: the request is defective
  };
  // COMP_POINT counts from the line's start: "composer update " is 16, so 18 ends "a/" even inside
  // "a/log", and 21 ends "a/log". A point past the end, such as 1000 or 18446744073709551615 (the
  // largest 64-bit unsigned value), acts as the end, while one more than that is rejected. A point
  // of 0, a blank line and an empty line are defective. Matching is case-sensitive, so "z/" finds
  // nothing although "Z/core" exists.
  constexpr Case kCases[] = {
      {"composer update ", "16", kAllLines},
      {"composer update a/", "18", "a/cache\na/log\na/log\n"},
      {"composer update a/log", "18", "a/cache\na/log\na/log\n"},
      {"composer update a/log", "21", "a/log\na/log\n"},
      {"composer update a/log ", "22", "a/log\na/log\n"},
      {"composer update a/", "1000", "a/cache\na/log\na/log\n"},
      {"composer update p", "17", "php\n"},
      {"composer update phpunit", "23", ""},
      {"composer update z/", "18", ""},
      {"composer update Update", "22", ""},
      {"composer", "8", ""},
      {"composer   update\t", "18", kAllLines},
      {"composer update \xC3\xA9", "17", ""},
      {"composer update \xC3\xA9", "16", kAllLines},
      {"composer update ", "0", nullptr},
      {"    ", "4", nullptr},
      {"", "3", nullptr},
      // Accepted cursor forms.
      {"composer update a/", "+16", kAllLines},
      {"composer update a/", "0016", kAllLines},
      {"composer update a/", "18446744073709551615", "a/cache\na/log\na/log\n"},
      // Rejected cursor forms.
      {"composer update a/", "", nullptr},
      {"composer update a/", "+", nullptr},
      {"composer update a/", "-16", nullptr},
      {"composer update a/", " 16", nullptr},
      {"composer update a/", "16 ", nullptr},
      {"composer update a/", "0x10", nullptr},
      {"composer update a/", "1e3", nullptr},
      {"composer update a/", "18446744073709551616", nullptr},
      // Separators beyond ASCII, and one that is not.
      {"composer update\xC2\xA0p", "17", "php\n"},
      {"composer update\xE3\x80\x80p", "17", "php\n"},
      {"composer p\xE2\x80\x8B", "11", ""},
      // Not UTF-8.
      {"composer update a/\xFF", "18", nullptr},
      {"composer update a/", "18\xFF", nullptr},
  };
  // The non-ASCII cases show the point counts characters, not bytes. The no-break space after
  // "update" is two bytes, yet 17 = 15 + 1 + 1 ends "p". A zero-width space is no separator, so
  // "p" joined with it is one word that matches nothing. é at 17 is likewise a whole word with no
  // match, and at 16 the word is empty.
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "COMP_LINE=" << c.line << " COMP_POINT=" << c.point);
    ProcessResult result = run(c.point, c.line);
    expect_result(result,
                  c.out ? success(c.out) : failure("Could not get arguments"));
  }
}

TEST_F(Cli, DefectiveRequestIsReportedBeforeAnyManifestIsSought) {
  // No manifest anywhere: a search would say "Could not find composer file".
  struct Case {
    const char* point;
    const char* line;
  };
  // Each case lacks a variable, or has a point that is not digits or not UTF-8, since "\xC3"
  // starts a two-byte sequence and ends there.
  constexpr Case kCases[] = {
      {"16", nullptr},
      {nullptr, "composer update "},
      {nullptr, nullptr},
      {"abc", "composer update "},
      {"\xC3", "composer update "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << (c.point ? c.point : "(unset)") << " "
                                    << (c.line ? c.line : "(unset)"));
    expect_result(run(c.point, c.line), failure("Could not get arguments"));
  }
}

TEST_F(Cli, WritesNamesRawInByteOrderPerSection) {
  // require-dev comes first in the text, yet require's names print first. The second "a/b" in
  // require collapses into one name, and the empty name prints as an empty line. "x\ny" is written
  // raw and so spans two lines. Byte order puts '"' (0x22) before 'B' before 'a', and "a/b-c"
  // before "a/bc" because '-' is 0x2D and 'c' is 0x63.
  write_file(at("composer.json"),
             "{\"require-dev\": {\"a/b\": 1},\n"
             " \"require\": {\"a/bc\": 1, \"a/b\": 1, \"a/b-c\": 1, \"\": 1,"
             " \"B/x\": 1, \"x\\ny\": 1, \"\\\"q\": 1, \"a/b\": 2}}");
  struct Case {
    const char* line;
    const char* out;
  };
  // The word is matched as typed, quotes included: a lone quote selects the name that starts with
  // one, while quote-a matches none. Point 99 lies past every line, so the whole last word is the
  // prefix.
  constexpr Case kCases[] = {
      {"composer update", "\n\"q\nB/x\na/b\na/b-c\na/bc\nx\ny\na/b\n"},
      {"composer update a/b", "a/b\na/b-c\na/bc\na/b\n"},
      {"composer update a/b-", "a/b-c\n"},
      {"composer require \"", "\"q\n"},
      {"composer require x", "x\ny\n"},
      {"composer require \"a", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    expect_result(run("99", c.line), success(c.out));
  }
}

TEST_F(Cli, SectionsThatAreMissingOrNotObjectsContributeNothing) {
  struct Case {
    const char* manifest;
    const char* out;
  };
  // A section that is null, an array, a string, a number or a boolean adds nothing, while the
  // other section still lists. The last case is a top-level array of two objects, whose names
  // print first object first.
  constexpr Case kCases[] = {
      {R"({"require": null, "require-dev": {"b/test": 1}})", "b/test\n"},
      {R"({"require": ["a/x"], "require-dev": {"b/test": 1}})", "b/test\n"},
      {R"({"require": "a/x", "require-dev": {"b/test": 1}})", "b/test\n"},
      {R"({"require": {"a/x": 1}, "require-dev": 7})", "a/x\n"},
      {R"({"require": {"a/x": 1}, "require-dev": false})", "a/x\n"},
      {R"({"require": {}, "require-dev": {}})", ""},
      {R"({"require-dev": {"b/test": 1}})", "b/test\n"},
      {R"({"name": "a/app", "require": {"a/x": 1}})", "a/x\n"},
      {"{}", ""},
      {R"([{"a/x": 1}, {"b/y": 1}])", "a/x\nb/y\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.manifest);
    write_file(at("composer.json"), c.manifest);
    expect_result(run("16", "composer update "), success(c.out));
  }
}

TEST_F(Cli, UnreadableManifestHereFallsBackToTheSearch) {
  make_dirs(at("sub"));
  write_file(at("sub/composer.json"), kManifest);

  // Three unusable manifests here all lead to sub/composer.json, one level down, being found and
  // listed: a directory, a file holding a lone 0xE9 byte that is not UTF-8, and a file with mode
  // 0.
  make_dirs(at("composer.json"));  // a directory
  expect_result(run("16", "composer update "), success(kAllLines));
  test_util::remove_tree(at("composer.json"));

  write_file(at("composer.json"), "{\"require\": {\"caf\xE9\": 1}}");
  expect_result(run("16", "composer update "), success(kAllLines));

  ASSERT_EQ(chmod(at("composer.json").c_str(), 0), 0);
  ProcessResult result = run_unprivileged(options("16", "composer update "));
  // Mode 0 refuses only a process without root, hence the unprivileged run, which is skipped when
  // it cannot be set up.
  if (!result.setup_error.empty()) GTEST_SKIP() << result.setup_error;
  expect_result(result, success(kAllLines));
}

TEST_F(Cli, ManifestHereThatIsNotARegularFileIsNeverReadOrWaitedOn) {
  struct Kind {
    const char* name;
    void (*make)(const std::string& path);
  };
  // Capture-free lambdas convert to Kind's plain function pointer. An ASSERT inside one returns
  // only from the lambda, which ASSERT_NO_FATAL_FAILURE then turns into a stop of the test.
  const Kind kKinds[] = {
      {"a link to /dev/zero",
       [](const std::string& path) {
         ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
       }},
      {"a FIFO without a writer",
       [](const std::string& path) {
         ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
       }},
  };
  for (const Kind& kind : kKinds) {
    ASSERT_NO_FATAL_FAILURE(kind.make(at("composer.json")));
    // With a manifest one level down the run must list it, and without one it must report not
    // found, so in both cases the odd file here counts as absent.
    for (bool below : {true, false}) {
      SCOPED_TRACE(testing::Message() << kind.name
                                      << (below ? ", manifest one level down"
                                                : ", nothing one level down"));
      test_util::remove_tree(at("sub"));
      if (below) {
        make_dirs(at("sub"));
        write_file(at("sub/composer.json"), kManifest);
      }
      // Killed after a while, so that a run that waits fails instead of
      // hanging the suite; and with little memory, so that one that reads
      // without end fails at once instead of taking the machine's.
      ProcessOptions bounded = options("16", "composer update ");
      // TABRAKE_BINARY becomes an argument of timeout, which sends SIGKILL after 10 seconds.
      bounded.args = {"--signal=KILL", "10", TABRAKE_BINARY};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
      bounded.address_space_limit = 64 << 20;
#endif
      expect_result(
          test_util::run_process("/usr/bin/timeout", bounded),
          below ? success(kAllLines) : failure("Could not find composer file"));
    }
    // unlink removes the link or FIFO itself, freeing the name for the next kind.
    ASSERT_EQ(unlink(at("composer.json").c_str()), 0);
  }
}

TEST_F(Cli, ManifestHereThatDoesNotDecodeEndsTheRun) {
  make_dirs(at("sub"));
  write_file(at("sub/composer.json"), kManifest);
  struct Case {
    const char* manifest;
    const char* message;
  };
  // The sibling manifest is never used: a manifest here that is found but fails to decode ends the
  // run with the decoder's message and position. Empty input is reported at column 0.
  constexpr Case kCases[] = {
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"require": {}} x)", "trailing characters at line 1 column 17"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.manifest);
    write_file(at("composer.json"), c.manifest);
    expect_result(run("16", "composer update "), failure(c.message));
  }
}

// With no manifest here or one level down, the search fails. The found sub/composer.json is then
// read a second time, and unlike a manifest in the working directory, its faults are reported
// instead of skipped.
TEST_F(Cli, FailuresOfTheSearchAndTheSecondRead) {
  expect_result(run("16", "composer update "),
                failure("Could not find composer file"));

  make_dirs(at("sub"));
  write_file(at("sub/composer.json"), "{\"require\": \"\xFF\"}");
  expect_result(run("16", "composer update "),
                failure("stream did not contain valid UTF-8"));

  write_file(at("sub/composer.json"), "[{}, {\"a/b\": 1}, 3]");
  // Column 18 is where the 3, a third element after the two objects, begins.
  expect_result(run("16", "composer update "),
                failure("trailing characters at line 1 column 18"));

  write_file(at("sub/composer.json"), kManifest);
  ASSERT_EQ(chmod(at("sub/composer.json").c_str(), 0), 0);
  ProcessResult result = run_unprivileged(options("16", "composer update "));
  if (!result.setup_error.empty()) GTEST_SKIP() << result.setup_error;
  // The open of the found manifest fails with EACCES, errno 13, which is reported rather than
  // searched past.
  expect_result(result, failure("Permission denied (os error 13)"));
}

TEST_F(Cli, RemovedWorkingDirectoryReportsTheSystemError) {
  ProcessOptions removed = options("16", "composer update ");
  // run_process is asked to remove the directory the run starts in, so the binary's working
  // directory no longer exists. The directory is made first so that it can be entered.
  removed.cwd = at("gone");
  removed.remove_cwd = true;
  make_dirs(removed.cwd);
  expect_result(run(removed),
                failure("No such file or directory (os error 2)"));
}

TEST_F(Cli, ArgumentsAreIgnored) {
  write_file(at("composer.json"), kManifest);
  const std::vector<std::string> kArgs[] = {
      {"composer"},
      {"composer", "p", "composer update"},
      {"--help"},
      {"--version", "-v", "", "\xFF"},
      std::vector<std::string>(500, "update"),
  };
  // Whatever the arguments, even 500 of them, --help or a non-UTF-8 one, the output comes from
  // COMP_LINE and COMP_POINT alone, here "p" at 17, giving php.
  for (const std::vector<std::string>& args : kArgs) {
    SCOPED_TRACE(args.size());
    ProcessOptions with_args = options("17", "composer update p");
    with_args.args = args;
    expect_result(run(with_args), success("php\n"));
  }
}

TEST_F(Cli, FailedWritesToStdoutEndWithStatus101) {
  write_file(at("composer.json"), kManifest);
  struct Case {
    const char* line;
    Stream out;
    Expected expected;
  };
  // A write to a pipe without a reader fails with EPIPE, 32, and one to /dev/full with ENOSPC, 28;
  // either ends with the message and status 101.
  const Case kCases[] = {
      {"composer update a/",
       Stream::kBrokenPipe,
       {"", "failed printing to stdout: Broken pipe (os error 32)\n", 101}},
      {"composer update a/",
       Stream::kDevFull,
       {"",
        "failed printing to stdout: No space left on device (os error 28)\n",
        101}},
      // Nothing selected, nothing written: no failure to see.
      {"composer update x/", Stream::kBrokenPipe, {"", "", 0}},
      {"composer update x/", Stream::kDevFull, {"", "", 0}},
      // A closed stdout is the null device: the lines go nowhere.
      {"composer update a/", Stream::kClosed, {"", "", 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.line << " stdout " << static_cast<int>(c.out));
    ProcessOptions streams = options("99", c.line);
    streams.out = c.out;
    expect_result(run(streams), c.expected);
  }
}

TEST_F(Cli, ClosedOrUnwritableDescriptorsLeaveTheStatus) {
  write_file(at("composer.json"), kManifest);
  struct Case {
    const char* line;
    Stream in, err;
    Expected expected;
  };
  // Closed or unwritable stdin and stderr change nothing: a listing still succeeds, and a blank
  // line still exits with 1 even when its error message cannot be written.
  const Case kCases[] = {
      {"composer update p", Stream::kClosed, Stream::kClosed, {"php\n", "", 0}},
      {"composer update p",
       Stream::kDevFull,
       Stream::kDevFull,
       {"php\n", "", 0}},
      {"   ", Stream::kClosed, Stream::kClosed, {"", "", 1}},
      {"   ", Stream::kDevNull, Stream::kDevFull, {"", "", 1}},
      {"   ", Stream::kDevNull, Stream::kBrokenPipe, {"", "", 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "line '" << c.line << "' stdin " << static_cast<int>(c.in)
                 << " stderr " << static_cast<int>(c.err));
    ProcessOptions streams = options("99", c.line);
    streams.in = c.in;
    streams.err = c.err;
    expect_result(run(streams), c.expected);
  }

  // With every standard descriptor closed, the manifest must not land on
  // descriptor 1 and be mistaken for standard output.
  ProcessOptions closed = options("99", "composer update p");
  closed.in = closed.out = closed.err = Stream::kClosed;
  expect_result(run(closed), {"", "", 0});
}

TEST_F(Cli, MemoryExhaustionReportsTheSizeAndAborts) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit the limit";
#endif
#if !TABRAKE_OWN_ALLOCATION
  GTEST_SKIP() << "built without the executable's own allocation functions";
#endif
  // A 64 MiB manifest cannot be read under a 48 MiB address-space limit.
  std::string manifest = "{\"require\": \"";
  // The require value is a string of 64 << 20 = 67108864 bytes. As a non-object section it would
  // list nothing, so the failure can only come from reading the file.
  manifest.append(64 << 20, 'x');
  manifest += "\", \"require-dev\": {}}";
  write_file(at("composer.json"), manifest);
  ProcessOptions limited = options("16", "composer update ");
  // 48 << 20 is 50331648 bytes, less than the file alone needs.
  limited.address_space_limit = 48 << 20;
  ProcessResult result = run(limited);
  ASSERT_EQ(result.setup_error, "");
  EXPECT_EQ(result.signal, SIGABRT);
  EXPECT_EQ(result.out, "");
  // The size asked for is the buffer for the whole file, or a little more.
  constexpr std::string_view kHead = "memory allocation of ";
  constexpr std::string_view kTail = " bytes failed\n";
  ASSERT_TRUE(result.err.starts_with(kHead)) << result.err;
  ASSERT_TRUE(result.err.ends_with(kTail)) << result.err;
  // digits is the text between the fixed head and tail, and it must be all decimal digits before
  // stoull reads it.
  std::string digits = result.err.substr(
      kHead.size(), result.err.size() - kHead.size() - kTail.size());
  ASSERT_FALSE(digits.empty());
  ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos)
      << result.err;
  // The bounds are the manifest's size, 67108864 bytes plus its JSON wrapper, and twice that.
  EXPECT_GE(std::stoull(digits), manifest.size());
  EXPECT_LE(std::stoull(digits), 2 * manifest.size());
}

}  // namespace
}  // namespace tabrake
