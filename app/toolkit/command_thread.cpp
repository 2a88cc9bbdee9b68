#include "app/toolkit/command_thread.h"

#include <cstdlib>

#include "app/toolkit/debug_log.h"
#include "app/toolkit/exception_base.h"
#include "app/toolkit/graph.h"

TCommandThread::TCommandThread(TGraph* graph) : Graph(graph), m_wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

TCommandThread::~TCommandThread() {
    TerminateAndWait();
    if (m_wake) CloseHandle(m_wake);
}

void TCommandThread::Wake() {
    if (m_terminated) return;
    if (!m_thread) m_thread = CreateThread(nullptr, 0, &TCommandThread::ThreadProc, this, 0, &m_threadId);
    SetEvent(m_wake);
}

void TCommandThread::TerminateAndWait() {
    m_terminated = true;
    if (!m_thread) return;
    SetEvent(m_wake);
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &m_thread, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1) break;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // serves sent messages
    }
    CloseHandle(m_thread);
    m_thread = nullptr;
}

DWORD WINAPI TCommandThread::ThreadProc(LPVOID self) {
    // Nothing leaves a thread entry: the worker reports what it cannot handle and ends.
    try {
        HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        static_cast<TCommandThread*>(self)->Execute();
        if (SUCCEEDED(com)) CoUninitialize();
    } catch (...) {
        DebugOut(L"Command thread ended by an error.");
    }
    return 0;
}

void TCommandThread::Execute() {
    while (!m_terminated) {
        TCommandData command;
        if (!Graph->TakeCommand(command)) {
            WaitForSingleObject(m_wake, INFINITE);
            continue;
        }
        if (!m_terminated) {
            // A failing command is logged; the worker goes on serving the queue.
            try {
                Graph->ExecuteCommand(command.Command, command.Data);
            } catch (const Exception& e) {
                DebugOut(L"Command " + std::to_wstring(command.Command) + L" failed: " + e.Message());
            } catch (...) {
                DebugOut(L"Command " + std::to_wstring(command.Command) + L" failed.");
            }
        }
        Graph->FreeCommandData(command);
    }
}
