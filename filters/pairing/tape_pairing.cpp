/*
 * Follows each tape's position since its last recording break and compares two such positions to
 * tell which eye is behind.
 */
#include "pairing/tape_pairing.h"

#include <cstdlib>

namespace tw {

namespace {

constexpr int32_t kSteadyWindow = 10;

}  // namespace

void TrackTape(const FrameMetadata& m, TimecodeRate* rate, TapeTrack* side, bool* continuity) {
  *rate = NextTimecodeRate(*rate, m.TimecodeFrames);
  if (m.RecordingBreak) {
    side->counter = 0;
    side->record = m;
    *continuity = true;
    return;
  }
  const int32_t d = TimecodeToFrames(*rate, RecordTimecode(m)) - TimecodeToFrames(*rate, RecordTimecode(side->record));
  // The timecode distance is trusted only if it moves forward by less than kSteadyWindow: from
  // counter 5, d = 7 is taken, but d = 15 ends continuity and the counter goes to 6, counting
  // samples until the next break.
  if (*continuity && d > 0 && d >= side->counter && d - side->counter < kSteadyWindow) {
    side->counter = d;
    return;
  }
  *continuity = false;
  side->counter += 1;
}

AheadCheck DesyncTest(int32_t cs, int32_t co, bool otherWaiting, bool otherPending, bool undecided) {
  const int32_t k = otherPending ? 1 : 0;
  if (otherWaiting) return cs >= 0 && cs <= co + 2 ? AheadCheck::IfThisTapePlays : AheadCheck::No;
  if (cs != k + 2) return AheadCheck::No;
  // As cs is k + 2 here, the first test reduces to |2 - co| > 1: co = 4 passes, co = 2 only if
  // undecided is false.
  return std::abs(cs - k - co) > 1 || !undecided ? AheadCheck::IfBothTapesPlay : AheadCheck::No;
}

TapeOrder CompareTapeCounters(int32_t cs, int32_t co) {
  // Zero reverses the order: 5 against 3 puts the other behind, and so does 0 against 3.
  if ((co < cs && co != 0) || (cs == 0 && co > 0)) return TapeOrder::OtherBehind;
  if (co > cs || (co == 0 && cs > 0)) return TapeOrder::ThisBehind;
  return TapeOrder::Equal;
}

}  // namespace tw
