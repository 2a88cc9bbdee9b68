/*
 * Checks reading, in-place writing and size arithmetic on raw format blocks. A block does not say
 * which kind it is, so the caller names the kind and the byte count is held against that kind's
 * whole header. Writes are verified by reading the same block back.
 */
#include <gtest/gtest.h>

#include "format_block_support.h"

namespace tw {
namespace {

using test::BlockSpec;
using test::MakeBlock;

TEST(VideoFormatBlock, ReadsBothKindsAtTheirWholeSize) {
  for (FormatKind kind : {FormatKind::VideoInfo, FormatKind::VideoInfo2}) {
    SCOPED_TRACE(kind == FormatKind::VideoInfo ? "VideoInfo" : "VideoInfo2");
    // Filled by position; 1244160 is 720 x 576 x 3. The aspect ratio and flags are set for both
    // kinds, but MakeBlock stores them for VideoInfo2 only.
    BlockSpec spec{kind, 720, -576, 24, 0, 1244160, 333667, 16, 9, 1, 5};
    std::vector<uint8_t> block = MakeBlock(spec);
    VideoFormatFields f;
    ASSERT_TRUE(ReadVideoFormat(kind, block.data(), block.size(), &f));
    EXPECT_EQ(f.Bitmap.Width, 720);
    EXPECT_EQ(f.Bitmap.Height, -576);
    EXPECT_EQ(f.Bitmap.BitCount, 24);
    EXPECT_EQ(f.Bitmap.SizeImage, 1244160u);
    EXPECT_EQ(f.AvgTimePerFrame, 333667);
    const bool v2 = kind == FormatKind::VideoInfo2;
    EXPECT_EQ(f.AspectRatioX, v2 ? 16u : 0u) << "VideoInfo has no aspect ratio";
    EXPECT_EQ(f.InterlaceFlags, v2 ? 5u : 0u);

    // One byte short of the whole header, or no block at all: nothing is read.
    VideoFormatFields untouched;
    // A marker value: a failed read must leave the caller's fields as they were.
    untouched.SourceRight = 77;
    EXPECT_FALSE(ReadVideoFormat(kind, block.data(), block.size() - 1, &untouched));
    EXPECT_FALSE(ReadVideoFormat(kind, nullptr, block.size(), &untouched));
    EXPECT_EQ(untouched.SourceRight, 77);
    size_t offset = 0;
    EXPECT_FALSE(BitmapHeaderOffset(kind, block.data(), block.size() - 1, &offset));
    ASSERT_TRUE(BitmapHeaderOffset(kind, block.data(), block.size() + 0, &offset));
    // VideoInfo2 puts 24 more bytes of fields ahead of the bitmap header, hence 72 against 48.
    EXPECT_EQ(offset, v2 ? 72u : 48u);
  }
}

TEST(VideoFormatBlock, AVideoInfoBlockIsTooShortForVideoInfo2) {
  std::vector<uint8_t> block = MakeBlock({FormatKind::VideoInfo});
  VideoFormatFields f;
  EXPECT_FALSE(ReadVideoFormat(FormatKind::VideoInfo2, block.data(), block.size(), &f));
  EXPECT_FALSE(WriteVideoInfo2Flags(block.data(), block.size(), {1, 2, 3, 4}));
}

TEST(VideoFormatBlock, WritesFrameTimeAndFlagsWhereTheyAreRead) {
  std::vector<uint8_t> block = MakeBlock({FormatKind::VideoInfo2});
  ASSERT_TRUE(WriteAvgTimePerFrame(FormatKind::VideoInfo2, block.data(), block.size(), 0x100000005LL));
  // Four different values, so that two swapped fields would be noticed.
  ASSERT_TRUE(WriteVideoInfo2Flags(block.data(), block.size(), {4, 3, 7, 9}));
  VideoFormatFields f;
  ASSERT_TRUE(ReadVideoFormat(FormatKind::VideoInfo2, block.data(), block.size(), &f));
  EXPECT_EQ(f.AvgTimePerFrame, 0x100000005LL);
  EXPECT_EQ(f.AspectRatioX, 4u);
  EXPECT_EQ(f.AspectRatioY, 3u);
  EXPECT_EQ(f.CopyProtectFlags, 7u);
  EXPECT_EQ(f.InterlaceFlags, 9u);
  EXPECT_EQ(f.Bitmap.Width, 640) << "the bitmap header is not touched";
  EXPECT_FALSE(WriteAvgTimePerFrame(FormatKind::VideoInfo2, block.data(), block.size() - 1, 1));
}

TEST(VideoFormatBlock, ImageBytesIn64Bits) {
  // Rows are padded to 4 bytes: 641 x 3 = 1923 becomes 1924, times 480 rows whatever the sign of
  // the height.
  EXPECT_EQ(DibImageBytes(641, -480, 24), (641 * 3 + 3) / 4 * 4 * 480);
  // The row of 4294967294 bytes rounds up to 4294967296, already past 32 bits; the product still
  // fits in 64.
  EXPECT_EQ(DibImageBytes(-0x7FFFFFFF, 0x7FFFFFFF, 16), int64_t{0x7FFFFFFF + 1LL} * 2 * 0x7FFFFFFF);
  EXPECT_EQ(DibImageBytes(-0x80000000LL, 0x80000000LL, 0xFFFF), INT64_MAX) << "saturates instead of wrapping";
  BitmapFields given;
  // Deliberately not the computed size: a non-zero SizeImage is taken as given, and 0 means 640 x
  // 2 x 480 = 614400 is worked out.
  given.SizeImage = 1000;
  given.Width = 640;
  given.Height = 480;
  given.BitCount = 16;
  EXPECT_EQ(ImageBytes(given), 1000);
  given.SizeImage = 0;
  EXPECT_EQ(ImageBytes(given), 640 * 480 * 2);
}

}  // namespace
}  // namespace tw
