// Sharing a kernel's rows with a few worker threads. The kernels see only this
// interface; the threads belong to whoever owns the slicer (the capture filter
// keeps a pool of its own while it streams).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tw {

// One part of a job: slice `index` of `count`.
struct SliceTask {
  void (*Run)(const void* context, int32_t index, int32_t count);
  const void* Context;
};

class RowSlicer {
 public:
  // How many threads run slices at once, the calling thread included.
  virtual int32_t MaxSlices() const = 0;
  // Runs task.Run once for every index in [0, count), the calling thread and
  // the slicer's threads each taking the next index left until none is, and
  // returns when all are done.
  virtual void RunSlices(int32_t count, const SliceTask& task) = 0;

 protected:
  ~RowSlicer() = default;
};

// Smallest share worth a thread of its own: below it, waking a thread costs
// about as much as it saves.
constexpr size_t kMinSliceBytes = 128 * 1024;
constexpr int32_t kMinSliceRows = 16;
// Slices per thread: a thread that the system runs late then takes fewer of them.
constexpr int32_t kSlicesPerThread = 4;

// How many slices a job of `rows` rows writing `rowBytes` bytes each is split
// into; 1 (no sharing) without threads to share with or for a small job.
inline int32_t SliceCount(const RowSlicer* slicer, int32_t rows, size_t rowBytes) {
  if (!slicer || rows <= 0 || slicer->MaxSlices() <= 1) return 1;
  const int64_t byBytes = int64_t(std::min<size_t>(size_t(rows) * rowBytes / kMinSliceBytes, 1 << 20));
  const int64_t count =
      std::min<int64_t>({int64_t(slicer->MaxSlices()) * kSlicesPerThread, rows / kMinSliceRows, byBytes});
  return count > 1 ? int32_t(count) : 1;
}

// Calls rowsFn(first, last) over [0, rows) in contiguous ranges, on the
// slicer's threads when the job is large enough to gain, else at once here.
template <typename RowsFn>
void ForRowSlices(RowSlicer* slicer, int32_t rows, size_t rowBytes, const RowsFn& rowsFn) {
  const int32_t count = SliceCount(slicer, rows, rowBytes);
  if (count <= 1) {
    if (rows > 0) rowsFn(0, rows);
    return;
  }
  struct Job {
    const RowsFn* Fn;
    int32_t Rows;
  } job{&rowsFn, rows};
  const SliceTask task{[](const void* context, int32_t index, int32_t n) {
                         const Job& j = *static_cast<const Job*>(context);
                         const int32_t first = int32_t(int64_t(j.Rows) * index / n);
                         const int32_t last = int32_t(int64_t(j.Rows) * (index + 1) / n);
                         if (first < last) (*j.Fn)(first, last);
                       },
                       &job};
  slicer->RunSlices(count, task);
}

}  // namespace tw
