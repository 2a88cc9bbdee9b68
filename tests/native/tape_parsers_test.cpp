// DV subcode packs, MPEG-2 PES headers and HDV auxiliary packets: known values, truncated and
// garbage input. Every input lies in an allocation of its exact size, so a read past its end is
// caught by AddressSanitizer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tape/dv_subcode.h"
#include "tape/mpeg2_pes.h"
#include "tape_streams.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tw::DvFrameFields;
using tw::test::MakeSubcodeBlock;

// Block 0, then the given blocks; 0xFF elsewhere.
Bytes Frame(const std::vector<Bytes>& blocks) {
  // These 80 bytes push the given blocks to offset 80 and beyond, since the parser skips block 0.
  Bytes f(80, 0x1F);
  for (const Bytes& b : blocks) f.insert(f.end(), b.begin(), b.end());
  return f;
}

// The example frame: timecode 00:00:10:01, 15 March 2007, 14:30:05, with the high bits a deck sets.
const Bytes kTimecode = {0x13, 0x01, 0x10, 0x00, 0x00};
// Byte 0 names the pack, and bytes 2 to 4 hold day, month and year as two decimal digits each.
// With the flag bits masked off, 0xD5 leaves 0x15 for day 15 and 0xE3 leaves 0x03 for March.
const Bytes kDate = {0x62, 0xFF, 0xD5, 0xE3, 0x07};
// Seconds, minutes and hours follow in bytes 2 to 4: 0x85 leaves 05, 0xB0 leaves 30 and 0xD4
// leaves 14.
const Bytes kTime = {0x63, 0xFF, 0x85, 0xB0, 0xD4};

bool Parse(const Bytes& frame, DvFrameFields* f) {
  // An exact-size copy: the parser sees exactly `frame.size()` bytes.
  std::unique_ptr<uint8_t[]> data(new uint8_t[frame.size() ? frame.size() : 1]);
  // An empty vector may return a null pointer, which memcpy must not get even for zero bytes. The
  // parser then receives a valid pointer to one byte together with size 0.
  if (!frame.empty()) std::memcpy(data.get(), frame.data(), frame.size());
  return tw::ParseDvSubcode(data.get(), frame.size(), f);
}

TEST(DvSubcodeTest, ExampleFrameMasksTheHighBits) {
  DvFrameFields f;
  ASSERT_TRUE(Parse(Frame({MakeSubcodeBlock({kTimecode, kDate, kTime})}), &f));
  EXPECT_EQ(f.day, 15);
  EXPECT_EQ(f.month, 3);
  EXPECT_EQ(f.year, 2007);
  EXPECT_EQ(f.timecode.hours, 0);
  EXPECT_EQ(f.timecode.minutes, 0);
  EXPECT_EQ(f.timecode.seconds, 10);
  EXPECT_EQ(f.timecode.frames, 1);
  EXPECT_EQ(f.recordingHours, 14);
  EXPECT_EQ(f.recordingMinutes, 30);
  EXPECT_EQ(f.recordingSeconds, 5);
}

// Unlike the hand-made frames, these have the full NTSC and PAL sizes, so the scan has to find the
// packs at the places the generator puts them.
TEST(DvSubcodeTest, WholeSynthesisedFramesParse) {
  for (size_t bytes : {tw::test::kDvFrameBytesNtsc, tw::test::kDvFrameBytesPal}) {
    tw::test::DvFrameContent c;
    c.timecode = {1, 2, 3, 24};
    c.day = 29, c.month = 2, c.year = 2008;
    c.recordingHours = 23, c.recordingMinutes = 59, c.recordingSeconds = 58;
    DvFrameFields f;
    ASSERT_TRUE(Parse(tw::test::MakeDvFrame(bytes, c), &f)) << bytes;
    EXPECT_EQ(f.timecode.frames, 24);
    EXPECT_EQ(f.timecode.hours, 1);
    EXPECT_EQ(f.day, 29);
    EXPECT_EQ(f.month, 2);
    EXPECT_EQ(f.year, 2008);
    EXPECT_EQ(f.recordingHours, 23);
    EXPECT_EQ(f.recordingSeconds, 58);
  }
}

