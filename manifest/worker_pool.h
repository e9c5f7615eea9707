// The process-wide worker threads and the one job they run: a concurrent
// search for any item of a sequential source that passes a test.
#ifndef TABRAKE_MANIFEST_WORKER_POOL_H_
#define TABRAKE_MANIFEST_WORKER_POOL_H_

#include <atomic>
#include <condition_variable>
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

// A fixed set of detached worker threads. A pool is never destroyed: its
// threads wait for work until the process exits.
class WorkerPool {
 public:
  // How many items a worker takes from the source at a time. A directory
  // listing stalls for a whole buffer refill now and then; a batch this
  // large keeps the other workers testing through that stall instead of
  // waiting for the lock (bench/search.sh: 0.57x the sequential loop on
  // 100,000 entries, against 0.80x with batches of 16).
  static constexpr std::size_t kBatchSize = 256;

  // Returns the process's pool, made on the first call with one thread per
  // available processor. A forked child makes its own on its first call,
  // since it inherits none of its parent's threads.
  static WorkerPool& process_pool();

  // Starts `thread_count` detached threads. Threads that cannot be started
  // are left out; with none at all, searches run on the calling thread.
  explicit WorkerPool(std::size_t thread_count);
  ~WorkerPool() = delete;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The number of threads that were started.
  std::size_t thread_count() const { return threads_; }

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

  std::size_t threads_ = 0;

  std::mutex run_mutex_;  // Held by the one run_on_all() under way.
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable work_done_;
  const std::function<void()>* job_ = nullptr;  // Guarded by mutex_.
  std::uint64_t generation_ = 0;                // Guarded by mutex_.
  std::size_t running_ = 0;                     // Guarded by mutex_.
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
    std::vector<Item> batch;
    batch.reserve(kBatchSize);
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
  // run_on_all() returned after every worker left, under mutex_: the match
  // is ours to read.
  return std::move(search.match);
}

}  // namespace tabrake

#endif  // TABRAKE_MANIFEST_WORKER_POOL_H_
