// Memory a recording's Media Sample Buffer may take: a twentieth of the machine's physical memory,
// at least 1000000 and at most 100000000 bytes.
#pragma once

#include <cstdint>

namespace twgraphs {

inline constexpr int kRecordingBufferLimit = 50;  // samples per buffer
inline constexpr uint64_t kBudgetFloor = 1000000;
inline constexpr uint64_t kBudgetCeiling = 100000000;

// totalPhysical 0 stands for a failed memory query.
int RecordingBufferBudget(uint64_t totalPhysical);

// A buffer counts as full when it has more than two sample buffers and at most one of them is free.
bool BufferIsFull(int bufferCount, int buffersInUse);

}  // namespace twgraphs