TEST(DvSubcodeTest, TwoDigitYears) {
  // The century turns at 90: 0x90 gives 1990, and 0x89, one year less, gives 2089.
  const std::pair<uint8_t, uint16_t> years[] = {{0x90, 1990}, {0x89, 2089}, {0x07, 2007}, {0x99, 1999}, {0x00, 2000}};
  for (auto [bcd, year] : years) {
    DvFrameFields f;
    ASSERT_TRUE(Parse(Frame({MakeSubcodeBlock({kTimecode, {0x62, 0xFF, 0x01, 0x01, bcd}, kTime})}), &f));
    EXPECT_EQ(f.year, year) << std::hex << int(bcd);
  }
}

// Each frame here must be refused as a whole; the name becomes part of the test's name and so may
// hold only letters, digits and underscores.
struct RefusedFrame {
  const char* name;
  Bytes frame;
};

class DvSubcodeRefusedTest : public testing::TestWithParam<RefusedFrame> {};

TEST_P(DvSubcodeRefusedTest, GivesNoFields) {
  DvFrameFields f;
  EXPECT_FALSE(Parse(GetParam().frame, &f));
}

// The block comes in by value, so the cut shortens a copy.
Bytes Cut(Bytes b, size_t n) {
  b.resize(n);
  return b;
}
Bytes AllBytes(size_t n, uint8_t v) { return Bytes(n, v); }

// Timecode, date and time are all required, so one missing pack, or one 0xFF in bytes 2 to 4 of a
// pack, refuses the frame. The 159-byte case lacks a single byte of the second block, and 239
// bytes leave the third block one byte short.
INSTANTIATE_TEST_SUITE_P(
    Frames, DvSubcodeRefusedTest,
    testing::Values(
        RefusedFrame{"Empty", {}}, RefusedFrame{"OneBlock", AllBytes(80, 0x3F)},
        RefusedFrame{"LessThanTwoBlocks", Cut(Frame({MakeSubcodeBlock({kTimecode, kDate, kTime})}), 159)},
        RefusedFrame{"DateMissing", Frame({MakeSubcodeBlock({kTimecode, kTime})})},
        RefusedFrame{"DayFF", Frame({MakeSubcodeBlock({kTimecode, {0x62, 0x00, 0xFF, 0x03, 0x07}, kTime})})},
        RefusedFrame{"MonthFF", Frame({MakeSubcodeBlock({kTimecode, {0x62, 0x00, 0x15, 0xFF, 0x07}, kTime})})},
        RefusedFrame{"YearFF", Frame({MakeSubcodeBlock({kTimecode, {0x62, 0x00, 0x15, 0x03, 0xFF}, kTime})})},
        RefusedFrame{"TimecodeHoursFF", Frame({MakeSubcodeBlock({{0x13, 0x01, 0x10, 0x00, 0xFF}, kDate, kTime})})},
        // Subcode only in block 0, which is never scanned.
        RefusedFrame{"OnlyBlockZero", [] {
                       Bytes f = MakeSubcodeBlock({kTimecode, kDate, kTime});
                       // The padding brings the frame to two full blocks, so its size can't be the
                       // reason for the refusal; block 1 holds no subcode.
                       f.resize(160, 0x90);
                       return f;
                     }()},
        RefusedFrame{"NotASubcodeBlock", [] {
                       Bytes b = MakeSubcodeBlock({kTimecode, kDate, kTime});
                       // Only the first byte changes and the packs stay intact: that byte alone
                       // decides whether a block is searched.
                       b[0] = 0x5F;
                       return Frame({b});
                     }()},
        // The time pack sits at offset 78 and would run three bytes past the data.
        RefusedFrame{"PackPastTheEnd", [] {
                       Bytes b = MakeSubcodeBlock({kTimecode, kDate});
                       std::copy(kTime.begin(), kTime.begin() + 2, b.begin() + 78);
                       return Frame({b});
                     }()},
        // The partial last block is not scanned.
        RefusedFrame{"PartialLastBlock", Cut(Frame({MakeSubcodeBlock({}), MakeSubcodeBlock({kTimecode, kDate, kTime})}), 239)},
        RefusedFrame{"AllFF", AllBytes(1600, 0xFF)}, RefusedFrame{"AllSubcodeIds", AllBytes(1600, 0x3F)}),
    [](const testing::TestParamInfo<RefusedFrame>& i) { return i.param.name; });

