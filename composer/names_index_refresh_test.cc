/*
 * Tests the refresh side of the names index: how TABRAKE_INDEX_MAX_AGE is read, how Composer is
 * found on PATH, which environment Composer gets, and refresh_names_index run against a shell
 * script in Composer's place. The RefreshTest fixture puts a cache folder under a temporary
 * directory and points an IndexRefresh at it. stand_in writes the script that each test runs. The
 * script writes its notes under $NOTE, which the refresh's environment sets to the temporary
 * directory.
 */
#include "composer/names_index_refresh.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "composer/names_index.h"
#include "tests/test_util.h"

namespace tabrake {
namespace {

using test_util::make_dirs;
using test_util::read_file;
using test_util::TempDir;
using test_util::write_file;

TEST(IndexMaxAge, ReadsSecondsDaysAndOff) {
  struct Case {
    std::optional<std::string> value;
    std::optional<std::int64_t> age;
  };
  // "7d" drops its d, parses 7 and multiplies by 86400, giving 604800; "", "-5", "1h" and "d" fall
  // back to the default day, as does "99999999999999", which is above 2^32.
  const Case kCases[] = {
      {std::nullopt, 86400}, {"3600", 3600},      {"7d", 604800},
      {"1d", 86400},         {"0", std::nullopt}, {"0d", std::nullopt},
      {"off", std::nullopt}, {"", 86400},         {"-5", 86400},
      {"1h", 86400},         {"d", 86400},        {"99999999999999", 86400},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    ComposerEnvironment environment;
    if (c.value) {
      environment.variables.push_back("TABRAKE_INDEX_MAX_AGE=" + *c.value);
    }
    EXPECT_EQ(index_max_age(environment), c.age);
  }
}

TEST(ComposerOnPath, SkipsRelativeFolders) {
  const TempDir dir;
  for (const char* folder : {"/rel", "/abs", "/plain"}) {
    make_dirs(dir.path() + folder);
  }
  write_file(dir.path() + "/rel/composer", "#!/bin/sh\n");
  write_file(dir.path() + "/abs/composer", "#!/bin/sh\n");
  write_file(dir.path() + "/plain/composer", "not executable\n");
  ::chmod((dir.path() + "/rel/composer").c_str(), 0755);
  ::chmod((dir.path() + "/abs/composer").c_str(), 0755);
  const std::string old_cwd = std::filesystem::current_path();
  // The current folder becomes the temporary one, so that the relative entries "rel", "" and "."
  // would name rel/composer if they were searched.
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  const ComposerEnvironment environment{
      .variables = {"PATH=rel::.:" + dir.path() + "/plain:" + dir.path() +
                    "/abs"}};
  const std::optional<std::string> found = composer_on_path(environment);
  ASSERT_EQ(::chdir(old_cwd.c_str()), 0);
  // plain/composer lacks the execute bit, which leaves abs/composer.
  EXPECT_EQ(found, dir.path() + "/abs/composer");
  EXPECT_FALSE(composer_on_path({.variables = {"PATH=rel:."}}));
  EXPECT_FALSE(composer_on_path({}));
}

TEST(RefreshEnvironment, DropsComposerAndKeepsTheLastValue) {
  const ComposerEnvironment environment{
      .variables = {"HOME=/h", "COMPOSER=evil.json", "A=1", "A=2",
                    "COMPOSER_HOME=/c", "NOEQUALS", "COMPOSER_NO_INTERACTION=0",
                    "COMP_LINE=composer require ", "TABRAKE_SHELL=bash",
                    "COMPOSER=x"}};
  // A=1 is erased when A=2 comes, and NOEQUALS, which has no '=', is skipped. Both COMPOSER
  // entries are dropped, and COMPOSER_NO_INTERACTION=0 gives way to the 1 that is appended last.
  EXPECT_EQ(refresh_environment(environment),
            (std::vector<std::string>{"HOME=/h", "A=2", "COMPOSER_HOME=/c",
                                      "COMPOSER_NO_INTERACTION=1"}));
}

// A refresh against a stand-in for Composer that notes how it ran.
class RefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_.path() + "/cache/tabrake";
    make_dirs(folder_);
    refresh_ = {.folder = folder_,
                .names_path = folder_ + "/k.names",
                .lock_path = folder_ + "/k.lock",
                .composer = dir_.path() + "/composer",
                .manifest = "{\"repositories\":[]}\n",
                .environment = {"PATH=/usr/bin:/bin", "NOTE=" + dir_.path()},
                .timeout_seconds = 30};
  }

