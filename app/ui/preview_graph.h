// What the main window asks of its live preview graph. The product graph of the application's graphs
// stands behind it in the program; tests of the window give it a graph of their own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/toolkit/toolkit_platform.h"

class TGraph;

struct TPreviewStatistics {
    int Captured = -1;  // frames the capture filter processed; -1 unknown
    int Dropped = -1;   // frames the recording dropped; -1 unknown
    bool EncoderTooSlow = false;
    bool DiskTooSlow = false;
};

// Asked for the encoding branch and the file name of a recording (see the recording dialog). False
// cancels the recording.
using TPreviewChooseEncoder =
    std::function<bool(ICaptureGraphBuilder2* builder, ComPtr<IPin>& pin, std::wstring& fileName)>;

class TPreviewGraph {
public:
    virtual ~TPreviewGraph() = default;

    // Builds the graph on the video input device of that friendly name.
    virtual void Open(const std::wstring& deviceName, bool usePrismat) = 0;
    virtual void SetVideoOwner(int index, HWND parent) = 0;
    virtual void SetVideoPosition(int index, int left, int top, int width, int height) = 0;
    virtual void GetVideoSize(int& width, int& height) = 0;

    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    virtual void FastForward(double rate) = 0;
    virtual void Rewind(double rate) = 0;
    virtual void StepForward() = 0;
    virtual void StepBackward() = 0;
    virtual bool CanStop() = 0;
    virtual bool CanFastForward() = 0;
    virtual bool CanRewind() = 0;
    virtual bool CanStepForward() = 0;
    virtual bool CanStepBackward() = 0;

    virtual bool Recording() = 0;
    virtual void SetOnChooseEncoder(TPreviewChooseEncoder chooser) = 0;
    virtual void StartRecording() = 0;
    virtual void StopRecording() = 0;
    virtual bool GetStatistics(TPreviewStatistics& statistics) = 0;
    virtual std::wstring GetFormatText() = 0;

    virtual void AddToRot() = 0;
    virtual bool ShowDeviceProperties(HWND parent) = 0;
    virtual void ShowFormatProperties(HWND parent) = 0;
    // The graph core under it (for the filter list); null when there is none.
    virtual TGraph* Core() = 0;
};

// The product graph on the stereo capture device. Raises when the program was built without it.
std::unique_ptr<TPreviewGraph> CreateTwinloomPreviewGraph();