// The time pack starts at offset 158 of the frame and ends at 163, across the border between
// blocks 1 and 2. The limit for a pack is the end of the data and not the end of its block, so
// with 240 bytes it counts.
TEST(DvSubcodeTest, PackAtOffset78CountsInsideTheData) {
  Bytes b = MakeSubcodeBlock({kTimecode, kDate});
  std::copy(kTime.begin(), kTime.begin() + 2, b.begin() + 78);
  Bytes next(80, 0x90);
  // The last three bytes of the pack open the next block, which is not a subcode block itself;
  // they are reached only through the pack that began before it.
  std::copy(kTime.begin() + 2, kTime.end(), next.begin());
  DvFrameFields f;
  ASSERT_TRUE(Parse(Frame({b, next}), &f));
  EXPECT_EQ(f.recordingHours, 14);
}

TEST(DvSubcodeTest, FirstCountingPackOfEachTypeWins) {
  DvFrameFields f;
  // A timecode pack with an 0xFF byte does not count; the next one does; a later one is ignored.
  ASSERT_TRUE(Parse(Frame({MakeSubcodeBlock({{0x13, 0x05, 0xFF, 0x00, 0x00}, {0x13, 0x02, 0x11, 0x00, 0x00}, kDate,
                                             {0x13, 0x03, 0x12, 0x00, 0x00}, kTime})}),
                    &f));
  // Frame 2 and second 11 come from the second timecode pack; the third one would have given 3 and
  // 12.
  EXPECT_EQ(f.timecode.frames, 2);
  EXPECT_EQ(f.timecode.seconds, 11);
  // Frames byte 0xFF is allowed: only bytes 2 to 4 decide.
  ASSERT_TRUE(Parse(Frame({MakeSubcodeBlock({{0x13, 0xFF, 0x10, 0x00, 0x00}, kDate, kTime})}), &f));
  // The tens digit keeps two bits and the units digit four, so 0xFF reads as 3 tens and 15 units,
  // which is 45.
  EXPECT_EQ(f.timecode.frames, 3 * 10 + 15);
}

// The search goes on past a block of another kind, and the time may come before the date.
TEST(DvSubcodeTest, PacksGatherAcrossSubcodeBlocks) {
  DvFrameFields f;
  ASSERT_TRUE(Parse(Frame({MakeSubcodeBlock({kTimecode}), Bytes(80, 0x90), MakeSubcodeBlock({kTime, kDate})}), &f));
  EXPECT_EQ(f.day, 15);
}

// 0xFE is not 0xFF, so these packs count. The mask limits only the tens digit and the units stay
// 14, which gives day 44 and month 24. Parsed fields can therefore lie outside the calendar, and
// code that uses them has to check their ranges.
TEST(DvSubcodeTest, GarbageNibblesStayInTheirFieldWidth) {
  DvFrameFields f;
  ASSERT_TRUE(Parse(Frame({MakeSubcodeBlock({{0x13, 0xFE, 0xFE, 0xFE, 0xFE}, {0x62, 0x00, 0xFE, 0xFE, 0xFE},
                                             {0x63, 0x00, 0xFE, 0xFE, 0xFE}})}),
                    &f));
  EXPECT_EQ(f.day, 3 * 10 + 14);
  EXPECT_EQ(f.month, 1 * 10 + 14);
  // 15 tens and 14 units make 164, which is not below 90, so it is added to 1900 and gives 2064.
  EXPECT_EQ(f.year, 1900 + 15 * 10 + 14);
  EXPECT_EQ(f.timecode.minutes, 7 * 10 + 14);
  EXPECT_EQ(f.recordingHours, 3 * 10 + 14);
}

// The example PES sample: PTS 90000, sequence header (25 fps), GOP header, I picture r = 0.
const Bytes kPesExample = {0x00, 0x00, 0x01, 0xE0, 0x00, 0x00, 0x80, 0x80, 0x05, 0x21, 0x00, 0x05, 0xBF, 0x21,
                           0x00, 0x00, 0x01, 0xB3, 0x5A, 0x04, 0x38, 0x33, 0xFF, 0xFF, 0xE0, 0x18,
                           0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x00,
                           0x00, 0x00, 0x01, 0x00, 0x00, 0x0F, 0xFF, 0xF8};

// As in Parse, the scanner sees a copy of the exact size, and an empty sample still has a valid
// pointer.
tw::PesScan Scan(const Bytes& b) {
  std::unique_ptr<uint8_t[]> data(new uint8_t[b.size() ? b.size() : 1]);
  if (!b.empty()) std::memcpy(data.get(), b.data(), b.size());
  return tw::ScanMpeg2Sample(data.get(), b.size());
}