  void stand_in(std::string_view body) {
    write_file(refresh_.composer, "#!/bin/sh\n" + std::string(body));
    ::chmod(refresh_.composer.c_str(), 0755);
  }

  TempDir dir_;
  std::string folder_;
  IndexRefresh refresh_;
};

TEST_F(RefreshTest, RunsComposerInAnEmptyFolderAndWritesTheIndex) {
  // The script notes its folder, arguments, the folder's contents and the manifest, then prints
  // names in two layouts. Only a line holding the "name" member alone counts, so the one-line
  // {"name": "symfony/mailer"} is skipped. The later line gives symfony/mailer once, and
  // Acme/Widget comes out in lower case; stderr never reaches the index.
  stand_in(
      "{ pwd; printf '%s\\n' \"$@\"; ls -A; cat composer.json; } "
      "> \"$NOTE/ran\"\n"
      "printf '{\\n \"available\": [\\n  {\\n   \"name\": \"Acme/Widget\"\\n  "
      "},\\n"
      "  {\"name\": \"symfony/mailer\"}, {\\n   \"name\": "
      "\"symfony/mailer\"\\n  }\\n ]\\n}\\n'\n"
      "echo noise >&2\n");
  ASSERT_TRUE(refresh_names_index(refresh_));
  const std::string ran = read_file(dir_.path() + "/ran");
  const std::string folder = ran.substr(0, ran.find('\n'));
  EXPECT_TRUE(folder.starts_with(folder_ + "/refresh.")) << ran;
  // ls -A lists composer.json alone: the folder held nothing else when Composer ran.
  EXPECT_EQ(ran.substr(folder.size() + 1),
            "show\n--available\n--name-only\n--format=json\n--no-plugins\n"
            "--no-scripts\n"
            "--no-interaction\n--no-ansi\n--working-dir\n" +
                folder + "\ncomposer.json\n{\"repositories\":[]}\n");
  EXPECT_FALSE(std::filesystem::exists(folder)) << "the folder is removed";
  EXPECT_EQ(read_file(refresh_.names_path),
            std::string(kIndexHeader) + "acme/widget\nsymfony/mailer\n");
}

TEST_F(RefreshTest, FailureKeepsTheOldIndex) {
  ASSERT_TRUE(write_names_index(refresh_.names_path, {"old/name"}));
  const std::string old = read_file(refresh_.names_path);
  struct Case {
    std::string_view what, body;
  };
  const Case kCases[] = {
      {"exit status", "echo '\"name\": \"a/b\"'; exit 1\n"},
      {"timeout", "echo '\"name\": \"a/b\"'; exec sleep 30\n"},
      {"a child that keeps the output open",
       "echo '\"name\": \"a/b\"'; sleep 30 &\n"},
  };
  // Each case prints a name first, so a changed index would show it. The one-second timeout cuts
  // the sleeping scripts short, and the last case, which leaves a child holding the output open,
  // is expected to fail as well.
  refresh_.timeout_seconds = 1;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    stand_in(c.body);
    EXPECT_FALSE(refresh_names_index(refresh_));
    EXPECT_EQ(read_file(refresh_.names_path), old);
  }
  // A Composer path that does not exist fails too, and the old index stays.
  refresh_.composer = dir_.path() + "/missing";
  EXPECT_FALSE(refresh_names_index(refresh_));
  EXPECT_EQ(read_file(refresh_.names_path), old);
}

TEST_F(RefreshTest, OneRefreshAtATime) {
  stand_in("echo '\"name\": \"a/b\"'\n");
  // A process holding the lock, as a running refresh does; fcntl locks
  // belong to processes, so it has to be another one.
  int ready[2];
  // The pipe tells the parent that the child holds the lock before the refresh tries for it.
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open(refresh_.lock_path.c_str(), O_RDWR | O_CREAT, 0600);
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ::fcntl(fd, F_SETLK, &whole);
    (void)::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  // With the lock held elsewhere, the refresh fails and writes no index.
  EXPECT_FALSE(refresh_names_index(refresh_));
  EXPECT_FALSE(std::filesystem::exists(refresh_.names_path));
  // The holder dies: its lock goes with it.
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // Once the holder is killed and reaped, its lock is gone and the same refresh succeeds.
  EXPECT_TRUE(refresh_names_index(refresh_));
  EXPECT_EQ(read_file(refresh_.names_path),
            std::string(kIndexHeader) + "a/b\n");
}

}  // namespace
}  // namespace tabrake
