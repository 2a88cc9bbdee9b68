// The commands a graph's worker thread executes, and the application's own graph events.
#pragma once

#include <cstdint>

#include "app/toolkit/toolkit_platform.h"

enum GraphCommand : uint8_t {
    gcRun = 0,
    gcStop = 1,
    gcStopWhenReady = 2,
    gcPause = 3,
    gcSeek = 4,          // data: 64-bit position, 100 ns
    gcNone = 5,
    gcFastForward = 6,   // data: 64-bit floating-point rate
    gcRewind = 7,        // data: 64-bit floating-point rate
    gcNotifyState = 8,
    gcSleep = 9,         // data: 32-bit milliseconds (10 ms without data)
};

// A queued command. Its data block comes from the run-time heap (malloc) and belongs to the command;
// whoever takes the command from the queue frees the block through TGraph::FreeCommandData.
struct TCommandData {
    uint8_t Command = gcNone;
    void* Data = nullptr;
};

// Event codes posted into the graph manager's own event queue (above EC_USER).
inline constexpr long EC_GRAPH_RECONNECTED = 0x8065;  // param 1: filter state saved before the rebuild
inline constexpr long EC_VIDEO_SIZE_CHANGED_APP = 0x8066;  // param 1: new width << 16 | height; param 2: old
inline constexpr long EC_GRAPH_STATE = 0x8067;        // param 1: 0 stopped, 1 paused, 2 running
