// A RowSlicer over standard threads, for the portable tests and the native
// benchmarks (the capture filter has a Win32 pool of its own).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "picture/row_slices.h"

namespace tw::test {

class ThreadSlicer final : public RowSlicer {
 public:
  explicit ThreadSlicer(int32_t workers) {
    for (int32_t i = 0; i < workers; ++i) threads_.emplace_back([this] { Serve(); });
  }
  ~ThreadSlicer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  ThreadSlicer(const ThreadSlicer&) = delete;
  ThreadSlicer& operator=(const ThreadSlicer&) = delete;

  int32_t MaxSlices() const override { return int32_t(threads_.size()) + 1; }

  void RunSlices(int32_t count, const SliceTask& task) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      task_ = &task;
      count_ = count;
      next_ = 0;
      done_ = 0;
      ++round_;
    }
    wake_.notify_all();
    std::unique_lock<std::mutex> lock(mutex_);
    RunWhileLeft(lock);
    finished_.wait(lock, [&] { return done_ == count_; });
    task_ = nullptr;
  }

 private:
  // Takes and runs the next slice until none is left; called and returns with the lock held.
  void RunWhileLeft(std::unique_lock<std::mutex>& lock) {
    while (task_ && next_ < count_) {
      const SliceTask task = *task_;
      const int32_t index = next_++, count = count_;
      lock.unlock();
      task.Run(task.Context, index, count);
      lock.lock();
      if (++done_ == count_) finished_.notify_all();
    }
  }

  void Serve() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
      RunWhileLeft(lock);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  const SliceTask* task_ = nullptr;
  int32_t count_ = 0, next_ = 0, done_ = 0;
  uint64_t round_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tw::test
