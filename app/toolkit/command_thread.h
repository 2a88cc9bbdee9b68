// The worker thread that runs a graph's queued commands one at a time, and the lock of the queue.
#pragma once

#include <atomic>

#include "app/toolkit/toolkit_platform.h"

class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&m_cs); }
    ~CriticalSection() { DeleteCriticalSection(&m_cs); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void Enter() { EnterCriticalSection(&m_cs); }
    void Leave() { LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION m_cs;
};

class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
    ~CriticalSectionLock() { m_cs.Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& m_cs;
};

class TGraph;

class TCommandThread {
public:
    explicit TCommandThread(TGraph* graph);
    ~TCommandThread();  // terminates and waits
    TCommandThread(const TCommandThread&) = delete;
    TCommandThread& operator=(const TCommandThread&) = delete;

    // Starts the thread on the first call; every call ends a sleep of the worker (a wake given while
    // it runs a command is kept for its next look at the queue).
    void Wake();
    // Asks the thread to end before its next command and waits until it has ended (the command it is
    // executing completes first). Messages sent to this thread's windows are served meanwhile, so a
    // command that sends one to them cannot deadlock the wait.
    void TerminateAndWait();
    DWORD ThreadId() const { return m_threadId; }

    TGraph* Graph;

private:
    static DWORD WINAPI ThreadProc(LPVOID self);
    void Execute();

    HANDLE m_wake;  // auto-reset
    HANDLE m_thread = nullptr;
    DWORD m_threadId = 0;
    std::atomic<bool> m_terminated{false};
};
