/*
 * Low-level helpers for the tests: pipes with flags, dropping to uid and gid 65534, a temporary
 * directory removed with its contents, a fixture that runs each test inside one, whole-file reads
 * and writes, and recursive directory creation and removal. When the test runs as root,
 * run_unprivileged runs a body in a forked child that drops privileges and hands its result back
 * through a pipe. Failures are recorded with ADD_FAILURE or ASSERT, so callers get empty or
 * partial results instead of exceptions.
 */
#include "tests/test_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tabrake::test_util {

// The flags are set with fcntl after pipe(). On any failure both ends are closed and errno is kept
// across the closes. Returns 0 or -1.
int pipe_with_flags(int fds[2], int flags) {
  if (pipe(fds) != 0) return -1;
  for (int i = 0; i < 2; ++i) {
    if (((flags & O_CLOEXEC) != 0 && fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0) ||
        ((flags & O_NONBLOCK) != 0 &&
         fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK) != 0)) {
      int error = errno;
      close(fds[0]);
      close(fds[1]);
      errno = error;
      return -1;
    }
  }
  return 0;
}

int become_nobody() {
  // Groups and gid are dropped before the uid, since once setuid succeeds the process may no
  // longer change them.
  if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
    return -1;
  }
  return 0;
}

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  // TMPDIR is used when set and non-empty, else /tmp. mkdtemp fills in the X's in place, so it
  // needs a writable, NUL-terminated buffer.
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/tabrake-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  }
  path_ = buffer.data();
}

TempDir::~TempDir() { remove_tree(path_); }

void TempDirTest::SetUp() {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  old_cwd_ = cwd;
  dir_ = new TempDir;
  // The fixture owns dir_ through new and delete. TearDown leaves the directory before deleting
  // it, so the tree being removed is never the working directory.
  ASSERT_EQ(chdir(dir_->path().c_str()), 0) << std::strerror(errno);
}

void TempDirTest::TearDown() {
  EXPECT_EQ(chdir(old_cwd_.c_str()), 0) << std::strerror(errno);
  delete dir_;
  dir_ = nullptr;
}

void write_file(const std::string& path, std::string_view content) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
  while (!content.empty()) {
    ssize_t n = write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    // ASSERT in a void function returns from write_file only. The calling test goes on with a
    // short or missing file.
    ASSERT_GT(n, 0) << path << ": " << std::strerror(errno);
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  close(fd);
}

std::string read_file(const std::string& path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << path << ": " << std::strerror(errno);
    return text;
  }
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A read error ends the loop as EOF does, returning what was read so far.
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

void make_dirs(const std::string& path) {
  // The search starts at 1, so a leading slash gives no empty prefix. "/a/b/c" creates "/a",
  // "/a/b" and then "/a/b/c", with npos taking the whole path. Directories that already exist are
  // accepted.
  for (std::size_t slash = path.find('/', 1);;
       slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
      ADD_FAILURE() << prefix << ": " << std::strerror(errno);
      return;
    }
    if (slash == std::string::npos) return;
  }
}

void remove_tree(const std::string& path) {
  struct stat st;
  // lstat means a symlink is unlinked rather than followed. A path that does not exist is a no-op.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // chmod first, so a directory left unreadable or unwritable can still be listed and emptied.
    // Errors are ignored.
    chmod(path.c_str(), 0700);
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        remove_tree(path + "/" + name);
      }
      closedir(dir);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

bool running_as_root() { return geteuid() == 0; }

std::string run_unprivileged(const std::function<std::string()>& body) {
  if (!running_as_root()) return body();
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return {};
  }
  if (child == 0) {
    close(fds[0]);
    if (become_nobody() != 0) _exit(2);
    std::string text = body();
    std::string_view rest = text;
    while (!rest.empty()) {
      ssize_t n = write(fds[1], rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) _exit(3);
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // _exit: the child must not run the test framework's exit handlers.
    _exit(0);
  }
  // The parent closes its write end, so read sees EOF once the child exits. Reading before waitpid
  // keeps a large result from filling the pipe and blocking the child.
  close(fds[1]);
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Exit 2 means privileges could not be dropped, 3 a failed write, and a signal shows as not
  // exited. The text read so far is returned anyway.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "unprivileged child failed, wait status " << status;
  }
  return text;
}

}  // namespace tabrake::test_util
