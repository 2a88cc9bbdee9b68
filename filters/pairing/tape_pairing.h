// Tape-mode pairing decisions: each tape's position since its last recording break, the test that
// notices one tape running ahead, and which eye is behind when two tapes pair by that position.
// Pure functions on records and counters, no Windows header.
#pragma once

#include <cstdint>

#include "tape/tape_time.h"

namespace tw {

// One tape's position since its last recording break.
struct TapeTrack {
  int32_t counter = 0;     // frames since the break
  FrameMetadata record{};  // the frame where the recording began
};

// Follows a side's record (the filter's rate mode is updated here): a break starts the count at 0
// with continuity; otherwise the count follows the timecode while it advances steadily (a step of
// less than 10 frames beyond the count), else continuity is lost and the count counts samples.
void TrackTape(const FrameMetadata& m, TimecodeRate* rate, TapeTrack* side, bool* continuity);

// What the desync test asks of the decks before the side is declared ahead.
enum class AheadCheck : uint8_t { No, IfThisTapePlays, IfBothTapesPlay };
// cs, co: this side's and the other side's counters; otherPending: the other eye of the frame is
// still missing; undecided: the recording times do not tell which tape is ahead.
AheadCheck DesyncTest(int32_t cs, int32_t co, bool otherWaiting, bool otherPending, bool undecided);

// Which eye is behind by position since the break; a counter of 0 (a break just seen) ranks above
// any positive counter.
enum class TapeOrder : uint8_t { Equal, OtherBehind, ThisBehind };
TapeOrder CompareTapeCounters(int32_t cs, int32_t co);

}  // namespace tw
