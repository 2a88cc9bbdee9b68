// TStereoLivePlaybackGraph: one video capture device in a running preview graph. Open builds the graph
// (capture graph builder, graph manager, device filter), normalises the stereo capture filter's layout
// to one combined stream, and builds everything behind the capture pin: an optional intermediate
// filter, a Smart Tee whose preview output is rendered, the demultiplexer pins of transport-stream
// sources, and the hook for a recording branch on the tee's capture output. A tape device's transport
// and timecode replace the graph's transport and position.
//
// Threads: every operation runs on the user interface's thread; the command thread only carries out
// the state change that RestoreState queues.
#pragma once

#include <string>

#include <edevdefs.h>

#include "app/graphs/capture_devices.h"
#include "app/graphs/stereo_playback_graph.h"
#include "shared/tw_config.h"

class TStereoLivePlaybackGraph : public TStereoPlaybackGraph {
public:
    TStereoLivePlaybackGraph() = default;
    ~TStereoLivePlaybackGraph() override;

    // Builds and fills the graph for the device; leaves it stopped. format may be NULL.
    void Open(const TCaptureDevice& device, IBaseFilter* intermediateFilter, const std::wstring& intermediateName,
              bool usePrismat, const TCaptureFormat* format);

    virtual void BuildCaptureGraph(const TCaptureFormat* format);  // slot 58
    virtual void TearDownCaptureGraph();                           // slot 59
    virtual void AddRecordingBranch(IPin* pin) {}                  // slot 60

    // Returns for the accepted render results, raises otherwise.
    void CheckRenderResult(HRESULT result);
    bool ShowDeviceProperties(HWND parentWindow);
    // The capture pin's format pages around a rebuild. parentWindow's top-level window is disabled
    // while the frame is up. A failed rebuild tears the graph down and marks it closed (Closed()), so
    // that the caller unloads it, and the exception passes on.
    void ShowFormatProperties(HWND parentWindow);
    bool Closed() const { return m_closed; }

    // Transport and position, through the tape when the device has one.
    int64_t GetCurrentPosition() override;
    std::wstring GetCurrentPositionText() override;
    bool CanStop() override { return static_cast<bool>(Transport); }
    bool CanFastForward() override { return static_cast<bool>(Transport); }
    bool CanRewind() override { return static_cast<bool>(Transport); }
    bool CanStepForward() override { return static_cast<bool>(Transport); }
    bool CanStepBackward() override { return static_cast<bool>(Transport); }
    HRESULT Run() override;
    HRESULT Stop() override;
    HRESULT StopWhenReady() override;
    HRESULT Pause() override;
    void FastForward(double rate) override;
    void Rewind(double rate) override;
    void StepForward() override;
    void StepBackward() override;

    void ChangeViewingMethod(const twgraphs::StereoSettings& settings, bool forceHardReconnect, bool notifySizeChange,
                             bool notifyReconnect) override;
    void GetVideoSize(int& width, int& height) override;
    void UsePrismatClock() override {}
    bool GetSourceLayout(int& layout) override;
    bool GetSourceSwapped(bool& swapped) override;
    bool GetSourceDeinterlace(bool& deinterlace) override;

    ComPtr<IAMExtTransport> Transport;
    ComPtr<IAMExtDevice> ExtDevice;
    ComPtr<IAMTimecodeReader> TimecodeReader;
    ComPtr<IAMVfwCaptureDialogs> VfwDialogs;
    ComPtr<IBaseFilter> IntermediateFilter;
    ComPtr<ITWConfig> Config;
    std::wstring IntermediateName;
    bool IsStreamSource = false;
    ComPtr<ICaptureGraphBuilder2> CaptureBuilder;
    ComPtr<IBaseFilter> CaptureFilter;
    bool UsePrismat = true;

private:
    void LogCurrentFormat();
    void NormaliseLayout();
    void ApplyPreferredFormat(IPin* capturePin, const TCaptureFormat& format);
    void AddDemultiplexerPins();
    void ConnectIntermediate(ComPtr<IPin>& current);
    void TakeGraphInterfaces();
    HRESULT RenderCurrentPin(IPin* pin);
    ComPtr<IPin> FindUnconnectedPin(IBaseFilter* filter, PIN_DIRECTION direction, int index);

protected:
    // The connection of the capture output to the Smart Tee's input (the graph's ConnectPins).
    virtual HRESULT ConnectToSmartTee(IPin* output, IPin* teeInput) { return ConnectPins(output, teeInput); }

private:
    bool ReadTimecode(DWORD& frames);

    bool m_closed = false;
};

// Removes every filter downstream of filter, the farthest first, logging each step.
void RemoveDownstreamFilters(TGraph& graph, IBaseFilter* filter);
