// TGraph: lifetime, the command queue and the transport operations.
#include "app/toolkit/graph.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/toolkit/debug_log.h"
#include "app/toolkit/fpu_mask.h"

namespace {

// Uses malloc because FreeCommandData releases the block with free. T must be trivially copyable,
// as its bytes are copied. The result is null when memory runs out, which ExecuteCommand
// tolerates.
template <typename T>
void* NewBlock(T value) {
    void* block = std::malloc(sizeof(T));
    if (block) std::memcpy(block, &value, sizeof(T));
    return block;
}

}  // namespace

// The queue, its lock and its flags are declared before Worker, so they exist by the time the
// thread object receives this graph.
TGraph::TGraph() : Worker(std::make_unique<TCommandThread>(this)) {}

TGraph::~TGraph() {
    ShutDown();
    // The interfaces are released after the graph has stopped (members, in reverse order).
}

// The order matters: refuse new commands, end the worker, free what is left, then stop the graph,
// so that no queued Run can restart it.
void TGraph::ShutDown() {
    {
        TCriticalSectionGuard lock(QueueLock);
        if (m_shutDown) return;
        m_shutDown = true;
    }
    // Also reached from the destructor, so a failure here must not escape or cut the teardown
    // short.
    try {
        RemoveFromRot();
    } catch (const Exception& e) {
        DebugOut(e.Message());
    }
    // Called without QueueLock: the worker needs that lock in TakeCommand, and waiting while
    // holding it could deadlock.
    Worker->TerminateAndWait();
    {
        TCriticalSectionGuard lock(QueueLock);
        for (TCommandData& command : CommandQueue) FreeCommandData(command);
        CommandQueue.clear();
        Busy = false;
    }
    if (MediaControl) {
        StopNow();
        OAFilterState state;
        MediaControl->GetState(INFINITE, &state);
    }
}

// All fields are cleared first, so an interface the new manager lacks stays empty instead of
// pointing into the old graph. Passing null just detaches.
void TGraph::AttachGraphManager(IGraphBuilder* graphBuilder) {
    GraphBuilder = ComPtr<IGraphBuilder>(graphBuilder);
    FilterGraph.Reset();
    MediaControl.Reset();
    MediaSeeking.Reset();
    FrameStep.Reset();
    MediaEvent.Reset();
    BasicVideo.Reset();
    BasicVideo2.Reset();
    if (!graphBuilder) return;
    graphBuilder->QueryInterface(IID_IFilterGraph, FilterGraph.AsVoidOut());
    graphBuilder->QueryInterface(IID_IMediaControl, MediaControl.AsVoidOut());
    graphBuilder->QueryInterface(IID_IMediaSeeking, MediaSeeking.AsVoidOut());
    graphBuilder->QueryInterface(IID_IVideoFrameStep, FrameStep.AsVoidOut());
    graphBuilder->QueryInterface(IID_IMediaEventEx, MediaEvent.AsVoidOut());
    graphBuilder->QueryInterface(IID_IBasicVideo, BasicVideo.AsVoidOut());
    graphBuilder->QueryInterface(IID_IBasicVideo2, BasicVideo2.AsVoidOut());
}

// Queue.

void TGraph::QueueCommand(uint8_t code, void* data) {
    TCriticalSectionGuard lock(QueueLock);
    TCommandData command{code, data};
    // Tested under the same lock that ShutDown uses to set the flag, so no command can slip in
    // after the queue has been emptied.
    if (m_shutDown) {
        FreeCommandData(command);  // the graph is being torn down: nothing runs any more
        return;
    }
    Busy = true;
    // The newer command goes to the back, not into the old one's place: [seek 100, pause] plus
    // seek 200 becomes [pause, seek 200]. A command the worker has already taken is unaffected.
    for (size_t i = CommandQueue.size(); i-- > 0;) {
        if (CommandQueue[i].Command != code) continue;
        FreeCommandData(CommandQueue[i]);
        CommandQueue.erase(CommandQueue.begin() + static_cast<long>(i));
        DebugOut(L"Removed command from queue.");
    }
    CommandQueue.push_back(command);
    Worker->Wake();
}

bool TGraph::TakeCommand(TCommandData& command) {
    TCriticalSectionGuard lock(QueueLock);
    if (CommandQueue.empty()) {
        // Busy falls only when the queue is found empty, not when the last command is taken, so
        // IsBusy stays true while that command runs.
        Busy = false;
        return false;
    }
    command = CommandQueue.front();
    CommandQueue.pop_front();
    return true;
}

bool TGraph::IsBusy() {
    TCriticalSectionGuard lock(QueueLock);
    return Busy;
}

