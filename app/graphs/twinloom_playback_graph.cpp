/*
 * Plays a live capture device and switches recording on and off by rebuilding the capture graph.
 * StartRecording stops the graph, tears it down, sets Recording and builds again; StopRecording
 * drains the buffers, rebuilds with the flag clear and queues the state from before the recording.
 * While Recording is set, Stop and StopWhenReady end the recording, and the pause, speed and step
 * calls do nothing.
 */
#include "app/graphs/twinloom_playback_graph.h"

#include "app/graphs/portable/recording_budget.h"
#include "app/toolkit/backslash.h"

std::wstring GetTwinloomColorspaceName(int colorspace) {
    switch (colorspace) {
    case 0: return L"UYVY (YUV 4:2:2)";
    case 1: return L"YUY2 (YUV 4:2:2)";
    case 2: return L"HDYC (HD YUV 4:2:2)";
    case 3: return L"RGB 24";
    case 4: return L"RGB 32";
    default: return L"";
    }
}

TTwinloomPlaybackGraph::~TTwinloomPlaybackGraph() {
    // A recording that ends with the graph (the program closes while it records) keeps what its buffers
    // still hold, as Stop does: the stop of the teardown would discard it.
    if (Recording) {
        WaitUntilCommandsDone();
        DrainRecording();
    }
    ShutDown();
}

void TTwinloomPlaybackGraph::Open(const std::wstring& name, bool usePrismat) {
    TCaptureDeviceList devices = EnumCaptureDevices();
    // Points into the list above, which has to outlive the Open call below. Among devices of the
    // same name the first one wins.
    const TCaptureDevice* device = nullptr;
    for (const auto& d : devices) {
        if (d->Name == name) {
            device = d.get();
            break;
        }
    }
    if (!device) throw ETwinloomNotAvailable(name + L" not available!");
    TStereoLivePlaybackGraph::Open(*device, nullptr, L"", usePrismat, nullptr);
    if (FAILED(CaptureFilter.As(IID_ITWConfig, &FilterConfig))) throw EIntfCastError();
}

void TTwinloomPlaybackGraph::ReattachWindows() {
    if (UsePrismat) {
        ChangeViewingMethod(Settings, true, false, false);
    } else {
        RestoreWindowSettings();
    }
}

void TTwinloomPlaybackGraph::StartRecording() {
    const OAFilterState state = SaveStateAndStop();
    // Starting again during a recording keeps the state from before the first one. If the graph
    // was paused then, it returns to paused at the end, not to the running state of the recording.
    if (!Recording) SavedState = state;
    TearDownCaptureGraph();
    // Set after the teardown, which clears it, and before the build.
    Recording = true;
    if (FilterConfig) FilterConfig->Command(TWCommand_ResetStatistics, nullptr);
    m_cancelled = false;
    BuildCaptureGraph(nullptr);
    if (m_cancelled) {
        // The chooser cancelled: the graph is rebuilt without a chain, in its earlier state. The rebuild
        // runs here, after the build that asked the chooser has returned.
        m_cancelled = false;
        // StopRecording returns at once without this flag, and the rebuild would not happen.
        Recording = true;
        StopRecording();
        return;
    }
    ReattachWindows();
    Run();
}

void TTwinloomPlaybackGraph::DrainRecording() {
    if (!MediaControl) return;
    OAFilterState state = State_Stopped;
    // A zero timeout asks for the state without waiting for a transition to finish.
    MediaControl->GetState(0, &state);
    if (state == State_Stopped || FAILED(MediaControl->Pause())) return;
    // Paused, the live source delivers nothing more, while the buffers go on handing what they hold to
    // the writer. A stop right away would discard it: frames neither written nor counted as dropped.
    auto inUse = [](IMSBConfig* buffer) {
        int n = 0;
        // A missing buffer or a failed query counts as empty, so neither can hold up the wait
        // below.
        return buffer && SUCCEEDED(buffer->GetParameter(MSBParam_BuffersInUse, &n)) ? n : 0;
    };
    for (DWORD start = GetTickCount(); inUse(EncoderBuffer.Get()) + inUse(DiskBuffer.Get()) > 0; Sleep(10)) {
        if (GetTickCount() - start > kDrainTimeoutMs) break;  // a writer that does not move on: stop anyway
    }
}

