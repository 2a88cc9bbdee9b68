/*
 * Feeds hand-made format blocks through the block reader and checks two decisions made on the
 * result. The first is which offered capture format suits the configured eye; the second is which
 * differences between two input formats count as a change that the outputs follow. Offers and
 * fields come from real parsing, not from structs filled in by hand, so a block the reader refuses
 * also shows up in the choice. Nothing is shared between the tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "format_block_support.h"
#include "formats/capture_format_choice.h"
#include "formats/format_change.h"

namespace tw {
namespace {

// Goes through a VideoInfo2 block and the reader, with both leading flags true, so the offer is
// readable and only size, colour space and bit count vary.
OfferedFormat Offer(int32_t width, int32_t height, int colorspace, uint16_t bits) {
  test::BlockSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bitCount = bits;
  const std::vector<uint8_t> block = test::MakeBlock(spec);
  return ReadOfferedFormat(true, true, spec.kind, block.data(), block.size(), colorspace);
}

TEST(CaptureFormatChoice, SizeAndColourSpaceFirstThenSizeAlone) {
  const EyeFormat eye{640, 480, TWColorspace_YUY2, 16};
  const std::vector<OfferedFormat> offered = {
      Offer(320, 240, TWColorspace_YUY2, 16), Offer(640, 480, TWColorspace_UYVY, 16),
      Offer(640, 480, TWColorspace_YUY2, 12), Offer(640, 480, TWColorspace_YUY2, 16)};
  // Entry 1 has the size but the wrong colour space and entry 2 has 12 bits, so the full match at
  // 3 wins although it comes last.
  EXPECT_EQ(ChooseCaptureFormat(offered.data(), offered.size(), eye), 3);
  EXPECT_EQ(ChooseCaptureFormat(offered.data(), 3, eye), 1) << "the first of the right size";
  EXPECT_EQ(ChooseCaptureFormat(offered.data(), 1, eye), -1);
  EXPECT_EQ(ChooseCaptureFormat(nullptr, 4, eye), -1);
  const std::vector<OfferedFormat> topDown = {Offer(640, -480, TWColorspace_YUY2, 16)};
  EXPECT_EQ(ChooseCaptureFormat(topDown.data(), topDown.size(), eye), -1) << "heights compare signed";
}

// The default spec is 640x480 at 16 bits, so each entry would match this eye exactly if it were
// readable. Only the Readable flag keeps the choice at -1.
TEST(CaptureFormatChoice, UnreadableTypesAreNeverChosen) {
  const EyeFormat eye{640, 480, TWColorspace_UYVY, 16};
  test::BlockSpec spec;
  std::vector<uint8_t> block = test::MakeBlock(spec);
  const OfferedFormat offered[] = {
      ReadOfferedFormat(false, true, spec.kind, block.data(), block.size(), TWColorspace_UYVY),  // no video
      ReadOfferedFormat(true, false, spec.kind, block.data(), block.size(), TWColorspace_UYVY),  // other format
      ReadOfferedFormat(true, true, spec.kind, block.data(), block.size() - 1, TWColorspace_UYVY),
      ReadOfferedFormat(true, true, spec.kind, nullptr, block.size(), TWColorspace_UYVY),
  };
  for (const OfferedFormat& o : offered) EXPECT_FALSE(o.Readable);
  EXPECT_EQ(ChooseCaptureFormat(offered, 4, eye), -1);
}

TEST(CaptureFormatChoice, ColourSpaceNeedsItsBitCount) {
  EXPECT_TRUE(CaptureColourSpaceFits(TWColorspace_RGB24, TWColorspace_RGB24, 24));
  EXPECT_FALSE(CaptureColourSpaceFits(TWColorspace_RGB24, TWColorspace_RGB24, 32));
  EXPECT_TRUE(CaptureColourSpaceFits(TWColorspace_HDYC, TWColorspace_HDYC, 16));
  EXPECT_FALSE(CaptureColourSpaceFits(TWColorspace_HDYC, TWColorspace_UYVY, 16));
  // Equal colour spaces are not enough: the value must also be a known one.
  EXPECT_FALSE(CaptureColourSpaceFits(9, 9, 0)) << "a colour space outside the list";
}

TEST(InputFormatChange, OnlyVideoInfo2ShapeAndInterlaceCount) {
  test::BlockSpec before;
  before.aspectX = 4;
  before.aspectY = 3;
  before.interlace = 1;
  const VideoFormatFields current = test::Fields(before);

  test::BlockSpec aspect = before;
  aspect.aspectX = 16;
  aspect.aspectY = 9;
  test::BlockSpec protect = before;
  protect.copyProtect = 1;
  test::BlockSpec interlace = before;
  interlace.interlace = 3;
  test::BlockSpec size = before;
  // Only the width differs here, and neither the shape nor the interlace check looks at it.
  size.width = 720;

  const VideoFormatFields a = test::Fields(aspect), p = test::Fields(protect), i = test::Fields(interlace),
                          s = test::Fields(size);
  EXPECT_TRUE(CompareInputFormats(&current, &a).Shape);
  EXPECT_TRUE(CompareInputFormats(&current, &p).Shape);
  EXPECT_FALSE(CompareInputFormats(&current, &i).Shape);
  EXPECT_TRUE(CompareInputFormats(&current, &i).Interlace);
  EXPECT_FALSE(CompareInputFormats(&current, &s).Shape) << "a size change is refused before, not followed";
  EXPECT_FALSE(CompareInputFormats(&current, nullptr).Shape);
  // MakeBlock writes no aspect ratio for VideoInfo, so it reads back as 0:0. That differs from
  // 4:3, yet it is no shape change, because both sides must be VideoInfo2.
  test::BlockSpec info = aspect;
  info.kind = FormatKind::VideoInfo;
  const VideoFormatFields v = test::Fields(info);
  EXPECT_FALSE(CompareInputFormats(&current, &v).Shape);

  // A shape change is followed even when the second argument is false; an interlace change alone
  // needs it true.
  EXPECT_TRUE(OutputsFollowChange({true, false}, false));
  EXPECT_TRUE(OutputsFollowChange({false, true}, true));
  EXPECT_FALSE(OutputsFollowChange({false, true}, false)) << "a second interlace change is not followed";
}

}  // namespace
}  // namespace tw
