/*
 * Spreads the numbered pieces of one job over worker threads and the calling thread. Run publishes
 * the job under the mutex and bumps the generation to wake the workers. Every thread then claims
 * indices from the shared atomic counter until it passes the count. Run returns only after each
 * worker has reported back, so the borrowed job reference stays valid for the whole run.
 */
#include "media/base/band_pool.h"

#include <sched.h>

#include <algorithm>

namespace media {

int CoreCount() {
  int n = 0;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
  if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
  // A failed affinity query and a zero hardware count both fall through to the clamp, so the
  // result is at least 1; 32 usable cores give 16.
  return std::clamp(n, 1, 16);
}

BandPool::BandPool(int threads) {
  // The caller counts as one thread, so threads 4 starts 3 workers and threads 1 starts none.
  const int workers = std::clamp(threads, 1, 64) - 1;
  workers_.reserve(static_cast<size_t>(workers));
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

BandPool::~BandPool() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  start_.notify_all();
  for (auto& t : workers_) t.join();
}

void BandPool::Take(const std::function<void(int)>& job, int count) {
  for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < count;
       i = next_.fetch_add(1, std::memory_order_relaxed))
    job(i);
}

void BandPool::Run(int count, const std::function<void(int)>& job) {
  if (count <= 0) return;
  if (workers_.empty() || count == 1) {
    for (int i = 0; i < count; ++i) job(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    job_ = &job;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    busy_ = static_cast<int>(workers_.size());
    ++generation_;
  }
  start_.notify_all();
  Take(job, count);
  std::unique_lock<std::mutex> lock(mu_);
  // busy counts workers, not pieces, so every worker must wake and report before Run returns. A
  // late worker finds next already past count and reports at once.
  done_.wait(lock, [this] { return busy_ == 0; });
  job_ = nullptr;
}

void BandPool::Work() {
  uint64_t seen = 0;
  for (;;) {
    const std::function<void(int)>* job;
    int count;
    {
      std::unique_lock<std::mutex> lock(mu_);
      start_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      job = job_;
      count = count_;
    }
    Take(*job, count);
    std::lock_guard<std::mutex> lock(mu_);
    if (--busy_ == 0) done_.notify_one();
  }
}

}  // namespace media
