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
    for (int32_t i = 0; i < workers; ++i) threads_.emplace_back([this, i] { Serve(i + 1); });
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
      pending_ = count - 1;
      ++round_;
    }
    wake_.notify_all();
    task.Run(task.Context, 0, count);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    task_ = nullptr;
  }

 private:
  void Serve(int32_t index) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
      if (index >= count_) continue;
      const SliceTask task = *task_;
      const int32_t count = count_;
      lock.unlock();
      task.Run(task.Context, index, count);
      lock.lock();
      if (--pending_ == 0) done_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const SliceTask* task_ = nullptr;
  int32_t count_ = 0, pending_ = 0;
  uint64_t round_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tw::test
