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

int CSlicePool::DefaultWorkers() {
  const int workers = ProcessorsOfProcess() - 1;
  return workers < 0 ? 0 : workers > kMaxWorkers ? kMaxWorkers : workers;
}

void CSlicePool::Take() {
  while (!TryTake()) Sleep(1);  // a job in progress ends within a frame time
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

bool CSlicePool::RunWhileLeft() {
  bool last = false;
  for (;;) {
    const LONGLONG job = InterlockedCompareExchange64(&m_job, 0, 0);
    const LONG count = LONG(job >> 16) & 0xFFFF, next = LONG(job) & 0xFFFF;
    if (next >= count) return last;
    if (InterlockedCompareExchange64(&m_job, job + 1, job) != job) continue;
    // Slice `next` is ours: its job cannot end before it is finished.
    m_task->Run(m_task->Context, next, count);
    last = InterlockedIncrement(&m_finished) == count;
  }
}

void CSlicePool::RunSlices(int32_t count, const tw::SliceTask& task) {
  // Busy (also with a job of this very thread) or not started: every slice here, in order.
  if (count <= 1 || count > 0xFFFF || m_workerCount == 0 || !TryTake()) {
    for (int32_t i = 0; i < count; ++i) task.Run(task.Context, i, count);
    return;
  }
  if (m_workerCount == 0) {  // stopped since the check above
    Give();
    for (int32_t i = 0; i < count; ++i) task.Run(task.Context, i, count);
    return;
  }
  // Published last: a worker that takes a slice of this job sees its task.
  m_task = &task;
  InterlockedExchange(&m_finished, 0);
  const LONGLONG generation = InterlockedCompareExchange64(&m_job, 0, 0) >> 32;
  InterlockedExchange64(&m_job, Job(generation + 1, count, 0));
  const int wake = count - 1 < m_workerCount ? count - 1 : m_workerCount;
  for (int i = 0; i < wake; ++i) SetEvent(m_workers[i].Wake.Get());
  // Exactly one thread finishes the last slice; a worker that does sets m_done.
  if (!RunWhileLeft()) WaitForSingleObject(m_done.Get(), INFINITE);
  // No slice is left to take: a worker that wakes late finds nothing and touches no job.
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
    if (RunWhileLeft()) SetEvent(m_done.Get());
  }
}
