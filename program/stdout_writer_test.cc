/*
 * Checks write_line_or_exit on pipes and /dev/full: each line arrives whole at once, and a refused
 * write ends the process with status 101 and the report on standard error.
 */
#include "program/stdout_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "tests/test_util.h"

namespace tabrake {
namespace {

// Reads what the pipe holds right now, without waiting for more.
std::string drain(int fd) {
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
  return text;
}

TEST(WriteLineOrExit, DeliversEachLineAtOnce) {
  int fds[2];
  ASSERT_EQ(test_util::pipe_with_flags(fds, O_NONBLOCK | O_CLOEXEC), 0);
  write_line_or_exit(fds[1], "a/log");
  EXPECT_EQ(drain(fds[0]), "a/log\n");
  write_line_or_exit(fds[1], "");
  write_line_or_exit(fds[1], "two\nlines");
  EXPECT_EQ(drain(fds[0]), "\ntwo\nlines\n");
  close(fds[0]);
  close(fds[1]);
}

TEST(WriteLineOrExitDeathTest, FailedWriteEndsWithStatus101) {
  int fds[2];
  ASSERT_EQ(test_util::pipe_with_flags(fds, O_CLOEXEC), 0);
  // With no reader, the write fails with EPIPE; the child ignores SIGPIPE so that it exits with a
  // status instead of dying by the signal.
  close(fds[0]);
  EXPECT_EXIT(
      {
        signal(SIGPIPE, SIG_IGN);
        write_line_or_exit(fds[1], "a/log");
      },
      testing::ExitedWithCode(101),
      "^failed printing to stdout: Broken pipe \\(os error 32\\)\n$");
  close(fds[1]);

  // /dev/full refuses every write with ENOSPC.
  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  EXPECT_EXIT(write_line_or_exit(full, "a/log"), testing::ExitedWithCode(101),
              "^failed printing to stdout: No space left on device "
              "\\(os error 28\\)\n$");
  close(full);
}

}  // namespace
}  // namespace tabrake