TEST(PesScanTest, ExampleSample) {
  const tw::PesScan s = Scan(kPesExample);
  EXPECT_EQ(s.pts, 90000u);
  ASSERT_TRUE(s.frameTime.has_value());
  // Frame times count ticks of the 27 MHz MPEG system clock: 27000000 / 25 = 1080000.
  EXPECT_EQ(*s.frameTime, 1080000u);
  EXPECT_TRUE(s.hasPicture);
  EXPECT_EQ(s.temporalReference, 0u);
  EXPECT_EQ(s.codingType, 1u);
  // The synthesised sample says the same.
  const tw::PesScan made = Scan(tw::test::MakePesSample({}));
  EXPECT_EQ(made.pts, s.pts);
  EXPECT_EQ(made.frameTime, s.frameTime);
  EXPECT_EQ(made.temporalReference, s.temporalReference);
  EXPECT_EQ(made.codingType, s.codingType);
}

// The limits are the ends of the parts: the PES header with its PTS takes 14 bytes, the sequence
// header 12 more up to 26, the GOP header 8 up to 34 and the picture header 8 up to 42. A part
// counts only once it is complete, so the frame rate is not reported at 25 bytes although its own
// byte is there.
TEST(PesScanTest, EveryTruncationReadsOnlyWhatIsThere) {
  for (size_t n = 0; n <= kPesExample.size(); ++n) {
    const tw::PesScan s = Scan(Bytes(kPesExample.begin(), kPesExample.begin() + n));
    EXPECT_EQ(s.pts, n >= 14 ? 90000u : 0u) << n;
    EXPECT_EQ(s.frameTime.has_value(), n >= 26) << n;
    EXPECT_EQ(s.hasPicture, n >= 42) << n;
  }
}

// Each sample ends inside the header that its start code announces. The last one has 7 bytes of a
// picture header that needs 8.
TEST(PesScanTest, StartCodeInTheLastBytes) {
  for (const Bytes& b : {Bytes{0x00, 0x00, 0x01}, Bytes{0xAA, 0x00, 0x00, 0x01}, Bytes{0x00, 0x00, 0x01, 0xB3},
                         Bytes{0x00, 0x00, 0x01, 0x00, 0x01, 0x02, 0x03}}) {
    const tw::PesScan s = Scan(b);
    EXPECT_FALSE(s.hasPicture);
    EXPECT_FALSE(s.frameTime.has_value());
    EXPECT_EQ(s.pts, 0u);
  }
}

TEST(PesScanTest, PtsNeedsItsBytesAndItsHeaderLength) {
  Bytes shortHeader = kPesExample;
  // A PTS takes five bytes of header data, so a length of 4 rules it out although the flag is set
  // and the bytes are there.
  shortHeader[8] = 4;  // the header data would not hold a PTS
  EXPECT_EQ(Scan(shortHeader).pts, 0u);
  Bytes noFlag = kPesExample;
  // The top bit of byte 7 announces the PTS; without it the five bytes must not be read as one.
  noFlag[7] = 0x00;
  EXPECT_EQ(Scan(noFlag).pts, 0u);
  // 4 to 13 bytes with the PTS flag: no PTS, no read past the end.
  for (size_t n = 4; n < 14; ++n) {
    // The 0xFF fill also gives a header length of 255, so the length field leaves room for a PTS
    // and only the sample itself is too short.
    Bytes b(n, 0xFF);
    b[0] = b[1] = 0x00;
    b[2] = 0x01;
    EXPECT_EQ(Scan(b).pts, 0u) << n;
  }
}

TEST(PesScanTest, PtsUsesAll33Bits) {
  // The PTS is stored in pieces of 3, 15 and 15 bits. 0x1FFFFFFFF sets all 33 bits, 0x100000000
  // only the top one, which a 32-bit step would lose, and 0xE0000000 lies across the border of the
  // first two pieces.
  for (uint64_t pts : {uint64_t(0), uint64_t(90000), uint64_t(0x1FFFFFFFF), uint64_t(0x100000000), uint64_t(0xE0000000)}) {
    tw::test::PesPicture p;
    p.pts = pts;
    EXPECT_EQ(Scan(tw::test::MakePesSample(p)).pts, pts) << std::hex << pts;
  }
}

