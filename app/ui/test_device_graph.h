// The graph of a device test window: one capture device, held to one format by the Enforce Format
// filter of the filter library when a format is given, rendered into a window of the program.
//
// The test window works through this interface; the live capture graph of the application stands
// behind it, and tests can put a graph of their own in its place (SetTestDeviceGraphFactory).
#pragma once

#include <functional>
#include <memory>

#include "app/ui/capture_device_source.h"

class TTestDeviceGraph {
public:
    virtual ~TTestDeviceGraph() = default;
    // Builds the graph for the device, enforcing format when it is given; raises on failure.
    virtual void Open(const TWizardDevice& device, const TWizardFormat* format) = 0;
    // Video window 0 becomes a child of owner.
    virtual void SetVideoOwner(HWND owner) = 0;
    virtual void GetVideoSize(int& width, int& height) = 0;
    virtual void SetVideoPosition(int left, int top, int width, int height) = 0;
    virtual void Run() = 0;
};

using TTestDeviceGraphFactory = std::function<std::unique_ptr<TTestDeviceGraph>()>;
std::unique_ptr<TTestDeviceGraph> CreateTestDeviceGraph();
// Replaces the graph the test windows make; an empty factory restores the program's own.
void SetTestDeviceGraphFactory(TTestDeviceGraphFactory factory);

// "Twinloom.dll" in the program's folder: the Enforce Format filter and the Metadata Reader are
// made from it without any registration.
std::wstring FilterLibraryPath();
