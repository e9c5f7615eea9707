// The manifest read when the file changes under it: between the search and
// the read, and while it is being read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>  // rename
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "base/read_file.h"
#include "composer/decode_manifest.h"
#include "plain/composer_location.h"
#include "tests/test_util.h"

namespace tabrake {
namespace {

using test_util::make_dirs;
using test_util::remove_tree;
using test_util::write_file;

constexpr std::string_view kManifest =
    R"({"require":{"a/b":"1"},"require-dev":{"c/d":"2"}})";

// The member names of `section`, joined by commas.
std::string names(const JsonValue& section) {
  std::string joined;
  if (const JsonObject* object = as_object(section)) {
    for (const JsonMember& member : object->members) {
      if (!joined.empty()) joined += ',';
      joined += member.name;
    }
  }
  return joined;
}

// What the run makes of the manifest at `path`: "<require> | <require-dev>"
// names, or "Error: " and the message of the read or the decoding.
std::string read_and_decode(const std::string& path) {
  Result<std::string> text = read_manifest(path.c_str());
  if (!text) return "Error: " + text.error().message;
  Result<ComposerModules> record = decode_manifest(*text);
  if (!record) return "Error: " + record.error().message;
  return names(record->require) + " | " + names(record->require_dev);
}

using ManifestReadFault = test_util::TempDirTest;

TEST_F(ManifestReadFault, ManifestChangedBetweenTheSearchAndTheRead) {
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string_view expected;
  };
  const Case kCases[] = {
      {"unchanged", [] {}, "a/b | c/d"},
      {"truncated after a member",
       [] { ASSERT_EQ(truncate("a/composer.json", 23), 0); },
       "Error: EOF while parsing a value at line 1 column 23"},
      {"truncated to nothing",
       [] { ASSERT_EQ(truncate("a/composer.json", 0), 0); },
       "Error: EOF while parsing a value at line 1 column 0"},
      {"removed", [] { ASSERT_EQ(unlink("a/composer.json"), 0); },
       "Error: No such file or directory (os error 2)"},
      // What the search would say had the change come before it.
      {"replaced by a directory",
       [] {
         ASSERT_EQ(unlink("a/composer.json"), 0);
         ASSERT_EQ(mkdir("a/composer.json", 0755), 0);
       },
       "Error: Could not find composer file"},
      {"replaced by a FIFO without a writer",
       [] {
         ASSERT_EQ(unlink("a/composer.json"), 0);
         ASSERT_EQ(mkfifo("a/composer.json", 0644), 0);
       },
       "Error: Could not find composer file"},
      {"its directory replaced by a file",
       [] {
         remove_tree("a");
         write_file("a", kManifest);
       },
       "Error: Not a directory (os error 20)"},
      {"replaced by another manifest",
       [] {
         write_file("a/next.json",
                    R"({"require":{"x/y":"1"},"require-dev":[]})");
         ASSERT_EQ(rename("a/next.json", "a/composer.json"), 0);
       },
       "x/y | "},
      {"its directory replaced by a link",
       [] {
         make_dirs("b");
         write_file("b/composer.json",
                    R"({"require":[],"require-dev":{"z":0}})");
         remove_tree("a");
         ASSERT_EQ(symlink("b", "a"), 0);
       },
       " | z"},
      {"rewritten with bytes that are not UTF-8",
       [] { write_file("a/composer.json", "{\"require\":\"\xff\"}"); },
       "Error: stream did not contain valid UTF-8"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    remove_tree("a");
    remove_tree("b");
    make_dirs("a");
    write_file("a/composer.json", kManifest);
    Result<std::string> path = get_composer_location();
    ASSERT_TRUE(path) << path.error().message;
    ASSERT_EQ(*path, "a/composer.json");
    ASSERT_NO_FATAL_FAILURE(c.change());
    // A read that waits on the FIFO ends the test binary with SIGALRM
    // instead of hanging it.
    alarm(10);
    EXPECT_EQ(read_and_decode(*path), c.expected);
    alarm(0);
  }
}

// A manifest of about a megabyte: the two sections and one big member that
// is skipped, so that a read takes long enough to meet a change.
std::string big_manifest() {
  std::string text = R"({"require":{"a/b":"1"},"require-dev":{"c/d":"2"},)";
  text += R"("extra":[)";
  for (int i = 0; i < 40000; ++i) {
    if (i > 0) text += ',';
    text += R"({"k":"value )" + std::to_string(i) + "\"}";
  }
  text += "]}\n";
  return text;
}

// Runs `change` over and over on a thread of its own while `body` runs.
void while_changing(const std::function<void()>& change,
                    const std::function<void()>& body) {
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    while (!stop.load()) change();
  });
  body();
  stop.store(true);
  changer.join();
}

TEST_F(ManifestReadFault, TruncatedAndRewrittenWhileBeingRead) {
  const std::string full = big_manifest();
  write_file("composer.json", full);
  int rewrites = 0;
  auto change = [&] {
    // Rewrite in place, a piece at a time, then cut it short again.
    int fd = open("composer.json", O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return;
    for (std::size_t done = 0; done < full.size();) {
      ssize_t n = write(fd, full.data() + done,
                        std::min<std::size_t>(full.size() - done, 100000));
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fd);
    ++rewrites;
    // Complete for a moment, then cut short for a moment.
    usleep(500);
    truncate("composer.json",
             static_cast<off_t>(full.size() / (rewrites % 7 + 2)));
    usleep(100);
  };
  int complete = 0;
  while_changing(change, [&] {
    for (int round = 0; round < 200; ++round) {
      Result<std::string> text = read_manifest("composer.json");
      ASSERT_TRUE(text) << text.error().message;
      // Every byte read is the manifest's own byte at that offset, or a zero:
      // a read that overlaps a truncation may see the kernel clear the tail
      // of the page that was cut. Never a byte from anywhere else.
      ASSERT_LE(text->size(), full.size());
      for (std::size_t i = 0; i < text->size(); ++i) {
        ASSERT_TRUE((*text)[i] == full[i] || (*text)[i] == '\0')
            << "byte " << i << " of " << text->size() << " was never written";
      }
      // Only the whole manifest decodes (its final line feed may be missing).
      const bool whole =
          full.starts_with(*text) && text->size() >= full.size() - 1;
      Result<ComposerModules> record = decode_manifest(*text);
      ASSERT_EQ(record.has_value(), whole)
          << text->size() << " bytes of " << full.size();
      complete += record.has_value();
    }
  });
  RecordProperty("complete_reads", complete);
}

TEST_F(ManifestReadFault, ReplacedOrRemovedWhileBeingRead) {
  const std::string first = big_manifest();
  std::string second = first;
  second.replace(second.find("a/b"), 3, "x/y");
  int turn = 0;
  auto change = [&] {
    // Each new file takes the name whole, or the name is gone for a moment.
    const std::string& next = ++turn % 2 == 0 ? first : second;
    write_file("next.json", next);
    rename("next.json", "composer.json");
    if (turn % 5 == 0) unlink("composer.json");
  };
  while_changing(change, [&] {
    for (int round = 0; round < 200; ++round) {
      Result<std::string> text = read_manifest("composer.json");
      if (!text) {
        ASSERT_EQ(text.error().message,
                  "No such file or directory (os error 2)");
        continue;
      }
      ASSERT_TRUE(*text == first || *text == second)
          << text->size() << " bytes that are neither manifest";
      Result<ComposerModules> record = decode_manifest(*text);
      ASSERT_TRUE(record) << record.error().message;
    }
  });
}

}  // namespace
}  // namespace tabrake