void TTwinloomPlaybackGraph::StopRecording() {
    if (!Recording) return;
    DrainRecording();
    // The returned state is ignored: the drain may have just paused the graph, and SavedState
    // holds the one to go back to.
    SaveStateAndStop();
    TearDownCaptureGraph();
    BuildCaptureGraph(nullptr);
    ReattachWindows();
    RestoreState(SavedState);
}

HRESULT TTwinloomPlaybackGraph::Run() { return TStereoLivePlaybackGraph::Run(); }

// Ending a recording does not leave the graph stopped as such: if it was running before the
// recording, it is queued to run again.
HRESULT TTwinloomPlaybackGraph::Stop() {
    if (Recording) {
        StopRecording();
        return S_OK;
    }
    return TStereoLivePlaybackGraph::Stop();
}

HRESULT TTwinloomPlaybackGraph::StopWhenReady() {
    if (Recording) {
        StopRecording();
        return S_OK;
    }
    return TStereoLivePlaybackGraph::StopWhenReady();
}

// Reports success without pausing, so a recording has no gap. DrainRecording calls MediaControl
// directly and is not held back by this.
HRESULT TTwinloomPlaybackGraph::Pause() { return Recording ? S_OK : TStereoLivePlaybackGraph::Pause(); }

void TTwinloomPlaybackGraph::FastForward(double rate) {
    if (!Recording) TStereoLivePlaybackGraph::FastForward(rate);
}

void TTwinloomPlaybackGraph::Rewind(double rate) {
    if (!Recording) TStereoLivePlaybackGraph::Rewind(rate);
}

void TTwinloomPlaybackGraph::StepForward() {
    if (!Recording) TStereoLivePlaybackGraph::StepForward();
}

void TTwinloomPlaybackGraph::StepBackward() {
    if (!Recording) TStereoLivePlaybackGraph::StepBackward();
}

void TTwinloomPlaybackGraph::TearDownCaptureGraph() {
    // Cleared here so that a build after the teardown is a plain one unless StartRecording sets it
    // again.
    Recording = false;
    EncoderBuffer.Reset();
    DiskBuffer.Reset();
    TStereoLivePlaybackGraph::TearDownCaptureGraph();
}

// On false the buffer fields may already be filled; only Captured is missing.
bool TTwinloomPlaybackGraph::GetStatistics(TRecordingStatistics& s) {
    s = TRecordingStatistics();
    auto parameter = [](IMSBConfig* buffer, int code) {
        int value = 0;
        return SUCCEEDED(buffer->GetParameter(code, &value)) ? value : 0;
    };
    auto full = [&](IMSBConfig* buffer) {
        return twgraphs::BufferIsFull(parameter(buffer, MSBParam_BufferCount), parameter(buffer, MSBParam_BuffersInUse));
    };
    s.DiskTooSlow = DiskBuffer && full(DiskBuffer.Get());
    s.EncoderTooSlow = EncoderBuffer && full(EncoderBuffer.Get());
    // With both buffers present, the drop count is taken from the encoder's, otherwise from the
    // disk's.
    IMSBConfig* first = EncoderBuffer && DiskBuffer ? EncoderBuffer.Get() : DiskBuffer.Get();
    int dropped = 0;
    if (first && SUCCEEDED(first->GetParameter(MSBParam_DroppedSamples, &dropped))) s.Dropped = dropped;
    int captured = 0;
    if (!FilterConfig || FAILED(FilterConfig->GetProperty(TWProperty_FramesProcessed, &captured))) return false;
    s.Captured = captured;
    return true;
}

bool TTwinloomPlaybackGraph::GetOutputFormat(int& width, int& height, int& colorspace, int& reserved, int& layout,
                                             int64_t& frameTime) {
    REFERENCE_TIME time = 0;
    // Success codes other than S_OK also count as no format, and frameTime is then left untouched.
    if (!FilterConfig || FilterConfig->GetOutputFormat(&width, &height, &colorspace, &reserved, &layout, &time) != S_OK)
        return false;
    frameTime = time;
    return true;
}

std::wstring TTwinloomPlaybackGraph::GetFormatText() {
    int w, h, colorspace, reserved, layout;
    int64_t frameTime;
    if (!GetOutputFormat(w, h, colorspace, reserved, layout, frameTime)) return L"";
    // For 1920, 1080 and colorspace 1 this gives "1920 x 1080, YUY2 (YUV 4:2:2)". An unlisted
    // colorspace adds an empty name after the comma.
    return std::to_wstring(w) + L" x " + std::to_wstring(h) + L", " + GetTwinloomColorspaceName(colorspace);
}
