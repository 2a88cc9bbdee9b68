// Pairing decisions with arrival times given by the test (no clock, no threads).
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "pairing/frame_pairing.h"

namespace {

using tw::FramePairing;
using tw::PacingAction;
using tw::PairingOutcome;
using tw::PairingSample;

// Starts are counted from kBase: a start of 0 counts as a sample without times.
constexpr int64_t kBase = 4000000;

PairingSample Timed(int side, int64_t start, int64_t duration = 400000) {
  PairingSample s;
  s.side = side;
  s.start = kBase + start;
  s.stop = s.start + duration;
  return s;
}

PairingSample Arrived(int side, uint32_t arrivalMs, int64_t start, int64_t duration = 330000) {
  PairingSample s = Timed(side, start - kBase, duration);
  s.useTimestamps = false;
  s.hasArrival = true;
  s.arrivalMs = arrivalMs;
  return s;
}

// Feeds the samples, delivering whenever a frame is complete, as the filter does.
struct PairingRun {
  FramePairing pairing;
  int dropped[2] = {0, 0};
  int delivered = 0;
  PairingOutcome last;

  void Feed(const std::vector<PairingSample>& samples) {
    for (const PairingSample& s : samples) {
      last = pairing.Pair(s);
      dropped[0] += last.dropped[0];
      dropped[1] += last.dropped[1];
      if (pairing.FrameComplete()) {
        pairing.FrameDelivered();
        ++delivered;
      }
    }
  }
};

struct TimestampCase {
  const char* name;
  std::vector<PairingSample> samples;
  int delivered;
  int dropped0;
  int dropped1;
  // Pacing after the last sample.
  PacingAction pacing0;
  PacingAction pacing1;
  uint32_t heldMs;  // the timeout of the held side
};

// Printed in test names and failure messages.
void PrintTo(const TimestampCase& c, std::ostream* os) { *os << c.name; }

class TimestampPairing : public ::testing::TestWithParam<TimestampCase> {};

TEST_P(TimestampPairing, DropsAndHolds) {
  const TimestampCase& c = GetParam();
  PairingRun run;
  run.Feed(c.samples);
  EXPECT_EQ(run.delivered, c.delivered);
  EXPECT_EQ(run.dropped[0], c.dropped0);
  EXPECT_EQ(run.dropped[1], c.dropped1);
  EXPECT_EQ(run.last.pacing[0].action, c.pacing0);
  EXPECT_EQ(run.last.pacing[1].action, c.pacing1);
  const int held = c.pacing0 == PacingAction::Hold ? 0 : 1;
  if (run.last.pacing[held].action == PacingAction::Hold) {
    EXPECT_EQ(run.last.pacing[held].timeoutMs, c.heldMs);
  }
}

INSTANTIATE_TEST_SUITE_P(
    FrameDuration400000, TimestampPairing,
    ::testing::Values(
        // The first of a pair waits four frame durations (160 ms) for the other eye.
        TimestampCase{"FirstOfPairHeld", {Timed(0, 0)}, 0, 0, 0, PacingAction::Hold, PacingAction::Release, 160},
        TimestampCase{"CloseRightPairs", {Timed(0, 0), Timed(1, 150000)}, 1, 0, 0, PacingAction::Keep,
                      PacingAction::Keep, 0},
        TimestampCase{"ExactlyHalfPairs", {Timed(0, 0), Timed(1, 200000)}, 1, 0, 0, PacingAction::Keep,
                      PacingAction::Keep, 0},
        // Right too late: the left eye goes, the right sample is the new reference and waits.
        TimestampCase{"LateRightDropsLeft", {Timed(0, 0), Timed(1, 250000)}, 0, 1, 0, PacingAction::Release,
                      PacingAction::Hold, 160},
        TimestampCase{"NextLeftCompletes", {Timed(0, 0), Timed(1, 250000), Timed(0, 400000)}, 1, 1, 0,
                      PacingAction::Keep, PacingAction::Keep, 0},
        // Right too old: it is dropped and the left side waits again.
        TimestampCase{"OldRightDropped", {Timed(0, 0), Timed(1, -250000)}, 0, 0, 1, PacingAction::Hold,
                      PacingAction::Release, 160},
        TimestampCase{"SecondLeftBeforeRight", {Timed(0, 0), Timed(0, 400000)}, 0, 1, 0, PacingAction::Keep,
                      PacingAction::Keep, 0},
        TimestampCase{"RightFirstThenLeft", {Timed(1, 0), Timed(0, 100000)}, 1, 0, 0, PacingAction::Keep,
                      PacingAction::Keep, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimestampPairing, TapeWaitingHoldsNobody) {
  FramePairing pairing;
  PairingSample s = Timed(0, 0);
  s.tapeWaiting[1] = true;  // arrival pairing then, whose hold releases both
  PairingOutcome out = pairing.Pair(s);
  EXPECT_EQ(out.pacing[0].action, PacingAction::Release);
  EXPECT_EQ(out.pacing[1].action, PacingAction::Release);
}

TEST(TimestampPairing, LastStartIsTheComposedSample) {
  PairingRun run;
  run.Feed({Timed(0, 400000), Timed(1, 450000)});
  EXPECT_EQ(run.pairing.LastStart(0), kBase + 400000);
  EXPECT_EQ(run.pairing.LastStart(1), kBase + 450000);
  EXPECT_TRUE(run.last.compose);
  EXPECT_FALSE(run.last.prepare);  // only left samples stamp the frame
}

TEST(PacingWait, OnlyForForwardTimesAndBounded) {
  struct Case {
    int64_t start, stop, divisor;
    uint32_t ms;
  } cases[] = {
      {0, 400000, 2500, 160},           // four frame durations
      {0, 400000, 40000, 10},           // a quarter of a frame
      {400000, 400000, 2500, 0},        // no duration
      {400000, 0, 2500, 0},             // stop before start never waits
      {0, INT64_MAX / 2, 2500, tw::kMaxPacingWaitMs},
      {INT64_MIN / 2, INT64_MAX / 2, 2500, tw::kMaxPacingWaitMs},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tw::PacingWaitMs(c.start, c.stop, c.divisor), c.ms) << c.start << " " << c.stop;
  }
}

TEST(PacingWait, UntimedArrivalReleasesTheOtherSide) {
  FramePairing pairing;
  PairingSample s;
  s.side = 1;
  s.useTimestamps = false;
  PairingOutcome out = pairing.Pair(s);
  EXPECT_EQ(out.pacing[0].action, PacingAction::Release);
  EXPECT_EQ(out.pacing[1].action, PacingAction::Keep);
  EXPECT_TRUE(out.compose);
}

struct ArrivalCase {
  const char* name;
  uint32_t base;        // timer reading of the first left sample
  uint32_t period;      // ms between frames on both sides
  uint32_t rightDelay;  // ms the right sample comes after the left one
  int dropped0;
  int dropped1;
  int delivered;
};

// Printed in test names and failure messages.
void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }

class ArrivalPairing : public ::testing::TestWithParam<ArrivalCase> {};

// Two frames; the second is judged against the periods of the first.
TEST_P(ArrivalPairing, LimitFromThePeriods) {
  const ArrivalCase& c = GetParam();
  const int64_t duration = int64_t{c.period} * 10000;
  PairingRun run;
  run.Feed({Arrived(0, c.base, duration, duration), Arrived(1, c.base + c.rightDelay, duration, duration)});
  ASSERT_EQ(run.delivered, 1);
  run.Feed({Arrived(0, c.base + c.period, 2 * duration, duration),
            Arrived(1, c.base + c.period + c.rightDelay, 2 * duration, duration)});
  EXPECT_EQ(run.dropped[0], c.dropped0);
  EXPECT_EQ(run.dropped[1], c.dropped1);
  EXPECT_EQ(run.delivered, c.delivered);
}

INSTANTIATE_TEST_SUITE_P(
    Periods, ArrivalPairing,
    ::testing::Values(
        // 33 ms periods: limit 24.75 ms.
        ArrivalCase{"Late30msDropsLeft", 1000, 33, 30, 1, 0, 1},
        ArrivalCase{"Late20msPairs", 1000, 33, 20, 0, 0, 2},
        // 5 ms periods: the limit is raised to 8 ms.
        ArrivalCase{"ShortPeriod7msPairs", 1000, 5, 7, 0, 0, 2},
        ArrivalCase{"ShortPeriod9msDropsLeft", 1000, 5, 9, 1, 0, 1},
        // Across the 49.7-day wrap of the millisecond timer.
        ArrivalCase{"WrapPairs", 0xFFFFFFF0u, 33, 20, 0, 0, 2},
        ArrivalCase{"WrapStillDropsLateLeft", 0xFFFFFFF0u, 33, 30, 1, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArrivalPairing, LeftLateDropsRight) {
  // The right eye comes first and the left one 30 ms later: the right eye is too old.
  PairingRun run;
  const int64_t d = 330000;
  run.Feed({Arrived(1, 1000, d, d), Arrived(0, 1030, d, d)});
  run.Feed({Arrived(1, 1033, 2 * d, d), Arrived(0, 1063, 2 * d, d)});
  EXPECT_EQ(run.dropped[0], 0);
  EXPECT_EQ(run.dropped[1], 1);
}

TEST(ArrivalPairing, UnmeasuredArrivalsNeverDrop) {
  // With time stamps on, arrival pairing sees no arrival times: nothing is judged by them.
  PairingRun run;
  for (int frame = 0; frame < 4; ++frame) {
    PairingSample left = Arrived(0, 0, 0, 0), right = Arrived(1, 0, 0, 0);
    left.hasArrival = right.hasArrival = false;
    left.start = right.start = 0;
    left.stop = right.stop = 0;
    run.Feed({left, right});
  }
  EXPECT_EQ(run.delivered, 4);
  EXPECT_EQ(run.dropped[0] + run.dropped[1], 0);
}

TEST(FramePairing, EyeNotComposedKeepsTheFrameOpen) {
  FramePairing pairing;
  pairing.Pair(Timed(0, 0));
  pairing.EyeNotComposed(0);
  pairing.Pair(Timed(1, 0));
  EXPECT_FALSE(pairing.FrameComplete());
  EXPECT_TRUE(pairing.Pending(0));
  pairing.AbandonFrame();
  EXPECT_TRUE(pairing.Pending(1));
}

}  // namespace
