// The graph of a device test window: one capture device, held to one format by the Enforce Format
// filter of the filter library when a format is given, with a Metadata Reader for DV and HDV sources.
//
// The test window works through TTestWindowGraph, so that tests can put a graph of their own in its
// place (SetTestWindowGraphFactory); the program's own is TTestDeviceGraph, the live capture graph.
#pragma once

#include <functional>
#include <memory>

#include "app/graphs/live_playback_graph.h"
#include "app/ui/capture_device_source.h"

class TTestDeviceGraph : public TStereoLivePlaybackGraph {
public:
    ~TTestDeviceGraph() override { ShutDown(); }
    // Builds the graph for the device, enforcing format when it is given; raises on failure.
    void Open(const TCaptureDevice& device, const TCaptureFormat* format);
    // Adds the Metadata Reader before the capture pin is rendered; the preferred format is not used.
    void BuildCaptureGraph(const TCaptureFormat* format) override;
};

// What the test window asks of its graph; every call raises on failure.
class TTestWindowGraph {
public:
    virtual ~TTestWindowGraph() = default;
    virtual void Open(const TWizardDevice& device, const TWizardFormat* format) = 0;
    // Video window 0 becomes a child of owner.
    virtual void SetVideoOwner(HWND owner) = 0;
    virtual void GetVideoSize(int& width, int& height) = 0;
    virtual void SetVideoPosition(int left, int top, int width, int height) = 0;
    virtual void Run() = 0;
};

using TTestWindowGraphFactory = std::function<std::unique_ptr<TTestWindowGraph>()>;
std::unique_ptr<TTestWindowGraph> CreateTestWindowGraph();
// Replaces the graph the test windows make; an empty factory restores the program's own.
void SetTestWindowGraphFactory(TTestWindowGraphFactory factory);

// "Twinloom.dll" in the program's folder: the Enforce Format filter and the Metadata Reader are
// made from it without any registration.
std::wstring FilterLibraryPath();