// Clearing the pointer makes a second call harmless, and free accepts null for commands without
// data.
void TGraph::FreeCommandData(TCommandData& command) {
    std::free(command.Data);
    command.Data = nullptr;
}

// Each case reads data as a fixed type, so the queueing side must allocate the same one: int64_t
// for a seek, double for a rate, uint32_t for milliseconds. Without data, seeks and rates are
// skipped and a sleep lasts 10 ms. The block is not freed here.
void TGraph::ExecuteCommand(uint8_t command, void* data) {
    switch (command) {
    case gcRun: Run(); break;
    case gcStop: Stop(); break;
    case gcStopWhenReady: StopWhenReady(); break;
    case gcPause: Pause(); break;
    case gcSeek:
        if (data) SetCurrentPosition(*static_cast<int64_t*>(data));
        break;
    case gcFastForward:
        if (data) FastForward(*static_cast<double*>(data));
        break;
    case gcRewind:
        if (data) Rewind(*static_cast<double*>(data));
        break;
    case gcNotifyState: NotifyEvent(EC_GRAPH_STATE, static_cast<LONG_PTR>(GetState()), 0); break;
    case gcSleep: Sleep(data ? *static_cast<uint32_t*>(data) : 10); break;
    default: break;
    }
}

// State.

void TGraph::RequireMediaControl() {
    if (!MediaControl) throw EMediaControlInterface();
}

OAFilterState TGraph::GetState() {
    RequireMediaControl();
    // The initial value is what callers get if the query fails without writing a state.
    OAFilterState state = State_Stopped;
    MediaControl->GetState(INFINITE, &state);
    return state;
}

HRESULT TGraph::WaitForState() {
    RequireMediaControl();
    OAFilterState state;
    return MediaControl->GetState(INFINITE, &state);
}

// The mask covers filter code that runs on this thread during the stop.
HRESULT TGraph::StopNow() {
    FpuExceptionMask mask(_EM_INVALID);
    return MediaControl->Stop();
}

// Checking here raises the error on the calling thread instead of later on the worker; the other
// queued transport calls do the same.
void TGraph::RunAsync() {
    RequireMediaControl();
    QueueCommand(gcRun, nullptr);
}

HRESULT TGraph::Run() {
    RequireMediaControl();
    return MediaControl->Run();
}

void TGraph::StopAsync() {
    RequireMediaControl();
    QueueCommand(gcStop, nullptr);
}

HRESULT TGraph::Stop() {
    RequireMediaControl();
    return StopNow();
}

void TGraph::StopWhenReadyAsync() {
    RequireMediaControl();
    QueueCommand(gcStopWhenReady, nullptr);
}

HRESULT TGraph::StopWhenReady() {
    RequireMediaControl();
    return MediaControl->StopWhenReady();
}

void TGraph::PauseAsync() {
    RequireMediaControl();
    QueueCommand(gcPause, nullptr);
}

HRESULT TGraph::Pause() {
    RequireMediaControl();
    return MediaControl->Pause();
}

void TGraph::NotifyStateAsync() {
    RequireMediaControl();
    QueueCommand(gcNotifyState, nullptr);
}

// The base graph has no fast motion: these do nothing, and the matching Can queries return false
// until a descendant overrides them.
void TGraph::FastForward(double) {}
void TGraph::Rewind(double) {}
bool TGraph::CanStop() { return true; }
bool TGraph::CanFastForward() { return false; }
bool TGraph::CanRewind() { return false; }

HRESULT TGraph::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2) {
    if (!FilterGraph) return E_FAIL;
    ComPtr<IMediaEventSink> sink;
    HRESULT hr = FilterGraph->QueryInterface(IID_IMediaEventSink, sink.AsVoidOut());
    if (FAILED(hr)) return hr;
    return sink->Notify(code, param1, param2);
}

int64_t TGraph::GetAvgTimePerFrame() {
    if (!BasicVideo) throw EBasicVideoInterface();
    REFTIME seconds = 0;
    if (FAILED(BasicVideo->get_AvgTimePerFrame(&seconds))) throw EDirectShow(L"Could not get average time per frame!");
    // Converts seconds to 100 ns units: 0.04 s gives 400000. Rounding matters because a product
    // just below a whole number would lose a unit if truncated.
    return std::llround(seconds * 10000000.0);
}

// Seeking.

void TGraph::SetCurrentPositionAsync(int64_t position) {
    RequireMediaSeeking();
    // The short sleep lets rapid position changes merge. If position 200 arrives while the worker
    // sleeps before seek 100, the queue goes from [seek 100] to [seek 100, sleep] and then [sleep,
    // seek 200], so 100 is dropped without being run.
    QueueCommand(gcSleep, NewBlock<uint32_t>(5));
    QueueCommand(gcSeek, NewBlock<int64_t>(position));
}
