// A TGraph over Wine's graph manager, as the application's graphs make it, with a gate that holds
// the worker: the command gcNone waits until the gate opens. It records the commands it executes and
// the commands it frees.
#pragma once

#include <mutex>
#include <vector>

#include "app/toolkit/graph.h"

class TestGraph : public TGraph {
public:
    TestGraph() {
        ComPtr<IGraphBuilder> manager;
        if (SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                       manager.AsVoidOut())))
            AttachGraphManager(manager.Get());
        m_gate = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        m_held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~TestGraph() override {
        ShutDown();  // before this object's own members go
        CloseHandle(m_gate);
        CloseHandle(m_held);
    }

    // Queues a command that holds the worker until Open(), and waits until the worker holds.
    bool Hold() {
        ResetEvent(m_gate);
        ResetEvent(m_held);
        QueueCommand(gcNone, nullptr);
        return WaitForSingleObject(m_held, 10000) == WAIT_OBJECT_0;
    }
    void Open() { SetEvent(m_gate); }

    void ExecuteCommand(uint8_t command, void* data) override {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_executed.push_back(command);
        }
        if (command == gcNone) {
            SetEvent(m_held);
            WaitForSingleObject(m_gate, INFINITE);
        }
        TGraph::ExecuteCommand(command, data);
    }
    void FreeCommandData(TCommandData& command) override {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_freedData.push_back(command.Data);
        }
        TGraph::FreeCommandData(command);
    }

    std::vector<uint8_t> Executed() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_executed;
    }
    void ClearExecuted() {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_executed.clear();
    }
    size_t FreedCount() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_freedData.size();
    }
    // Whether data was among the blocks freed after the first `since` ones.
    bool FreedSince(size_t since, void* data) {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (size_t i = since; i < m_freedData.size(); ++i)
            if (m_freedData[i] == data) return true;
        return false;
    }

    using TGraph::AttachGraphManager;

private:
    HANDLE m_gate;
    HANDLE m_held;
    std::mutex m_mutex;
    std::vector<uint8_t> m_executed;
    std::vector<void*> m_freedData;
};
