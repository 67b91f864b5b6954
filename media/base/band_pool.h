// A small pool of worker threads for work that splits into independent
// pieces (the software rasterizer's horizontal bands). The calling thread
// takes pieces too, so a pool for n threads starts n - 1 workers, and a pool
// for one thread runs everything on the caller.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace media {

class BandPool {
 public:
  explicit BandPool(int threads);
  ~BandPool();
  BandPool(const BandPool&) = delete;
  BandPool& operator=(const BandPool&) = delete;

  // Threads that take pieces, the caller included.
  int Threads() const { return static_cast<int>(workers_.size()) + 1; }
  // Runs job(0) .. job(count - 1), each once, spread over the threads, and
  // returns when all have finished. Not reentrant.
  void Run(int count, const std::function<void(int)>& job);

 private:
  void Work();
  void Take(const std::function<void(int)>& job, int count);

  std::vector<std::thread> workers_;
  std::mutex mu_;
  std::condition_variable start_, done_;
  const std::function<void(int)>* job_ = nullptr;
  int count_ = 0;
  int busy_ = 0;               // workers still on the current run
  uint64_t generation_ = 0;    // one per run; wakes the workers
  bool stop_ = false;
  std::atomic<int> next_{0};   // the next piece to take
};

// One thread per core the process may use (at least one, at most 16).
int CoreCount();

}  // namespace media
