// TTwinloomPlaybackGraph: the live graph on the system's own stereo capture device "Twinloom", which
// can switch into recording: the graph is rebuilt with a recording chain behind the Smart Tee's capture
// output (Media Sample Buffers from the filter library file, an optional encoder, AVI Mux, File Writer).
// While a recording runs, Stop ends it and the tape commands are ignored.
//
// Threads: the user interface's thread; GetStatistics is polled by a timer while the filters stream.
#pragma once

#include <functional>
#include <string>

#include "app/graphs/live_playback_graph.h"
#include "shared/msb_config.h"

// Asked for the encoding branch and the file name once the first buffer is connected. pin is the
// buffer's output on entry; the chooser may connect filters to it and set it to the pin that is to feed
// the AVI Mux (unchanged: uncompressed). False cancels the recording.
using TChooseEncoderEvent =
    std::function<bool(ICaptureGraphBuilder2* builder, ComPtr<IPin>& pin, std::wstring& fileName)>;

struct TRecordingStatistics {
    int Captured = -1;  // frames the capture filter processed; -1 unknown
    int Dropped = -1;   // samples the first buffer dropped because it was full; -1 unknown
    bool EncoderTooSlow = false;
    bool DiskTooSlow = false;
};

// "UYVY (YUV 4:2:2)", "YUY2 (YUV 4:2:2)", "HDYC (HD YUV 4:2:2)", "RGB 24", "RGB 32"; "" otherwise.
std::wstring GetTwinloomColorspaceName(int colorspace);

class TTwinloomPlaybackGraph : public TStereoLivePlaybackGraph {
public:
    TTwinloomPlaybackGraph() = default;
    ~TTwinloomPlaybackGraph() override;

    // Opens the first video input device whose friendly name is name, exactly.
    void Open(const std::wstring& name, bool usePrismat);
    void StartRecording();
    void StopRecording();
    bool GetStatistics(TRecordingStatistics& statistics);
    bool GetOutputFormat(int& width, int& height, int& colorspace, int& reserved, int& layout, int64_t& frameTime);
    std::wstring GetFormatText();

    HRESULT Run() override;
    HRESULT Stop() override;
    HRESULT StopWhenReady() override;
    HRESULT Pause() override;
    void FastForward(double rate) override;
    void Rewind(double rate) override;
    void StepForward() override;
    void StepBackward() override;
    void TearDownCaptureGraph() override;
    void AddRecordingBranch(IPin* pin) override;

protected:
    // While a recording is built, the stream through the Smart Tee takes a FORMAT_VideoInfo type when the
    // capture output offers one: the AVI Mux takes no other video format, and the tee hands its outputs
    // only the type of its input.
    HRESULT ConnectToSmartTee(IPin* output, IPin* teeInput) override;

public:

    bool Recording = false;
    TChooseEncoderEvent OnChooseEncoder;
    OAFilterState SavedState = State_Stopped;
    ComPtr<ITWConfig> FilterConfig;
    ComPtr<IMSBConfig> EncoderBuffer;
    ComPtr<IMSBConfig> DiskBuffer;

    // The physical memory the buffers are sized from (tests give their own).
    std::function<uint64_t()> PhysicalMemory;
    // The filter library file ("Twinloom.dll" beside the program unless set).
    std::wstring LibraryPath;

private:
    ComPtr<IBaseFilter> AddBuffer(int budget, ComPtr<IMSBConfig>& config);
    void ReattachWindows();
    // Pauses a running recording and waits until the buffers have handed on what they hold.
    void DrainRecording();
    static constexpr DWORD kDrainTimeoutMs = 10000;
    bool m_cancelled = false;
};
