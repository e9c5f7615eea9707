/*
 * Tests run_program through /bin/sh scripts: the folder, environment and exit status a run
 * reports, that standard input reads nothing and standard error is dropped, and each way a run is
 * stopped (a timeout, output closed while the program keeps running, too much output, a missing
 * program).
 */
#include "base/run_program.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_util.h"

namespace tabrake {
namespace {

// Gives the script an environment of two entries only; GIVEN lets a script show that the
// environment it was given is the one it sees.
ProgramRun shell(std::string script, std::string directory = "/") {
  return {.argv = {"/bin/sh", "-c", std::move(script)},
          .environment = {"PATH=/usr/bin:/bin", "GIVEN=yes"},
          .directory = std::move(directory),
          .timeout_ms = 2000};
}

TEST(RunProgram, OutputStatusFolderAndEnvironment) {
  test_util::TempDir dir;
  // `read x` gets end of file from /dev/null, so "read" is never printed, and "err" goes to
  // /dev/null: only the folder from pwd and "yes" reach the output.
  const Result<ProgramOutput> output = run_program(
      shell("pwd; echo $GIVEN; read x && echo read; echo err >&2; exit 3",
            dir.path()));
  ASSERT_TRUE(output.has_value()) << output.error().message;
  EXPECT_EQ(output->out, dir.path() + "\nyes\n");
  EXPECT_EQ(output->status, 3);
}

TEST(RunProgram, StopsWhatTakesTooLongOrSaysTooMuch) {
  ProgramRun slow = shell("sleep 30 & sleep 30; echo late");
  slow.timeout_ms = 200;
  const Result<ProgramOutput> late = run_program(slow);
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().message, "timed out");
  // Output closed early, the program still running.
  ProgramRun silent = shell("exec >&-; sleep 30");
  silent.timeout_ms = 200;
  EXPECT_FALSE(run_program(silent).has_value());
  ProgramRun loud = shell("while :; do echo yyyyyyyyyyyyyyyy; done");
  loud.most_output = 1000;
  const Result<ProgramOutput> much = run_program(loud);
  ASSERT_FALSE(much.has_value());
  EXPECT_EQ(much.error().message, "too much output");
  const Result<ProgramOutput> missing =
      run_program({.argv = {"/nonexistent/program"}, .directory = "/"});
  // posix_spawn says so; a forked child ends with 127.
  EXPECT_TRUE(!missing.has_value() || missing->status == 127);
}

}  // namespace
}  // namespace tabrake
