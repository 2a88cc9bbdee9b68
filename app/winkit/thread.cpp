/*
 * Runs one Win32 thread per object: the constructor creates it suspended, Start releases it, and
 * ThreadEntry calls the derived Execute. Stopping is cooperative, since the terminate flag only
 * asks. WaitFor blocks until the thread has ended.
 */
#include "app/winkit/thread.h"

#include "app/winkit/application.h"
#include "app/winkit/exception.h"

TThread::TThread() {
    m_handle = CreateThread(nullptr, 0, ThreadEntry, this, CREATE_SUSPENDED, &m_threadId);
    if (!m_handle) throw Exception(L"Thread creation failed: " + SysErrorMessage(GetLastError()));
}

TThread::~TThread() {
    Terminate();
    if (!m_started) {
        // Never started: let it run to its end without calling Execute.
        m_skipExecute = true;
        // The flag must be set before the resume: the derived part is already destroyed, so
        // ThreadEntry would call a pure virtual Execute.
        Start();
    }
    // Skipped when the object is destroyed on its own thread, where WaitFor would throw.
    if (GetCurrentThreadId() != m_threadId) WaitFor();
    CloseHandle(m_handle);
}

void TThread::Start() {
    if (m_started) return;
    m_started = true;
    ResumeThread(m_handle);
}

DWORD TThread::WaitFor() {
    // Waiting for itself would never end.
    if (GetCurrentThreadId() == m_threadId) throw Exception(L"A thread cannot wait for itself!");
    if (m_started) {
        for (;;) {
            DWORD result = MsgWaitForMultipleObjects(1, &m_handle, FALSE, INFINITE, QS_SENDMESSAGE);
            // WAIT_OBJECT_0 + 1 means a sent message is pending; the thread's end or a failed wait
            // leaves the loop.
            if (result != WAIT_OBJECT_0 + 1) break;
            // Delivers the messages other threads sent to this thread's windows.
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
    DWORD code = ReturnValue;
    if (m_started) GetExitCodeThread(m_handle, &code);
    return code;
}

DWORD WINAPI TThread::ThreadEntry(void* self) {
    auto* thread = static_cast<TThread*>(self);
    try {
        if (!thread->m_skipExecute) thread->Execute();
    } catch (...) {
        Application().HandleException();
    }
    DWORD code = thread->ReturnValue;
    thread->m_finished = true;
    return code;
}
