// The process-wide worker threads and the one job they run: a concurrent
// search for any item of a sequential source that passes a test.
#ifndef TABRAKE_PLAIN_WORKER_POOL_H_
#define TABRAKE_PLAIN_WORKER_POOL_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tabrake {

// Returns the number of processors that the calling thread may run on (its
// affinity mask, not the machine's core count); at least 1.
std::size_t available_processor_count();

// A fixed set of detached worker threads, started by the first search with
// that search already handed to them. A pool is never destroyed: its threads
// wait for work until the process exits.
class WorkerPool {
 public:
  // How many items a worker takes from the source at a time: a directory
  // listing stalls for a whole buffer refill now and then, and a large batch
  // keeps the other workers testing through that stall.
  static constexpr std::size_t kBatchSize = 256;

  // Returns the process's pool of one thread per available processor, made
  // on the first call; its threads start with the first search.
  static WorkerPool& process_pool();

  // A pool of `thread_count` threads, started by the first search. Threads
  // that cannot be started are left out; with none at all, searches run on
  // the calling thread.
  explicit WorkerPool(std::size_t thread_count);
  ~WorkerPool() = delete;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs a search on every worker and returns an item for which `test`
  // returned true, or nothing when `next` ran out and no test passed. `next`
  // returns the source's next item or nothing at its end; it is called by one
  // worker at a time, never again after it returned nothing, and never once
  // an item has passed. `test` runs concurrently on the workers. Each worker
  // checks for a pass before each test, so once one has passed every other
  // worker runs at most one more test; items taken but not tested by then are
  // dropped. Which passing item is returned when several pass is not defined.
  // The calling thread tests nothing; it waits until every worker has left
  // the search. Both callables are borrowed for the call.
  template <typename Next, typename Test>
  std::invoke_result_t<Next&> find_any(Next& next, Test& test);

 private:
  static void* worker_main(void* pool);

  // Runs `job` once on every worker and returns when all have finished.
  // Calls from several threads take turns.
  void run_on_all(const std::function<void()>& job);
  // Starts the threads, which find `job_` waiting for them.
  void start_threads();

  std::size_t threads_ = 0;
  bool started_ = false;  // Guarded by run_mutex_.

  std::mutex run_mutex_;  // Held by the one run_on_all() under way.
  // Set before each new generation is published; read by the workers.
  const std::function<void()>* job_ = nullptr;
  // Counts the jobs handed over; a worker waits for it to move on.
  std::atomic<std::uint32_t> generation_{0};
  // The workers still in the current job; the last one out wakes the caller.
  std::atomic<std::uint32_t> running_{0};
};

template <typename Next, typename Test>
std::invoke_result_t<Next&> WorkerPool::find_any(Next& next, Test& test) {
  using Item = typename std::invoke_result_t<Next&>::value_type;
  // The state of this one search, shared by the workers.
  struct Search {
    std::mutex mutex;
    bool source_ended = false;  // Guarded by mutex.
    std::optional<Item> match;  // Guarded by mutex.
    // Set after `match`; read without the lock between tests.
    std::atomic<bool> found{false};
  } search;

  run_on_all([&] {
    // Grows to its size at the first draws: a small directory is a batch of
    // a few names.
    std::vector<Item> batch;
    for (;;) {
      batch.clear();
      {
        std::lock_guard<std::mutex> lock(search.mutex);
        // Items are drawn under the lock and tested outside it, a batch at
        // a time, so the source is read by one worker while others test.
        while (!search.source_ended && batch.size() < kBatchSize &&
               !search.found.load(std::memory_order_relaxed)) {
          std::optional<Item> item = next();
          if (!item) {
            search.source_ended = true;
            break;
          }
          batch.push_back(std::move(*item));
        }
      }
      if (batch.empty()) return;
      for (Item& item : batch) {
        // The rest of the batch is dropped untested once any worker passed.
        if (search.found.load(std::memory_order_acquire)) return;
        if (test(std::as_const(item))) {
          std::lock_guard<std::mutex> lock(search.mutex);
          if (!search.match) search.match = std::move(item);
          search.found.store(true, std::memory_order_release);
          return;
        }
      }
    }
  });
  // run_on_all() returned after every worker left: the match is ours to
  // read.
  return std::move(search.match);
}

}  // namespace tabrake

#endif  // TABRAKE_PLAIN_WORKER_POOL_H_
