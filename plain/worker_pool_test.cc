#include "plain/worker_pool.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace tabrake {
namespace {

constexpr std::size_t kTestThreads = 4;

// A pool of its own, so that the early stop is seen with several other
// workers however few processors the test may use. Never destroyed, as any
// pool.
WorkerPool& test_pool() {
  static WorkerPool* pool = new WorkerPool(kTestThreads);
  return *pool;
}

// The items 0 .. size-1 in order, checking that it is read by one worker at
// a time and never after its end.
struct CountingSource {
  int size;
  int next_item = 0;
  bool ended = false;
  std::atomic<int> readers{0};
  std::atomic<bool> misused{false};

  std::optional<int> operator()() {
    if (readers.fetch_add(1) != 0 || ended) misused = true;
    std::optional<int> item;
    if (next_item < size) {
      item = next_item++;
    } else {
      ended = true;
    }
    readers.fetch_sub(1);
    return item;
  }
};

TEST(WorkerPool, FindsAPassingItemOrNothing) {
  struct Case {
    const char* name;
    int size;
    std::set<int> passing;
  };
  const Case kCases[] = {
      {"empty source", 0, {}},
      {"one item, passing", 1, {0}},
      {"one item, failing", 1, {}},
      {"none of many passes", 1000, {}},
      {"last of many", 1000, {999}},
      {"in the middle", 1000, {637}},
      {"several pass", 1000, {3, 500, 998}},
  };
  const std::thread::id caller = std::this_thread::get_id();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Repeated: each search has its own state, and the pool serves many.
    for (int round = 0; round < 20; ++round) {
      CountingSource source{c.size};
      std::vector<std::atomic<int>> tests(static_cast<std::size_t>(c.size));
      std::atomic<bool> tested_on_caller{false};
      auto test = [&](const int& item) {
        if (std::this_thread::get_id() == caller) tested_on_caller = true;
        tests[static_cast<std::size_t>(item)].fetch_add(1);
        return c.passing.count(item) > 0;
      };
      std::optional<int> found = test_pool().find_any(source, test);
      EXPECT_FALSE(source.misused);
      EXPECT_FALSE(tested_on_caller);
      if (c.passing.empty()) {
        ASSERT_FALSE(found.has_value());
        // Without a pass, every item is tested exactly once.
        for (const std::atomic<int>& count : tests) ASSERT_EQ(count.load(), 1);
      } else {
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(c.passing.count(*found), 1u) << *found;
        for (const std::atomic<int>& count : tests) ASSERT_LE(count.load(), 1);
      }
    }
  }
}

TEST(WorkerPool, StopsWithinOneTestPerOtherWorkerAfterAPass) {
  constexpr int kSize = 100000;
  constexpr int kPassing = 200;
  for (int round = 0; round < 5; ++round) {
    CountingSource source{kSize};
    std::atomic<bool> passed{false};
    std::atomic<int> started_after_pass{0};
    auto test = [&](const int& item) {
      if (passed.load()) {
        started_after_pass.fetch_add(1);
        // Slow enough that the passing worker has long raised its flag
        // before this worker could begin yet another test.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return false;
      }
      if (item == kPassing) {
        passed = true;
        return true;
      }
      return false;
    };
    std::optional<int> found = test_pool().find_any(source, test);
    ASSERT_EQ(found, kPassing);
    EXPECT_LE(started_after_pass.load(), static_cast<int>(kTestThreads) - 1);
  }
}

TEST(WorkerPool, AvailableProcessorsFollowTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(available_processor_count(),
            static_cast<std::size_t>(CPU_COUNT(&saved)));
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(available_processor_count(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

TEST(WorkerPool, ForkedChildSearchesOnItsOwnPool) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer does not allow new threads in a child "
                  "forked from a threaded process";
#else
  // The parent's pool exists and its threads are waiting; the child has
  // none of them and must not wait for them.
  CountingSource parent_source{10};
  auto pass_seven = [](const int& item) { return item == 7; };
  ASSERT_EQ(WorkerPool::process_pool().find_any(parent_source, pass_seven), 7);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CountingSource child_source{10};
    std::optional<int> found =
        WorkerPool::process_pool().find_any(child_source, pass_seven);
    _exit(found == 7 ? 0 : 1);
  }
  int status = 0;
  // A child stuck waiting for its parent's workers is killed after a while.
  for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
    if (waited == 100) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(WIFEXITED(status)) << "child hung or died, status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace
}  // namespace tabrake
