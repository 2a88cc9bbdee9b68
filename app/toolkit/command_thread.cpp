/*
 * Runs a graph's commands on a thread of their own: the loop takes one command, executes it, frees
 * its data and sleeps on an event when the queue is empty. Wake and TerminateAndWait end that
 * sleep.
 */
#include "app/toolkit/command_thread.h"

#include "app/toolkit/debug_log.h"
#include "app/toolkit/graph.h"
#include "app/winkit/exception.h"

void TCommandThread::Wake() {
    if (Terminated()) return;
    Start();
    m_wake.SetEvent();
}

void TCommandThread::TerminateAndWait() {
    // The flag must be set before the event, or the woken worker could find nothing to do and
    // sleep again.
    Terminate();
    m_wake.SetEvent();
    WaitFor();
}

void TCommandThread::Execute() {
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    while (!Terminated()) {
        TCommandData command;
        if (!Graph->TakeCommand(command)) {
            m_wake.WaitFor();
            continue;
        }
        if (!Terminated()) {
            // A failing command is logged; the worker goes on serving the queue.
            try {
                Graph->ExecuteCommand(command.Command, command.Data);
            } catch (const Exception& e) {
                DebugOut(L"Command " + std::to_wstring(command.Command) + L" failed: " + e.Message());
            } catch (...) {
                DebugOut(L"Command " + std::to_wstring(command.Command) + L" failed.");
            }
        }
        // Reached for each command taken, including one that failed or was skipped because
        // termination was asked for meanwhile.
        Graph->FreeCommandData(command);
    }
    if (SUCCEEDED(com)) CoUninitialize();
}
