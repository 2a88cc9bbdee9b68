// A worker thread: created suspended, started on demand, told to terminate, waited for.
// Derived classes override Execute and look at Terminated() between their steps. An exception that
// leaves Execute ends the thread and goes to the application object's handler.
#pragma once

#include "app/winkit/winkit_platform.h"

#include <atomic>

class TThread {
public:
    TThread();
    // The owner terminates and waits for the thread before its derived object goes away; this is the
    // last guard only (Execute must not run on a half-destroyed object).
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts the suspended thread; later calls do nothing.
    void Start();
    // Asks Execute to end; it does not wait.
    void Terminate() { m_terminated = true; }
    bool Terminated() const { return m_terminated; }
    // Waits until the thread has ended (at once when it never started) and returns its exit code.
    // On a thread with windows, messages sent to them are handled while waiting, so that a worker
    // blocked in a SendMessage to this thread cannot deadlock the wait.
    DWORD WaitFor();
    bool Started() const { return m_started; }
    bool Finished() const { return m_finished; }
    HANDLE Handle() const { return m_handle; }
    DWORD ThreadID() const { return m_threadId; }

    // Exit code WaitFor returns; Execute may set it.
    DWORD ReturnValue = 0;

protected:
    virtual void Execute() = 0;

private:
    static DWORD WINAPI ThreadEntry(void* self);

    HANDLE m_handle = nullptr;
    DWORD m_threadId = 0;
    bool m_started = false;
    std::atomic<bool> m_skipExecute{false};
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
};
