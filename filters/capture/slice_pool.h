// A few worker threads that share the rows of the heavy pixel kernels (levels,
// sharpening, blends) with the streaming thread that runs them. The capture
// filter starts its pool when it leaves Stopped and ends it when it stops.
// While the pool is not started, or while another thread is using it, the
// kernels run on the calling thread alone.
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
  void RunSlices(int32_t count, const tw::SliceTask& task) override;

 private:
  struct Worker {
    CSlicePool* Pool = nullptr;
    int Index = 0;  // the slice it runs
    CHandleOwner Wake;
    CHandleOwner Thread;
  };
  static DWORD WINAPI ThreadMain(void* parameter);
  void Serve(const Worker& worker);

  // Taken from 0 to 1 by the one job that uses the workers, and by Start and Stop.
  bool TryTake() { return InterlockedCompareExchange(&m_inUse, 1, 0) == 0; }
  void Take();
  void Give() { InterlockedExchange(&m_inUse, 0); }

  volatile LONG m_inUse = 0;
  Worker m_workers[kMaxWorkers];
  int m_workerCount = 0;
  CHandleOwner m_done;  // auto-reset: the last worker of a job finished
  // The job in progress; written before the workers are woken.
  const tw::SliceTask* m_task = nullptr;
  int32_t m_sliceCount = 0;
  volatile LONG m_pending = 0;
  volatile LONG m_stopping = 0;
};
