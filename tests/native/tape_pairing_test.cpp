// Tape-mode pairing: tracking since a break, the desync test and pairing by position.
#include <gtest/gtest.h>

#include "pairing/frame_pairing.h"
#include "pairing/tape_pairing.h"

namespace {

using tw::AheadCheck;
using tw::TapeOrder;

// Fields not set here are zero, so the timecodes in these tests lie within the first minute of
// hour 0.
FrameMetadata Frame(uint8_t s, uint8_t f, bool brk = false) {
  FrameMetadata m{};
  m.TimecodeSeconds = s;
  m.TimecodeFrames = f;
  m.RecordingBreak = brk ? 1 : 0;
  return m;
}

// The rate, the track and the continuity flag carry over from call to call, so each step depends
// on those before it and the calls can't be reordered.
TEST(TapeTracking, CountsFromTheBreakAndLosesContinuityOnAJump) {
  tw::TimecodeRate rate = tw::TimecodeRate::Unknown;
  tw::TapeTrack side;
  bool continuity = false;
  tw::TrackTape(Frame(9, 3), &rate, &side, &continuity);
  EXPECT_FALSE(continuity) << "before any break";
  EXPECT_EQ(1, side.counter) << "counting samples";
  tw::TrackTape(Frame(10, 0, true), &rate, &side, &continuity);
  EXPECT_TRUE(continuity);
  // The break itself is position 0, and from here on the counter is the distance from it.
  EXPECT_EQ(0, side.counter);
  tw::TrackTape(Frame(10, 1), &rate, &side, &continuity);
  // At 25 frames per second 10:01 is frame 251 and the break at 10:00 is frame 250, which gives 1.
  EXPECT_EQ(1, side.counter);
  tw::TrackTape(Frame(10, 2), &rate, &side, &continuity);
  EXPECT_EQ(2, side.counter);
  tw::TrackTape(Frame(10, 2), &rate, &side, &continuity);
  EXPECT_TRUE(continuity) << "a repeated frame keeps the count";
  EXPECT_EQ(2, side.counter);
  tw::TrackTape(Frame(10, 15), &rate, &side, &continuity);  // d = 15, 13 beyond the count
  EXPECT_FALSE(continuity);
  // Once continuity is lost the counter goes up by one per sample again, from 2 to 3, and does not
  // take over the distance of 15.
  EXPECT_EQ(3, side.counter);
  EXPECT_EQ(tw::TimecodeRate::Frames25, rate);
}

// Frame number 29 can't occur at 25 frames per second, so it settles the rate; the later frame
// number 3 would fit both rates and must not switch it back.
TEST(TapeTracking, FramesAbove24SwitchToDropFrameForGood) {
  tw::TimecodeRate rate = tw::TimecodeRate::Unknown;
  tw::TapeTrack side;
  bool continuity = false;
  tw::TrackTape(Frame(0, 29), &rate, &side, &continuity);
  tw::TrackTape(Frame(1, 3), &rate, &side, &continuity);
  EXPECT_EQ(tw::TimecodeRate::DropFrame30, rate);
}

// The values go to DesyncTest in the order of these fields. Three flags stand side by side, so a
// swapped pair would still compile and test something else.
struct DesyncCase {
  const char* name;
  int32_t cs, co;
  bool otherWaiting, otherPending, undecided;
  AheadCheck expected;
};

class DesyncTestTable : public testing::TestWithParam<DesyncCase> {};

TEST_P(DesyncTestTable, Decides) {
  const DesyncCase& c = GetParam();
  EXPECT_EQ(c.expected, tw::DesyncTest(c.cs, c.co, c.otherWaiting, c.otherPending, c.undecided));
}

// The first two rows differ in otherPending: without it 2 against 0 is enough for a check, with it
// the check comes at 3. Equal counters ask for a check only when undecided is false. With
// otherWaiting set, 0 against 3 asks about this tape alone and 9 against 3 asks nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesyncTestTable,
    testing::Values(DesyncCase{"TwoPastTheBreakOtherFarBehind", 2, 0, false, false, true, AheadCheck::IfBothTapesPlay},
                    DesyncCase{"ThreeWhenTheOtherEyeIsMissing", 3, 0, false, true, true, AheadCheck::IfBothTapesPlay},
                    DesyncCase{"TwoButTheOtherEyeIsMissing", 2, 0, false, true, true, AheadCheck::No},
                    DesyncCase{"InStepAndUndecided", 2, 2, false, false, true, AheadCheck::No},
                    DesyncCase{"InStepButTimesDecide", 2, 2, false, false, false, AheadCheck::IfBothTapesPlay},
                    DesyncCase{"NotTwoPastTheBreak", 5, 0, false, false, true, AheadCheck::No},
                    DesyncCase{"OtherWaitingAndThisNotFarAhead", 0, 3, true, false, true, AheadCheck::IfThisTapePlays},
                    DesyncCase{"OtherWaitingAndThisFarAhead", 9, 3, true, false, true, AheadCheck::No}),
    [](const testing::TestParamInfo<DesyncCase>& i) { return i.param.name; });

