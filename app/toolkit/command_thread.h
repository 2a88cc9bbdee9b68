// The worker thread that runs a graph's queued commands one at a time.
#pragma once

#include "app/toolkit/toolkit_platform.h"
#include "app/winkit/sync_objects.h"
#include "app/winkit/thread.h"

class TGraph;

class TCommandThread : public TThread {
public:
    explicit TCommandThread(TGraph* graph) : Graph(graph) {}
    ~TCommandThread() override { TerminateAndWait(); }

    // Starts the thread on the first call; every call ends a sleep of the worker (a wake given while
    // it runs a command is kept for its next look at the queue). The caller holds the queue lock.
    void Wake();
    // Asks the thread to end before its next command and waits until it has ended (the command it is
    // executing completes first; messages sent to this thread's windows are served meanwhile).
    void TerminateAndWait();

    TGraph* Graph;  // not owned

protected:
    void Execute() override;

private:
    TEvent m_wake;  // auto-reset
};