TEST(PesScanTest, FrameRateCodes) {
  // The index is the frame rate code and the value 27000000 divided by the rate. Code 4 is
  // 30000/1001 frames per second, which gives 27000000 x 1001 / 30000 = 900900.
  const uint32_t ticks[9] = {0, 1126125, 1125000, 1080000, 900900, 900000, 540000, 450450, 450000};
  for (uint8_t code = 0; code < 16; ++code) {
    tw::test::PesPicture p;
    p.frameRateCode = code;
    const tw::PesScan s = Scan(tw::test::MakePesSample(p));
    // Code 0 gives a frame time of 0, which differs from no frame time: a caller that tests only
    // for a value still has to expect zero.
    if (code < 9) {
      ASSERT_TRUE(s.frameTime.has_value()) << int(code);
      EXPECT_EQ(*s.frameTime, ticks[code]);
    } else {
      EXPECT_FALSE(s.frameTime.has_value()) << int(code);
    }
  }
}

TEST(PesScanTest, TemporalReferenceAndCodingType) {
  tw::test::PesPicture p;
  p.temporalReference = 2;
  p.codingType = 2;
  Bytes b = tw::test::MakePesSample(p);
  // After the start code come ten bits of temporal reference and three bits of coding type.
  // Reference 2 fills byte 38 with zeros and puts 10 at the top of byte 39; type 2 adds 010, which
  // makes 10010000 or 0x90.
  EXPECT_EQ(b[38], 0x00);
  EXPECT_EQ(b[39], 0x90);
  // 1023 is the largest value that ten bits hold.
  p.temporalReference = 1023;
  p.codingType = 3;
  const tw::PesScan s = Scan(tw::test::MakePesSample(p, 500));
  EXPECT_EQ(s.temporalReference, 1023u);
  EXPECT_EQ(s.codingType, 3u);
}

TEST(AuxPacketTest, FieldsOfAPacket) {
  tw::test::AuxPacket a;
  a.timeStamp = 90000;
  a.timecode = {1, 2, 3, 4};
  a.recordingHours = 12, a.recordingMinutes = 34, a.recordingSeconds = 56;
  const Bytes b = tw::test::MakeAuxPacket(a);
  // The time stamp is a 40-bit little-endian number at offset 16: 90000 is 0x15F90, so 0x90 comes
  // first. This is the reverse of the byte order in the PES header.
  EXPECT_EQ(Bytes(b.begin() + 16, b.begin() + 21), (Bytes{0x90, 0x5F, 0x01, 0x00, 0x00}));
  auto f = tw::ParseAuxPacket(b.data(), b.size());
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->timeStamp, 90000u);
  EXPECT_EQ(f->timecode.hours, 1);
  EXPECT_EQ(f->timecode.frames, 4);
  EXPECT_EQ(f->recordingHours, 12);
  EXPECT_EQ(f->recordingMinutes, 34);
  EXPECT_EQ(f->recordingSeconds, 56);
  // This sets all 40 bits, so a time stamp cut to 32 bits would show.
  a.timeStamp = 0xFFFFFFFFFF;
  EXPECT_EQ(tw::ParseAuxPacket(tw::test::MakeAuxPacket(a).data(), 128)->timeStamp, 0xFFFFFFFFFFu);
}

TEST(AuxPacketTest, RefusedPackets) {
  // The refused packets are made from this one with a single change each, so each refusal has one
  // cause.
  const Bytes good = tw::test::MakeAuxPacket({});
  auto with = [&](size_t at, uint8_t v) {
    Bytes b = good;
    b[at] = v;
    return b;
  };
  const std::pair<const char*, Bytes> refused[] = {
      {"120 bytes", Bytes(good.begin(), good.begin() + 120)},
      {"wrong stream id", with(3, 0xBE)},
      {"no start code", with(2, 0x02)},
      {"length high byte", with(4, 0x01)},
      {"length below 115", with(5, 114)},
  };
  for (const auto& [name, b] : refused) EXPECT_FALSE(tw::ParseAuxPacket(b.data(), b.size()).has_value()) << name;
  // 121 bytes are the six bytes up to and including the length field plus the smallest accepted
  // length of 115; 120 bytes are refused above.
  EXPECT_TRUE(tw::ParseAuxPacket(good.data(), 121).has_value());
  // A buffer much longer than the packet is fine: the bytes behind the packet don't matter.
  Bytes big(65535, 0xFF);
  std::copy(good.begin(), good.end(), big.begin());
  EXPECT_TRUE(tw::ParseAuxPacket(big.data(), big.size()).has_value());
}

}  // namespace