// A counter of 0 is what a track has right at a break. It compares as ahead of any positive
// counter, so 0 against 120 reports the other side as behind, and only 0 against 0 is equal.
TEST(TapeOrderTest, ZeroRanksAboveAnyPositiveCounter) {
  EXPECT_EQ(TapeOrder::OtherBehind, tw::CompareTapeCounters(5, 3));
  EXPECT_EQ(TapeOrder::ThisBehind, tw::CompareTapeCounters(3, 5));
  EXPECT_EQ(TapeOrder::OtherBehind, tw::CompareTapeCounters(0, 120));
  EXPECT_EQ(TapeOrder::ThisBehind, tw::CompareTapeCounters(120, 0));
  EXPECT_EQ(TapeOrder::Equal, tw::CompareTapeCounters(7, 7));
  EXPECT_EQ(TapeOrder::Equal, tw::CompareTapeCounters(0, 0));
}

// The two sides start one unit apart and last equally long, so their times overlap almost fully
// and the tape order passed in is what tells the steps apart.
tw::PairingSample TapeSample(int side, TapeOrder order) {
  tw::PairingSample s;
  s.side = side;
  s.start = 4000000 + side;
  s.stop = s.start + 400000;
  s.tape = order;
  return s;
}

// The pairing object remembers the sample it holds between calls, so the three calls form one
// sequence. Side 0 is the left eye and side 1 the right, and the outcome's arrays are indexed by
// side.
TEST(TapePairing, TheEyeBehindIsDroppedAndTheOtherHeld) {
  tw::FramePairing pairing;
  // Right first (counter 3), then left (counter 5): the right eye is behind.
  tw::PairingOutcome first = pairing.Pair(TapeSample(1, TapeOrder::ThisBehind));
  EXPECT_EQ(tw::PacingAction::Hold, first.pacing[1].action) << "the first of a pair waits for the other";
  EXPECT_EQ(tw::kTapeHoldMs, first.pacing[1].timeoutMs);
  tw::PairingOutcome second = pairing.Pair(TapeSample(0, TapeOrder::OtherBehind));
  // The left sample arrives with the news that the right one is behind, so the one right sample
  // held so far is dropped and the left one waits in its place.
  EXPECT_EQ(1, second.dropped[1]);
  EXPECT_EQ(tw::PacingAction::Hold, second.pacing[0].action);
  EXPECT_EQ(tw::kTapeHoldMs, second.pacing[0].timeoutMs);
  // A picture is composed although the frame is not complete yet.
  EXPECT_TRUE(second.compose);
  EXPECT_FALSE(pairing.FrameComplete());
  tw::PairingOutcome third = pairing.Pair(TapeSample(1, TapeOrder::Equal));
  EXPECT_TRUE(pairing.FrameComplete()) << "equal counters form the frame";
  EXPECT_EQ(tw::PacingAction::Keep, third.pacing[1].action);
  // The match ends the wait on both sides: the left eye, held since the second call, gets its new
  // pacing in the outcome of the right eye's call.
  EXPECT_EQ(tw::PacingAction::Keep, third.pacing[0].action);
}

}  // namespace
