// The Metadata Reader's rings: break rule, rate mode, ring depth, MPEG-2 picture timing and the
// matching of auxiliary records.
#include <gtest/gtest.h>

#include <cstring>

#include "tape/metadata_store.h"
#include "tape_streams.h"

namespace {

using tw::DvFrameFields;
using tw::MetadataStore;
using tw::Timecode;

// The date is the same for each record, so the tests vary just the timecode and the recording
// time, the two things the break rule compares.
DvFrameFields Dv(Timecode tc, uint8_t h, uint8_t m, uint8_t s) {
  DvFrameFields f;
  f.day = 15, f.month = 3, f.year = 2007;
  f.timecode = tc;
  f.recordingHours = h, f.recordingMinutes = m, f.recordingSeconds = s;
  return f;
}

int BreakOf(const MetadataStore& store, int64_t key) {
  // r starts zeroed, so a failed lookup yields flag 0 besides the failed expectation.
  FrameMetadata r{};
  EXPECT_TRUE(store.Lookup(false, key, &r)) << key;
  return r.RecordingBreak;
}

// Compares raw memory, so it pins the order, the width and the byte order of the fields. The key
// has eight different bytes, which makes a swapped order visible.
TEST(MetadataStoreTest, StoredRecordIsTheExampleBytes) {
  MetadataStore store;
  store.StoreDv(0x0102030405060708, Dv({0, 0, 10, 1}, 14, 30, 5));
  FrameMetadata r{};
  ASSERT_TRUE(store.Lookup(false, 0x0102030405060708, &r));
  const uint8_t expected[24] = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x0F, 0x03, 0xD7, 0x07,
                                0x01, 0x05, 0x1E, 0x0E, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(0, std::memcmp(&r, expected, 24));
}

// A break needs two things at once in DV: the timecode moves on by exactly one frame, and the
// recording time moves by more than one second. One frame with 2 seconds is flagged; one frame
// with 1 second, two frames with 2 seconds and a repeated frame are not.
struct BreakCase {
  const char* name;
  Timecode second;          // the first frame is 00:00:10:00, recorded at 10:00:00
  uint8_t recordingSecond;  // of the second frame, at 10:00:xx
  int flag;
};

class DvBreakTest : public testing::TestWithParam<BreakCase> {};

TEST_P(DvBreakTest, SecondFrame) {
  MetadataStore store;
  store.StoreDv(1, Dv({0, 0, 10, 0}, 10, 0, 0));
  store.StoreDv(2, Dv(GetParam().second, 10, 0, GetParam().recordingSecond));
  // The first record has nothing before it to be compared with, so its flag is 0.
  EXPECT_EQ(BreakOf(store, 1), 0);
  EXPECT_EQ(BreakOf(store, 2), GetParam().flag);
}

INSTANTIATE_TEST_SUITE_P(Rule, DvBreakTest,
                         testing::Values(BreakCase{"TimeJumpNextFrame", {0, 0, 10, 1}, 2, 1},
                                         BreakCase{"TimeJumpTwoFrames", {0, 0, 10, 2}, 2, 0},
                                         BreakCase{"OneSecondNextFrame", {0, 0, 10, 1}, 1, 0},
                                         BreakCase{"LongJumpNextFrame", {0, 0, 10, 1}, 40, 1},
                                         BreakCase{"SameFrame", {0, 0, 10, 0}, 5, 0}),
                         [](const testing::TestParamInfo<BreakCase>& i) { return i.param.name; });

TEST(MetadataStoreTest, NoBreakAfterPauseOrStop) {
  MetadataStore store;
  store.StoreDv(1, Dv({0, 0, 10, 0}, 10, 0, 0));
  // The mark covers one record. Record 2 is not flagged although recording time jumps 9 seconds,
  // but it becomes the new point of comparison: record 3 is one frame and 11 seconds after it and
  // is flagged.
  store.MarkFirstFrame();
  store.StoreDv(2, Dv({0, 0, 10, 1}, 10, 0, 9));
  EXPECT_EQ(BreakOf(store, 2), 0);
  store.StoreDv(3, Dv({0, 0, 10, 2}, 10, 0, 20));
  EXPECT_EQ(BreakOf(store, 3), 1);
}

// A first record with frame number 29 selects drop-frame counting, one with 24 selects 25 frames a
// second. The rate matters because the break flag needs "the next frame": after 00:00:59:29 that
// is 00:01:00:02 in drop-frame, where numbers 00 and 01 are skipped, while after 00:00:59:24 at 25
// it is 00:01:00:00.
TEST(MetadataStoreTest, RateModeDecidesTheStepAcrossAMinute) {
  MetadataStore drop;
  drop.StoreDv(1, Dv({0, 0, 59, 29}, 10, 0, 0));
  EXPECT_EQ(drop.Rate(), tw::TimecodeRate::DropFrame30);
  drop.StoreDv(2, Dv({0, 1, 0, 2}, 10, 0, 5));  // drop-frame: the next frame
  EXPECT_EQ(BreakOf(drop, 2), 1);
  // Later 25 fps-looking timecodes still count drop-frame.
  drop.StoreDv(3, Dv({0, 1, 0, 3}, 10, 0, 5));
  EXPECT_EQ(drop.Rate(), tw::TimecodeRate::DropFrame30);

  MetadataStore pal;
  pal.StoreDv(1, Dv({0, 0, 59, 24}, 10, 0, 0));
  EXPECT_EQ(pal.Rate(), tw::TimecodeRate::Frames25);
  pal.StoreDv(2, Dv({0, 1, 0, 0}, 10, 0, 5));
  EXPECT_EQ(BreakOf(pal, 2), 1);
}

TEST(MetadataStoreTest, RingKeepsTheNewestTen) {
  MetadataStore store;
  FrameMetadata r{};
  EXPECT_FALSE(store.Lookup(false, 0, &r)) << "an empty ring answers nothing, even for key 0";
  store.StoreDv(5, Dv({0, 0, 0, 0}, 0, 0, 0));
  EXPECT_FALSE(store.Lookup(false, 0, &r)) << "unused slots never match";
  // Twelve records are stored in total: key 5 above, then 1 to 11. The ten newest are 2 to 11, so
  // the early key 5 and key 1 have been overwritten. The frame number repeats the key to show that
  // the right record came back.
  for (int64_t key = 1; key <= 11; ++key) store.StoreDv(key, Dv({0, 0, 0, uint8_t(key)}, 0, 0, 0));
  EXPECT_FALSE(store.Lookup(false, 1, &r));
  for (int64_t key = 2; key <= 11; ++key) {
    ASSERT_TRUE(store.Lookup(false, key, &r)) << key;
    EXPECT_EQ(r.TimecodeFrames, key);
  }
  // Key 2 is present, so the refusal comes from the null result pointer.
  EXPECT_FALSE(store.Lookup(false, 2, nullptr));
}

TEST(MetadataStoreTest, Mpeg2PictureTiming) {
  MetadataStore store;
  tw::test::PesPicture p;
  p.withSequenceHeader = false;
  auto scan = [](const tw::test::PesPicture& pic) {
    const auto b = tw::test::MakePesSample(pic);
    return tw::ScanMpeg2Sample(b.data(), b.size());
  };
  // A picture's time is its place times the frame time, which a sequence header supplies. Without
  // one there is nothing to compute, so the sample is dropped.
  EXPECT_EQ(store.StorePicture(scan(p)).action, tw::PictureAction::Drop) << "no frame time yet";
  p.withSequenceHeader = true;
  tw::PictureTiming t = store.StorePicture(scan(p));
  ASSERT_EQ(t.action, tw::PictureAction::SetTimes);
  EXPECT_EQ(t.start, 400000);
  EXPECT_EQ(t.stop, 800000);
  // The frame time from the earlier header stays in force. Temporal reference 2 lies two frame
  // times after the first picture: 400000 + 2 * 400000 = 1200000.
  p.withSequenceHeader = false;
  p.temporalReference = 2;
  p.codingType = 2;
  t = store.StorePicture(scan(p));
  EXPECT_EQ(t.start, 1200000);
  EXPECT_EQ(t.stop, 1600000);
  // A new GOP starts after the highest picture so far.
  p.temporalReference = 0;
  // The reference falls back from 2 to 0, so counting restarts one frame time after the highest
  // start so far: 1200000 + 400000 = 1600000.
  t = store.StorePicture(scan(p));
  EXPECT_EQ(t.start, 1600000);
  tw::test::PesPicture noPicture;
  noPicture.withPicture = false;
  noPicture.withSequenceHeader = false;
  EXPECT_EQ(store.StorePicture(scan(noPicture)).action, tw::PictureAction::ClearTimes);
}

TEST(MetadataStoreTest, Mpeg2TimesStayExactForLongRuns) {
  MetadataStore store;
  tw::PesScan s;
  // Elsewhere in these tests a frame time of 1080000 gives a first start of 400000, a ratio of 10
  // / 27. By that ratio 450450 is 166833.33, so a rounded step would build up an error over a long
  // run.
  s.frameTime = 450450;
  s.hasPicture = true;
  s.temporalReference = 1023;
  int64_t last = 0;
  for (int i = 0; i < 100000; ++i) {
    const tw::PictureTiming t = store.StorePicture(s);
    ASSERT_GT(t.start, last);
    last = t.start;
    // After the first picture the reference alternates between 0 and 1023. Each 0 opens a new
    // group and each pair moves on by 1024 frames, about 51 million frames in all, which takes the
    // times far beyond 32 bits.
    s.temporalReference = i % 2 ? 1023 : 0;
  }
}

// A picture at start 400000 with the given PTS, and auxiliary records at the given time stamps.
struct AuxRun {
  MetadataStore store;
  // The auxiliary records go in before the picture that is to be matched with them. Frame number
  // stamp % 25 marks each record, so a test can tell which one was chosen.
  AuxRun(uint64_t pts, std::initializer_list<uint64_t> stamps, uint32_t codingType = 1) {
    for (uint64_t stamp : stamps) {
      tw::AuxPacketFields a;
      a.timeStamp = stamp;
      a.timecode.frames = uint8_t(stamp % 25);
      store.StoreAux(a);
    }
    tw::PesScan s;
    s.frameTime = 1080000;
    s.hasPicture = true;
    s.codingType = codingType;
    s.pts = pts;
    store.StorePicture(s);
  }
  bool Get(FrameMetadata* r) { return store.Lookup(true, 400000, r); }
};

TEST(MetadataStoreTest, AuxiliaryMatching) {
  FrameMetadata r{};
  // The distance is counted in 90 kHz ticks: 180000 - 90000 is exactly one second and still
  // matches, while one tick more does not.
  EXPECT_TRUE(AuxRun(180000, {90000}).Get(&r)) << "exactly one second away";
  EXPECT_FALSE(AuxRun(180001, {90000}).Get(&r)) << "more than one second away";
  EXPECT_FALSE(AuxRun(90000, {}).Get(&r)) << "no auxiliary record";
  EXPECT_FALSE(AuxRun(0, {}).Get(&r)) << "an empty auxiliary ring never matches a PTS of 0";
  // Equal distance: the lower slot wins (slot 0 holds 89990, slot 1 holds 90010).
  ASSERT_TRUE(AuxRun(90000, {89990, 90010}).Get(&r));
  // The frame numbers differ, 15 for stamp 89990 and 10 for 90010, so this shows which slot won.
  EXPECT_EQ(r.TimecodeFrames, 89990 % 25);
  ASSERT_TRUE(AuxRun(90000, {80000, 90003, 100000}).Get(&r));
  EXPECT_EQ(r.TimecodeFrames, 90003 % 25);
  // The record carries the start time of the picture as its key, not the time stamp of the
  // auxiliary packet. The date fields stay 0.
  EXPECT_EQ(r.Key, 400000);
  EXPECT_EQ(r.Day, 0);
  EXPECT_EQ(r.Month, 0);
  EXPECT_EQ(r.Year, 0);
  FrameMetadata other{};
  EXPECT_FALSE(AuxRun(90000, {90000}).store.Lookup(true, 400001, &other)) << "no picture of that start";
}

TEST(MetadataStoreTest, AuxiliaryBreakReachesIPicturesOnly) {
  auto run = [](uint32_t codingType) {
    MetadataStore store;
    tw::AuxPacketFields a;
    a.timecode = {0, 0, 10, 0};
    a.recordingSeconds = 0;
    a.timeStamp = 86400;
    store.StoreAux(a);
    // Two frames on would not count as a break for DV, but it does for auxiliary records.
    a.timecode.frames = 2;  // 1 to 4 frames later, recording time 5 s later
    a.recordingSeconds = 5;
    // Both stamps lie within a second of the picture. This one equals its PTS, so the record with
    // the break is the one chosen.
    a.timeStamp = 90000;
    store.StoreAux(a);
    tw::PesScan s;
    s.frameTime = 1080000;
    s.hasPicture = true;
    s.codingType = codingType;
    s.pts = 90000;
    store.StorePicture(s);
    FrameMetadata r{};
    EXPECT_TRUE(store.Lookup(true, 400000, &r));
    return r.RecordingBreak;
  };
  // Coding types 1, 2 and 3 are I, P and B pictures. The match is the same in the three runs; just
  // the flag is withheld from P and B.
  EXPECT_EQ(run(1), 1);
  EXPECT_EQ(run(2), 0);
  EXPECT_EQ(run(3), 0);
}

}  // namespace
