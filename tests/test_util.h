// Helpers shared by the tests: temporary directories and small files.
#ifndef TABRAKE_TESTS_TEST_UTIL_H_
#define TABRAKE_TESTS_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

namespace tabrake::test_util {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it
// when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs each test in a fresh temporary directory as the working directory,
// and goes back to the old one afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TempDir* dir_ = nullptr;
  std::string old_cwd_;
};

// pipe2 where every system has it: a pipe whose two ends get `flags`
// (O_CLOEXEC, O_NONBLOCK) through fcntl. 0, or -1 with errno set.
int pipe_with_flags(int fds[2], int flags);

// Makes the calling process nobody (uid and gid 65534, no supplementary
// groups), all of its ids at once as root's setuid and setgid do.
// 0, or -1 with errno set.
int become_nobody();

// Writes `content` to `path`, replacing the file. Fails the test on error.
void write_file(const std::string& path, std::string_view content);

// Reads the whole file at `path`. Fails the test on error.
std::string read_file(const std::string& path);

// Creates the directory `path` and any missing parents (mode 0755).
void make_dirs(const std::string& path);

// Removes `path` and everything below it, restoring permissions on the way
// so that directories a test made unreadable can go too.
void remove_tree(const std::string& path);

// True when the process runs as root, so a test that needs "Permission
// denied" must drop to an unprivileged user (uid and gid 65534).
bool running_as_root();

// Runs `body` as an unprivileged user and returns its text. As root, `body`
// runs in a forked child that drops to uid and gid 65534 without
// supplementary groups, and its text comes back through a pipe; otherwise it
// runs in this process. Fails the test when the child cannot drop its
// privileges or does not finish normally.
std::string run_unprivileged(const std::function<std::string()>& body);

}  // namespace tabrake::test_util

#endif  // TABRAKE_TESTS_TEST_UTIL_H_
