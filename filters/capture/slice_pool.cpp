#include "filters/capture/slice_pool.h"

namespace {

int ProcessorsOfProcess() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  int count = 0;
  for (; process; process &= process - 1) ++count;
  return count > 0 ? count : 1;
}

}  // namespace

void CSlicePool::Take() {
  while (!TryTake()) Sleep(1);  // a job in progress ends within a frame time
}

int CSlicePool::DefaultWorkers() {
  const int workers = ProcessorsOfProcess() - 1;
  return workers < 0 ? 0 : workers > kMaxWorkers ? kMaxWorkers : workers;
}

void CSlicePool::Start(int workers) {
  Stop();
  Take();
  if (workers > kMaxWorkers) workers = kMaxWorkers;
  m_done.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  InterlockedExchange(&m_stopping, 0);
  for (int i = 0; m_done.IsValid() && i < workers; ++i) {
    Worker& w = m_workers[m_workerCount];
    w.Pool = this;
    w.Index = m_workerCount + 1;
    w.Wake.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!w.Wake.IsValid()) break;
    w.Thread.Reset(CreateThread(nullptr, 0, &CSlicePool::ThreadMain, &w, 0, nullptr));
    if (!w.Thread.IsValid()) {
      w.Wake.Reset();
      break;
    }
    ++m_workerCount;
  }
  Give();
}

void CSlicePool::Stop() {
  Take();
  InterlockedExchange(&m_stopping, 1);
  for (int i = 0; i < m_workerCount; ++i) SetEvent(m_workers[i].Wake.Get());
  for (int i = 0; i < m_workerCount; ++i) {
    WaitForSingleObject(m_workers[i].Thread.Get(), INFINITE);
    m_workers[i].Thread.Reset();
    m_workers[i].Wake.Reset();
  }
  m_workerCount = 0;
  m_done.Reset();
  Give();
}

void CSlicePool::RunSlices(int32_t count, const tw::SliceTask& task) {
  // Busy (also with a job of this very thread) or not started: every slice here, in order.
  if (count <= 1 || !TryTake()) {
    for (int32_t i = 0; i < count; ++i) task.Run(task.Context, i, count);
    return;
  }
  const int32_t shared = count - 1 < m_workerCount ? count - 1 : m_workerCount;
  m_task = &task;
  m_sliceCount = count;
  InterlockedExchange(&m_pending, shared);
  for (int32_t i = 0; i < shared; ++i) SetEvent(m_workers[i].Wake.Get());
  task.Run(task.Context, 0, count);
  // Slices without a worker of their own (a pool started smaller than asked).
  for (int32_t i = shared + 1; i < count; ++i) task.Run(task.Context, i, count);
  if (shared > 0) WaitForSingleObject(m_done.Get(), INFINITE);
  m_task = nullptr;
  Give();
}

// The kernels keep 16-byte vectors on the stack; a new thread's stack is only
// 4-byte aligned on 32-bit Windows.
__attribute__((force_align_arg_pointer)) DWORD WINAPI CSlicePool::ThreadMain(void* parameter) {
  const Worker* worker = static_cast<const Worker*>(parameter);
  worker->Pool->Serve(*worker);
  return 0;
}

void CSlicePool::Serve(const Worker& worker) {
  for (;;) {
    if (WaitForSingleObject(worker.Wake.Get(), INFINITE) != WAIT_OBJECT_0) return;
    if (InterlockedCompareExchange(&m_stopping, 0, 0)) return;
    const tw::SliceTask* task = m_task;
    if (task) task->Run(task->Context, worker.Index, m_sliceCount);
    if (InterlockedDecrement(&m_pending) == 0) SetEvent(m_done.Get());
  }
}
