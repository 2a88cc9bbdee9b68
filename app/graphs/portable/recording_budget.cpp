/*
 * Clamps a recording's byte budget, so that 1 GB (1073741824) gives 53687091 and 0 gives the
 * floor, and judges buffer fullness.
 */
#include "recording_budget.h"

namespace twgraphs {

int RecordingBufferBudget(uint64_t totalPhysical) {
  uint64_t budget = totalPhysical / 20;
  if (budget > kBudgetCeiling) budget = kBudgetCeiling;
  if (budget <= kBudgetFloor) budget = kBudgetFloor;
  return static_cast<int>(budget);
}

bool BufferIsFull(int bufferCount, int buffersInUse) { return bufferCount > 2 && buffersInUse >= bufferCount - 1; }

}  // namespace twgraphs
