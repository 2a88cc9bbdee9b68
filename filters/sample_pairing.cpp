// Pairing of left and right samples into stereo output frames.
#include "filters/tw_filter.h"

void CTW::ResumeInput(int side) {
  if (side < 0 || side > 1) return;
  InterlockedExchange(&m_pacingTimeouts[side], 0);
  SetEvent(m_pacingEvents[side]);
}
