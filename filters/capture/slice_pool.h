// A few worker threads that share the rows of the heavy pixel kernels (levels,
// sharpening, blends) with the streaming thread that runs them. The capture
// filter starts its pool when it leaves Stopped and ends it when it stops.
// While the pool is not started, or while another job is using it, the kernels
// run on the calling thread alone.
#pragma once

#include <windows.h>

#include "baseclasses/locks.h"
#include "picture/row_slices.h"

class CSlicePool final : public tw::RowSlicer {
 public:
  static constexpr int kMaxWorkers = 3;

  CSlicePool() = default;
  ~CSlicePool() { Stop(); }
  CSlicePool(const CSlicePool&) = delete;
  CSlicePool& operator=(const CSlicePool&) = delete;

  // Worker threads worth having here: one fewer than the processors this
  // process may run on, at most kMaxWorkers.
  static int DefaultWorkers();

  // Starts up to `workers` threads (fewer if creating one fails; none is no
  // error: the kernels then run unshared). A started pool is stopped first.
  void Start(int workers);
  // Ends the threads; waits for a job in progress to finish first.
  void Stop();
  int Workers() const { return m_workerCount; }

  int32_t MaxSlices() const override { return m_workerCount + 1; }
  // The calling thread takes slices too, so a job never waits for a worker
  // that has not started: it waits only for slices already taken.
  void RunSlices(int32_t count, const tw::SliceTask& task) override;

 private:
  struct Worker {
    CSlicePool* Pool = nullptr;
    CHandleOwner Wake;  // auto-reset: a job is there
    CHandleOwner Thread;
  };
  static DWORD WINAPI ThreadMain(void* parameter);
  void Serve(const Worker& worker);
  // Takes and runs slices of the current job until none is left; true when
  // the slice this thread ran was the job's last to finish.
  bool RunWhileLeft();

  // Taken from 0 to 1 by the one job that uses the workers, and by Start and Stop.
  bool TryTake() { return InterlockedCompareExchange(&m_inUse, 1, 0) == 0; }
  void Take();
  void Give() { InterlockedExchange(&m_inUse, 0); }
  volatile LONG m_inUse = 0;

  Worker m_workers[kMaxWorkers];
  int m_workerCount = 0;
  CHandleOwner m_done;  // auto-reset: a worker finished a job's last slice
  volatile LONG m_stopping = 0;
  // The job: generation (bits 32-63), slice count (16-31) and next slice to
  // take (0-15) in one word, so that a slice is taken by one exchange that
  // fails for any other job. A slice once taken keeps its job, and so m_task,
  // alive until it is finished.
  static LONGLONG Job(LONGLONG generation, LONG count, LONG next) { return generation << 32 | LONGLONG(count) << 16 | next; }
  const tw::SliceTask* m_task = nullptr;
  volatile LONGLONG m_job = 0;
  volatile LONG m_finished = 0;
};
