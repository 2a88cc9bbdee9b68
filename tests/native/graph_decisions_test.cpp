// Decisions of the application's graphs that depend on numbers only: layouts and renderer kinds, the
// recording budget and buffer fill, tape timecode, the viewing settings record.
#include <gtest/gtest.h>

#include <initializer_list>

#include "portable/recording_budget.h"
#include "portable/stereo_layouts.h"
#include "portable/stereo_settings.h"
#include "portable/tape_timecode.h"

namespace {

using twgraphs::RendererKind;

// Lookup is case-sensitive and compares the whole identifier, so a trailing space or an empty
// string finds nothing. The indexes are pinned too, so inserting or reordering layouts ahead of
// them breaks this test.
TEST(StereoLayouts, IdentifiersAreFoundExactlyAndOnlyThem) {
  int index = -1;
  EXPECT_TRUE(twgraphs::FindStereoLayout(L"SideBySideRF", &index));
  EXPECT_EQ(index, 3);
  EXPECT_TRUE(twgraphs::FindStereoLayout(L"DualStream", &index));
  EXPECT_EQ(index, 7);
  EXPECT_TRUE(twgraphs::FindStereoLayout(L"SensioVarnel", &index));
  EXPECT_EQ(index, 19);
  for (const wchar_t* absent : {L"sidebysiderf", L"Side by Side, Right/Left", L"", L"SideBySideRF "})
    EXPECT_FALSE(twgraphs::FindStereoLayout(absent, &index)) << "found " << static_cast<int>(index);
}

TEST(RendererKinds, ByViewingMethodAndWindowsVersion) {
  struct Case {
    int method;
    bool vista;
    RendererKind kind;
  } cases[] = {
      {3, false, RendererKind::VmrWithFallback}, {4, false, RendererKind::VmrWithFallback},
      {1, false, RendererKind::Automatic},       {0, false, RendererKind::Automatic},
      {5, false, RendererKind::Lumidraw},        {12, false, RendererKind::Lumidraw},
      {13, false, RendererKind::Automatic},      {17, false, RendererKind::Lumidraw},
      {22, false, RendererKind::Lumidraw},       {23, false, RendererKind::Automatic},
      {53, false, RendererKind::Lumidraw},       {3, true, RendererKind::Lumidraw},
      {1, true, RendererKind::Lumidraw},         {13, true, RendererKind::Lumidraw},
  };
  // No preference is given here, so the method and the Windows version decide. Before Vista the
  // dual-output methods 3 and 4 get the VMR with fallback; from Vista on the methods tried all get
  // Lumidraw.
  for (const Case& c : cases) {
    EXPECT_EQ(twgraphs::GetRendererKind(c.method, RendererKind::Automatic, true, c.vista), c.kind)
        << "method " << c.method << (c.vista ? " from Vista on" : " before Vista");
  }
  // A preferred kind wins for the dual-output methods and the unlisted ones.
  EXPECT_EQ(twgraphs::GetRendererKind(3, RendererKind::Vmr9, true, true), RendererKind::Vmr9);
  EXPECT_EQ(twgraphs::GetRendererKind(1, RendererKind::Evr, true, false), RendererKind::Evr);
  // With the third argument false, method 1 stays Automatic even from Vista on, where the table
  // above gives Lumidraw.
  EXPECT_EQ(twgraphs::GetRendererKind(1, RendererKind::Automatic, false, true), RendererKind::Automatic);
  EXPECT_TRUE(twgraphs::IsDualOutputMethod(3));
  EXPECT_TRUE(twgraphs::IsDualOutputMethod(4));
  EXPECT_FALSE(twgraphs::IsDualOutputMethod(5));
}

TEST(RecordingBudget, ATwentiethOfPhysicalMemoryWithinBounds) {
  constexpr uint64_t MB = 1024 * 1024, GB = 1024 * MB;
  // 536870912 / 20 = 26843545.6, and the fraction is cut off. 2 GB would give 107374182 and is
  // capped at 100000000; 16 MB would give 838860 and is raised to 1000000.
  EXPECT_EQ(twgraphs::RecordingBufferBudget(512 * MB), 26843545);
  EXPECT_EQ(twgraphs::RecordingBufferBudget(2 * GB), 100000000);
  EXPECT_EQ(twgraphs::RecordingBufferBudget(40 * GB), 100000000);
  EXPECT_EQ(twgraphs::RecordingBufferBudget(16 * MB), 1000000);
  EXPECT_EQ(twgraphs::RecordingBufferBudget(0), 1000000);  // the memory query failed
  // 20000000 / 20 lands exactly on the lower bound; 40 bytes more already give 1000002.
  EXPECT_EQ(twgraphs::RecordingBufferBudget(20000000), 1000000);
  EXPECT_EQ(twgraphs::RecordingBufferBudget(20000040), 1000002);
  // A twentieth of this is still far beyond 32 bits, so the cap has to apply before any narrowing.
  EXPECT_EQ(twgraphs::RecordingBufferBudget(~uint64_t(0)), 100000000);
}

// With a first argument of 3, a second of 2 is already full although one short, and 1 is not. With
// 2 or 0, even an equal second argument does not count as full.
TEST(RecordingBudget, ABufferOfTwoOrFewerIsNeverFull) {
  EXPECT_TRUE(twgraphs::BufferIsFull(3, 2));
  EXPECT_TRUE(twgraphs::BufferIsFull(50, 50));
  EXPECT_FALSE(twgraphs::BufferIsFull(3, 1));
  EXPECT_FALSE(twgraphs::BufferIsFull(2, 2));
  EXPECT_FALSE(twgraphs::BufferIsFull(0, 0));
}

// Each pair of hex digits is hours, minutes, seconds and frames. 01:23:45 is 5025 seconds, or
// 50250000000 units of 100 ns; the frames, 12 here and 99 below, enter neither the position nor
// the text.
TEST(TapeTimecode, BcdDigitsToPositionAndText) {
  EXPECT_EQ(twgraphs::TimecodeText(0x01234512), L"01:23:45");
  EXPECT_EQ(twgraphs::TimecodePosition(0x01234512), 50250000000LL);
  // The missing timecode gives an empty text, while 0 is a real position at the start of the tape.
  EXPECT_EQ(twgraphs::TimecodeText(twgraphs::kNoTimecode), L"");
  EXPECT_EQ(twgraphs::TimecodeText(0), L"00:00:00");
  EXPECT_EQ(twgraphs::TimecodePosition(0x23595999), (23 * 3600 + 59 * 60 + 59) * 10000000LL);
  // Nibbles past 9 count as they stand, as the digits are read one by one.
  EXPECT_EQ(twgraphs::TimecodeText(0x0A000000), L"010:00:00");
}

TEST(StereoSettingsRecord, DefaultsAndComparison) {
  twgraphs::StereoSettings s = twgraphs::InitStereoSettings();
  EXPECT_EQ(s.field[0], 112);
  // Fields are four bytes wide and are addressed here by byte offset divided by 4, so 84 / 4 is
  // index 21.
  EXPECT_EQ(s.field[84 / 4], 1151);
  EXPECT_EQ(s.field[88 / 4], 503);
  twgraphs::StereoSettings other = s;
  other.field[0] = 7;
  other.field[84 / 4] = 1;
  EXPECT_TRUE(twgraphs::SameViewingSettings(s, other)) << "size and input format do not count";
  // One differing field outside the two ignored ones is enough to make the settings unequal.
  other.field[12 / 4] = 3;
  EXPECT_FALSE(twgraphs::SameViewingSettings(s, other));
}

TEST(StereoSettingsRecord, ScaleDividesTheGeometryByItsFactor) {
  twgraphs::StereoSettings s = twgraphs::InitStereoSettings();
  for (int byte = 24; byte <= 52; byte += 4) s.field[byte / 4] = 1200;
  s.field[1] = 3;
  // The factors are 2 and 3, so the quotient shows which one was used: 1200 becomes 600 or 400.
  // Offset 28 is left unscaled.
  twgraphs::ScaleSettings(&s, 2, 3);
  EXPECT_EQ(s.field[24 / 4], 600);  // the first factor for source layouts 3 and 4
  EXPECT_EQ(s.field[28 / 4], 1200);
  for (int byte : {32, 36, 48}) EXPECT_EQ(s.field[byte / 4], 600) << byte;
  for (int byte : {40, 44, 52}) EXPECT_EQ(s.field[byte / 4], 400) << byte;
  // Offset 24 picks its factor by the source layout in field 1: with 5 it takes the second, 900 /
  // 3 = 300. It is set anew because scaling works in place and the first call left 600 there.
  s.field[1] = 5;
  s.field[24 / 4] = 900;
  twgraphs::ScaleSettings(&s, 2, 3);
  EXPECT_EQ(s.field[24 / 4], 300);
}

// The width goes into the upper 16 bits and the height into the lower. Sides up to 0x8FFF pass
// unchanged; if either is larger, both are halved, which keeps the proportions. In the third line
// only the height, 0x9000, is over, yet the width drops as well, to 0x47FF with its odd bit lost.
TEST(VideoSizeEvent, LargeSizesAreHalvedTogetherBeforePacking) {
  EXPECT_EQ(twgraphs::PackVideoSize(1280, 480), (1280u << 16) | 480u);
  EXPECT_EQ(twgraphs::PackVideoSize(40000, 20000), (20000u << 16) | 10000u);
  EXPECT_EQ(twgraphs::PackVideoSize(0x8FFF, 0x9000), (0x47FFu << 16) | 0x4800u);
  EXPECT_EQ(twgraphs::PackVideoSize(0x8FFF, 0x8FFF), (0x8FFFu << 16) | 0x8FFFu);
}

}  // namespace
