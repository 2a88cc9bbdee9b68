// Timecode counts, deck timecodes and recording times as seconds.
#include <gtest/gtest.h>

#include "tape/tape_time.h"
#include "tape_streams.h"

namespace {

using tw::Timecode;
using tw::TimecodeRate;

// The timecode is written as hours, minutes, seconds, frames; the last field is the expected count
// since 00:00:00:00.
struct TimecodeCase {
  const char* name;
  TimecodeRate rate;
  Timecode tc;
  int32_t frames;
};

class TimecodeToFramesTest : public testing::TestWithParam<TimecodeCase> {};

TEST_P(TimecodeToFramesTest, Counts) {
  const TimecodeCase& c = GetParam();
  EXPECT_EQ(tw::TimecodeToFrames(c.rate, c.tc), c.frames);
}

// Drop-frame counting skips two frame numbers each minute except every tenth. One minute and 2
// frames is 1802 - 2 = 1800, ten minutes are 18000 - 18 = 17982 and an hour is 108000 - 108 =
// 107892. An unknown rate gives 0 for any timecode.
INSTANTIATE_TEST_SUITE_P(
    Rates, TimecodeToFramesTest,
    testing::Values(TimecodeCase{"Pal1Hour", TimecodeRate::Frames25, {1, 0, 0, 0}, 90000},
                    TimecodeCase{"Pal10s1f", TimecodeRate::Frames25, {0, 0, 10, 1}, 251},
                    TimecodeCase{"DropFrameMinute1", TimecodeRate::DropFrame30, {0, 1, 0, 2}, 1800},
                    TimecodeCase{"DropFrameMinute10", TimecodeRate::DropFrame30, {0, 10, 0, 0}, 17982},
                    TimecodeCase{"DropFrameHour", TimecodeRate::DropFrame30, {1, 0, 0, 0}, 107892},
                    TimecodeCase{"DropFrameBeforeMinute", TimecodeRate::DropFrame30, {0, 0, 59, 29}, 1799},
                    TimecodeCase{"UnknownRate", TimecodeRate::Unknown, {1, 2, 3, 4}, 0},
                    // The largest byte fields stay inside 32 bits.
                    TimecodeCase{"ByteMaximum", TimecodeRate::DropFrame30, {255, 255, 255, 255}, 27978905}),
    [](const testing::TestParamInfo<TimecodeCase>& i) { return i.param.name; });

// The counts lie on both sides of the places where the numbering jumps or carries: the first
// second at 25 frames, the first minute at 1800, the tenth at 17982 and the hour at 107892 in
// drop-frame counting.
TEST(TimecodeToFramesTest, SynthesisedTimecodesCountBack) {
  for (TimecodeRate rate : {TimecodeRate::Frames25, TimecodeRate::DropFrame30})
    for (int32_t n : {0, 1, 24, 25, 1799, 1800, 1801, 17981, 17982, 17983, 107891, 107892, 250000})
      EXPECT_EQ(tw::TimecodeToFrames(rate, tw::test::FramesToTimecode(rate, n)), n) << int(rate) << " " << n;
}

// Frame number 24 is the last one that exists at 25 frames per second, so 25 is the first proof of
// the other rate. A low number proves nothing and leaves drop-frame in place.
TEST(TimecodeRateTest, DropFrameIsForGood) {
  EXPECT_EQ(tw::NextTimecodeRate(TimecodeRate::Unknown, 24), TimecodeRate::Frames25);
  EXPECT_EQ(tw::NextTimecodeRate(TimecodeRate::Unknown, 25), TimecodeRate::DropFrame30);
  EXPECT_EQ(tw::NextTimecodeRate(TimecodeRate::Frames25, 29), TimecodeRate::DropFrame30);
  EXPECT_EQ(tw::NextTimecodeRate(TimecodeRate::DropFrame30, 3), TimecodeRate::DropFrame30);
}

// Each byte holds two decimal digits, with the hours in the top byte: 0x23 is read as 23 minutes.
TEST(DeviceTimecodeTest, BcdNibbles) {
  const Timecode tc = tw::DecodeDeviceTimecode(0x01234512);
  EXPECT_EQ(tc.hours, 1);
  EXPECT_EQ(tc.minutes, 23);
  EXPECT_EQ(tc.seconds, 45);
  EXPECT_EQ(tc.frames, 12);
  const Timecode garbage = tw::DecodeDeviceTimecode(0xFFFFFFFF);
  // Nothing is masked or refused here: 0xFF is 15 x 10 + 15 = 165, which still fits a byte.
  EXPECT_EQ(garbage.hours, 165);
}

// The time of day defaults to midnight, so the date tests can leave it out.
FrameMetadata Recorded(uint16_t year, uint8_t month, uint8_t day, uint8_t h = 0, uint8_t m = 0, uint8_t s = 0) {
  FrameMetadata r{};
  r.Year = year;
  r.Month = month;
  r.Day = day;
  r.RecordingHours = h;
  r.RecordingMinutes = m;
  r.RecordingSeconds = s;
  return r;
}

// ASSERT_TRUE returns without a value and so can't be used in this function. A missing time is
// recorded as a failure and the test goes on with 0.
int64_t Seconds(const FrameMetadata& r) {
  auto s = tw::RecordingTimeToSeconds(r);
  EXPECT_TRUE(s.has_value());
  return s.value_or(0);
}

TEST(RecordingTimeTest, DifferencesAreTrueAcrossMonthsAndYears) {
  // The count starts at 1 January 1970, and no time zone is applied.
  EXPECT_EQ(Seconds(Recorded(1970, 1, 1)), 0);
  // 13587 days x 86400 = 1173916800, and 14:30:05 adds 52205.
  EXPECT_EQ(Seconds(Recorded(2007, 3, 15, 14, 30, 5)), 1173969005);
  // One second across the end of a month, of February in a leap year, of a year.
  EXPECT_EQ(Seconds(Recorded(2007, 5, 1)) - Seconds(Recorded(2007, 4, 30, 23, 59, 59)), 1);
  EXPECT_EQ(Seconds(Recorded(2008, 3, 1)) - Seconds(Recorded(2008, 2, 29, 23, 59, 59)), 1);
  EXPECT_EQ(Seconds(Recorded(2000, 1, 1)) - Seconds(Recorded(1999, 12, 31, 23, 59, 59)), 1);
  // Years far past 2038 do not wrap.
  EXPECT_EQ(Seconds(Recorded(2089, 1, 2)) - Seconds(Recorded(2089, 1, 1)), 86400);
  // The result needs 64 bits: a caller that stores it in 32 bits would overflow for such a year.
  EXPECT_GT(Seconds(Recorded(2089, 12, 31)), int64_t(INT32_MAX));
}

TEST(RecordingTimeTest, GarbageDatesAndTimesAreNoRecordingTime) {
  // Day 45, month 25 and second 85 are the largest numbers the digits of a DV pack can form. 1900
  // has no 29 February, since it divides by 100 but not by 400.
  const FrameMetadata invalid[] = {
      Recorded(2007, 0, 1),  Recorded(2007, 13, 1), Recorded(2007, 25, 1),       Recorded(2007, 1, 0),
      Recorded(2007, 4, 31), Recorded(2007, 2, 29), Recorded(1900, 2, 29),       Recorded(2007, 1, 45),
      Recorded(0, 0, 0),     Recorded(2007, 1, 1, 24), Recorded(2007, 1, 1, 0, 60), Recorded(2007, 1, 1, 0, 0, 85),
  };
  for (const FrameMetadata& r : invalid)
    EXPECT_FALSE(tw::RecordingTimeToSeconds(r).has_value())
        << int(r.Year) << "-" << int(r.Month) << "-" << int(r.Day) << " " << int(r.RecordingHours) << ":"
        << int(r.RecordingMinutes) << ":" << int(r.RecordingSeconds);
  // 2000 divides by 400 and so is a leap year, unlike 1900 above.
  EXPECT_TRUE(tw::RecordingTimeToSeconds(Recorded(2000, 2, 29)).has_value());
  EXPECT_TRUE(tw::RecordingTimeToSeconds(Recorded(2007, 12, 31, 23, 59, 59)).has_value());
}

}  // namespace
