// The manifest search under hostile directories: very many entries, and
// entries that vanish or change type while the workers test them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>  // rename
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "plain/composer_location.h"
#include "tests/test_util.h"

namespace tabrake {
namespace {

using test_util::make_dirs;
using test_util::remove_tree;
using test_util::write_file;

constexpr std::string_view kNotFound = "Error: Could not find composer file";

// The search's outcome as one text: the path, or "Error: " and the message.
std::string search() {
  Result<std::string> path = get_composer_location();
  return path ? *path : "Error: " + path.error().message;
}

// Creates an empty regular file; false on failure.
bool touch(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  close(fd);
  return true;
}

using LocationFault = test_util::TempDirTest;

TEST_F(LocationFault, HundredThousandEntriesHoldOneMatchOrNone) {
  // Mostly files, every hundredth a directory: neither holds a manifest.
  constexpr int kEntries = 100000;
  for (int i = 0; i < kEntries; ++i) {
    std::string name = "entry" + std::to_string(i);
    if (i % 100 == 0) {
      ASSERT_EQ(mkdir(name.c_str(), 0755), 0) << std::strerror(errno);
    } else {
      ASSERT_TRUE(touch(name)) << name << ": " << std::strerror(errno);
    }
  }
  // A hidden match never counts, however many entries hide it.
  make_dirs(".hidden");
  write_file(".hidden/composer.json", "{}");
  EXPECT_EQ(search(), kNotFound);

  write_file("entry73400/composer.json", "{}");
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(search(), "entry73400/composer.json");
  }
  ASSERT_EQ(unlink("entry73400/composer.json"), 0);
  EXPECT_EQ(search(), kNotFound);
}

// Keeps changing the entries churn0 to churn7 and .hidden0 to .hidden7
// until told to stop: each appears as a directory holding a manifest, moves
// to another name and back, has its manifest turned into a directory,
// becomes a regular file, a link to the hidden directory ".stable" that
// holds a manifest, a dangling link, and vanishes.
class Churn {
 public:
  static constexpr int kNames = 8;

  Churn() : thread_([this] { run(); }) {}
  ~Churn() {
    stop_.store(true);
    thread_.join();
  }
  Churn(const Churn&) = delete;
  Churn& operator=(const Churn&) = delete;

  // Every candidate path that a churned entry that is not hidden can give.
  static std::set<std::string> candidate_paths() {
    std::set<std::string> paths;
    for (int i = 0; i < kNames; ++i) {
      paths.insert("churn" + std::to_string(i) + "/composer.json");
      paths.insert("churn" + std::to_string(i) + "x/composer.json");
    }
    return paths;
  }

 private:
  void run() {
    // Errors are of no interest: the thread only has to keep things moving.
    while (!stop_.load()) {
      for (int i = 0; i < kNames && !stop_.load(); ++i) {
        for (const char* prefix : {"churn", ".hidden"}) {
          std::string name = prefix + std::to_string(i);
          std::string moved = name + "x";
          std::string manifest = name + "/composer.json";
          // Each state lasts a moment, so that searches meet all of them.
          auto hold = [] { usleep(20); };
          mkdir(name.c_str(), 0755);
          close(open(manifest.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
          hold();
          rename(name.c_str(), moved.c_str());
          hold();
          rename(moved.c_str(), name.c_str());
          unlink(manifest.c_str());
          mkdir(manifest.c_str(), 0755);
          hold();
          rmdir(manifest.c_str());
          rmdir(name.c_str());
          close(open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
          hold();
          unlink(name.c_str());
          symlink(".stable", name.c_str());
          hold();
          unlink(name.c_str());
          symlink("missing", name.c_str());
          hold();
          unlink(name.c_str());
        }
      }
    }
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(LocationFault, EntriesChangingDuringTheSearchGiveSoundResults) {
  make_dirs(".stable");
  write_file(".stable/composer.json", "{}");
  make_dirs("keep");
  write_file("keep/composer.json", "{}");
  // Fillers make each search long enough for the churn to happen during it.
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(touch("filler" + std::to_string(i))) << std::strerror(errno);
  }
  const std::set<std::string> churned = Churn::candidate_paths();
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "with a lasting match" : "with passing matches only");
    if (!keep) remove_tree("keep");
    Churn churn;
    int churned_found = 0;
    for (int round = 0; round < 300; ++round) {
      std::string result = search();
      if (churned.count(result) == 1) {
        ++churned_found;
        continue;
      }
      // An entry that nobody touches is listed whatever happens around it,
      // so the lasting match can never be missed.
      ASSERT_EQ(result, keep ? "keep/composer.json" : kNotFound);
    }
    RecordProperty(keep ? "churned_with_keep" : "churned_alone", churned_found);
  }
}

}  // namespace
}  // namespace tabrake
