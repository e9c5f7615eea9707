#include "manifest/worker_pool.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>

namespace tabrake {

namespace {

// The process's pool. A forked child has only the thread that forked, so it
// must not wait on its parent's workers: the fork handlers below make it
// forget the inherited pool and build its own on first use.
std::mutex process_pool_mutex;
WorkerPool* process_pool_instance = nullptr;  // Guarded by process_pool_mutex.

void lock_process_pool() { process_pool_mutex.lock(); }
void unlock_process_pool() { process_pool_mutex.unlock(); }
void forget_process_pool() {
  // The inherited pool's threads do not exist here; it is left allocated,
  // since nothing may touch its state.
  process_pool_instance = nullptr;
  process_pool_mutex.unlock();
}

}  // namespace

std::size_t available_processor_count() {
  // The mask may be larger than a cpu_set_t on machines with many
  // processors: grow it until the kernel accepts its size.
  for (int processors = CPU_SETSIZE; processors <= (1 << 20); processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (set == nullptr) break;
    std::size_t size = CPU_ALLOC_SIZE(processors);
    if (sched_getaffinity(0, size, set) == 0) {
      int count = CPU_COUNT_S(size, set);
      CPU_FREE(set);
      return count > 0 ? static_cast<std::size_t>(count) : 1;
    }
    int error = errno;
    CPU_FREE(set);
    if (error != EINVAL) break;
  }
  return 1;
}

WorkerPool& WorkerPool::process_pool() {
  // Registered once, on the first use, like the pool itself.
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

WorkerPool::WorkerPool(std::size_t thread_count) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  for (std::size_t i = 0; i < thread_count; ++i) {
    pthread_t thread;
    if (pthread_create(&thread, &attributes, worker_main, this) != 0) break;
    ++threads_;
  }
  pthread_attr_destroy(&attributes);
}

void* WorkerPool::worker_main(void* pool_pointer) {
  WorkerPool& pool = *static_cast<WorkerPool*>(pool_pointer);
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(pool.mutex_);
  for (;;) {
    pool.work_ready_.wait(lock, [&] { return pool.generation_ != seen; });
    seen = pool.generation_;
    const std::function<void()>* job = pool.job_;
    lock.unlock();
    (*job)();
    lock.lock();
    if (--pool.running_ == 0) pool.work_done_.notify_all();
  }
  return nullptr;
}

void WorkerPool::run_on_all(const std::function<void()>& job) {
  if (threads_ == 0) {
    job();
    return;
  }
  std::lock_guard<std::mutex> turn(run_mutex_);
  std::unique_lock<std::mutex> lock(mutex_);
  job_ = &job;
  running_ = threads_;
  // Each worker runs a generation once; the previous one has finished on
  // every worker, so none can miss this one.
  ++generation_;
  work_ready_.notify_all();
  work_done_.wait(lock, [&] { return running_ == 0; });
  job_ = nullptr;
}

}  // namespace tabrake
