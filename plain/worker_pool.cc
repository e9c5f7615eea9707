#include "plain/worker_pool.h"

#include <pthread.h>

#include "base/port.h"

namespace tabrake {

namespace {

std::mutex process_pool_mutex;
WorkerPool* process_pool_instance = nullptr;  // Guarded by process_pool_mutex.

void lock_process_pool() { process_pool_mutex.lock(); }
void unlock_process_pool() { process_pool_mutex.unlock(); }
void forget_process_pool() {
  process_pool_instance = nullptr;  // Its threads are not in the child.
  process_pool_mutex.unlock();
}

constexpr std::size_t kStackSize = std::size_t{256} * 1024;

}  // namespace

std::size_t available_processor_count() { return port::processor_count(); }

WorkerPool& WorkerPool::process_pool() {
  // Tests search in children forked after a search: a child makes its own.
  static const bool fork_handlers_registered =
      pthread_atfork(lock_process_pool, unlock_process_pool,
                     forget_process_pool) == 0;
  static_cast<void>(fork_handlers_registered);
  std::lock_guard<std::mutex> lock(process_pool_mutex);
  if (process_pool_instance == nullptr) {
    process_pool_instance = new WorkerPool(available_processor_count());
  }
  return *process_pool_instance;
}

WorkerPool::WorkerPool(std::size_t thread_count) : threads_(thread_count) {}

void WorkerPool::start_threads() {
  started_ = true;
  // The workers allocate little: a batch each, and the names they draw. They
  // share the process's heap rather than each making one of its own, whose
  // reservation and first pages would cost more than the search.
  port::share_one_heap();
  pthread_attr_t attributes;
  std::size_t started = 0;
  if (pthread_attr_init(&attributes) == 0) {
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // A search needs little stack. Far below a huge page, so that where
    // transparent huge pages are always on, a worker's first touch of its
    // stack does not clear 2 MiB.
    pthread_attr_setstacksize(&attributes, kStackSize);
    for (; started < threads_; ++started) {
      pthread_t thread;
      if (pthread_create(&thread, &attributes, worker_main, this) != 0) break;
    }
    pthread_attr_destroy(&attributes);
  }
  // The job counted on every thread; those left out never take part.
  running_.fetch_sub(static_cast<std::uint32_t>(threads_ - started),
                     std::memory_order_relaxed);
  threads_ = started;
}

void* WorkerPool::worker_main(void* pool_pointer) {
  WorkerPool& pool = *static_cast<WorkerPool*>(pool_pointer);
  // A worker starts during the first job: generation 1 is already there.
  std::uint32_t seen = 0;
  for (;;) {
    std::uint32_t generation;
    while ((generation = pool.generation_.load(std::memory_order_acquire)) ==
           seen) {
      pool.generation_.wait(seen, std::memory_order_acquire);
    }
    seen = generation;
    (*pool.job_)();
    if (pool.running_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      pool.running_.notify_one();
    }
  }
  return nullptr;
}

void WorkerPool::run_on_all(const std::function<void()>& job) {
  std::lock_guard<std::mutex> turn(run_mutex_);
  // Every worker has finished the previous job, so none reads job_ now and
  // none can miss the new generation.
  job_ = &job;
  running_.store(static_cast<std::uint32_t>(threads_),
                 std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  if (started_) {
    generation_.notify_all();
  } else {
    start_threads();
  }
  if (threads_ == 0) {
    job();
  } else {
    std::uint32_t left;
    while ((left = running_.load(std::memory_order_acquire)) != 0) {
      running_.wait(left, std::memory_order_acquire);
    }
  }
  job_ = nullptr;
}

}  // namespace tabrake
