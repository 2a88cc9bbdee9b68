/*
 * Checks how a media type's format block and a sample buffer become a picture with size, strides
 * and plane pointers. The tests build raw header bytes, pass them with a buffer to
 * DescribePictureFromFormat, and compare the result with addresses worked out by hand. The sign of
 * the height, the FourCC and any fields the caller has already set decide the layout. Headers that
 * are too short, unusable dimensions and buffers too small for the layout must be refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "picture/picture_format.h"
#include "picture_test_support.h"

namespace tw {
namespace {

// A raw VIDEOINFOHEADER or VIDEOINFOHEADER2 block as a media type carries it.
std::vector<uint8_t> FormatBlock(FormatKind kind, int32_t sourceRight, int32_t width, int32_t height,
                                 uint16_t bitCount, uint32_t compression) {
  const bool v2 = kind == FormatKind::VideoInfo2;
  // The block starts zeroed, so fields not written below, such as the other source rectangle
  // edges, the plane count and the image size, reach the parser as 0.
  std::vector<uint8_t> block(v2 ? kVideoInfoHeader2Size : kVideoInfoHeaderSize, 0);
  const size_t bmi = v2 ? kVideoInfo2BitmapOffset : kVideoInfoBitmapOffset;
  const int32_t biSize = 40;
  // The source rectangle comes first in both headers as left, top, right, bottom, four bytes each,
  // so its right edge is at byte 8. memcpy is used because a byte vector holds no header object to
  // write through.
  std::memcpy(&block[8], &sourceRight, 4);
  std::memcpy(&block[bmi], &biSize, 4);
  std::memcpy(&block[bmi + 4], &width, 4);
  std::memcpy(&block[bmi + 8], &height, 4);
  std::memcpy(&block[bmi + 14], &bitCount, 2);
  std::memcpy(&block[bmi + 16], &compression, 4);
  return block;
}

struct Described {
  bool ok;
  VideoPicture pic;
};

// The header block is gone when this returns, but the picture's planes point into the caller's
// buffer, which must therefore outlive the result. The picture starts zeroed, so nothing counts as
// already given.
Described Describe(FormatKind kind, int32_t sourceRight, int32_t width, int32_t height, uint16_t bits,
                   uint32_t compression, uint8_t* buffer, size_t size) {
  const std::vector<uint8_t> block = FormatBlock(kind, sourceRight, width, height, bits, compression);
  VideoPicture pic{};
  const bool ok = DescribePictureFromFormat(&pic, kind, block.data(), block.size(), buffer, size);
  return {ok, pic};
}

// A source rectangle with right edge 0 counts as not set, and the bitmap width is used. Otherwise
// the rectangle narrows the picture: 320 of the 640 pixels in a row.
TEST(DescribePicture, WidthFromSourceRectOrBitmap) {
  test::TightBuffer buffer(640 * 480 * 2);
  EXPECT_EQ(Describe(FormatKind::VideoInfo, 0, 640, 480, 16, fourcc::UYVY, buffer.data(), buffer.size()).pic.Width, 640);
  EXPECT_EQ(Describe(FormatKind::VideoInfo, 320, 640, 480, 16, fourcc::UYVY, buffer.data(), buffer.size()).pic.Width, 320);
  EXPECT_EQ(Describe(FormatKind::VideoInfo2, 0, 640, 480, 16, fourcc::YUY2, buffer.data(), buffer.size()).pic.Width, 640);
}

TEST(DescribePicture, Rgb24BottomUpAndTopDown) {
  test::TightBuffer buffer(1920 * 480);
  Described up = Describe(FormatKind::VideoInfo, 0, 640, 480, 24, fourcc::RGB, buffer.data(), buffer.size());
  ASSERT_TRUE(up.ok);
  // A positive height on RGB means the last row is stored first. Plane[0] points at the top
  // visible row, 479 rows into the buffer, and the negative stride walks back towards its start.
  EXPECT_EQ(up.pic.Stride[0], -1920);
  EXPECT_EQ(up.pic.Plane[0], buffer.data() + 1920 * 479);
  EXPECT_EQ(up.pic.Height, 480);
  EXPECT_EQ(up.pic.PixelStep[0], 3);
  Described down = Describe(FormatKind::VideoInfo, 0, 640, -480, 24, fourcc::RGB, buffer.data(), buffer.size());
  ASSERT_TRUE(down.ok);
  EXPECT_EQ(down.pic.Stride[0], 1920);
  EXPECT_EQ(down.pic.Height, 480);
  EXPECT_EQ(down.pic.Plane[0], buffer.data());
}

TEST(DescribePicture, StrideRoundingAndOddSizes) {
  test::TightBuffer buffer(1924 * 482);
  Described rgb = Describe(FormatKind::VideoInfo, 0, 641, -480, 24, fourcc::RGB, buffer.data(), buffer.size());
  ASSERT_TRUE(rgb.ok);
  // 641 * 3 is 1923 bytes, padded to the next multiple of 4.
  EXPECT_EQ(rgb.pic.Stride[0], 1924);

  Described yuy2 = Describe(FormatKind::VideoInfo, 0, 721, 480, 16, fourcc::YUY2, buffer.data(), buffer.size());
  ASSERT_TRUE(yuy2.ok);
  // The visible width drops to whole pixel pairs, but the stride still comes from the stored
  // width: 721 * 2 = 1442, with no padding to 4.
  EXPECT_EQ(yuy2.pic.Width, 720);
  EXPECT_EQ(yuy2.pic.Stride[0], 1442);
  EXPECT_EQ(yuy2.pic.Height, 480) << "a YUV picture with positive height is top-down";

  Described i420 = Describe(FormatKind::VideoInfo, 0, 640, 481, 12, fourcc::I420, buffer.data(), buffer.size());
  ASSERT_TRUE(i420.ok);
  // Only the visible height becomes even. The planes are placed by the stored 481 rows, so U
  // starts after all of them and V another 481 * 320 / 2 = 76960 bytes later, which is 240.5
  // chroma rows.
  EXPECT_EQ(i420.pic.Height, 480);
  EXPECT_EQ(i420.pic.Stride[1], 320);
  EXPECT_EQ(i420.pic.Plane[1], buffer.data() + 640 * 481);
  EXPECT_EQ(i420.pic.Plane[2], i420.pic.Plane[1] + 481 * 320 / 2);

  // The sign has to come off before rounding: clearing the low bit of -481 gives -482, and so 482
  // rows.
  Described topDown = Describe(FormatKind::VideoInfo, 0, 640, -481, 12, fourcc::I420, buffer.data(), buffer.size());
  ASSERT_TRUE(topDown.ok);
  EXPECT_EQ(topDown.pic.Height, 480) << "an odd negative height loses a row, it does not gain one";
}

TEST(DescribePicture, PlanarLayouts) {
  // Exactly the 460800 bytes of a 4:2:0 picture, so a size check that asks for one byte more fails
  // here.
  test::TightBuffer buffer(640 * 480 * 3 / 2);
  Described yv12 = Describe(FormatKind::VideoInfo, 0, 640, 480, 12, fourcc::YV12, buffer.data(), buffer.size());
  ASSERT_TRUE(yv12.ok);
  EXPECT_EQ(yv12.pic.Plane[2], buffer.data() + 640 * 480) << "V follows the luma in YV12";
  EXPECT_EQ(yv12.pic.Plane[1], yv12.pic.Plane[2] + 480 * 320 / 2);
  Described nv12 = Describe(FormatKind::VideoInfo, 0, 640, 480, 12, fourcc::NV12, buffer.data(), buffer.size());
  ASSERT_TRUE(nv12.ok);
  EXPECT_EQ(nv12.pic.Stride[1], 640);
  // NV12 keeps U and V interleaved in one plane, so V starts one byte after U and both advance by
  // 2.
  EXPECT_EQ(nv12.pic.Plane[2], nv12.pic.Plane[1] + 1);
  EXPECT_EQ(nv12.pic.PixelStep[1], 2);
  EXPECT_EQ(nv12.pic.PixelStep[2], 2);
}

TEST(DescribePicture, FieldsAlreadyGivenAreKept) {
  test::TightBuffer buffer(8192 * 100);
  const std::vector<uint8_t> block = FormatBlock(FormatKind::VideoInfo, 3840, 4096, 100, 16, fourcc::UYVY);
  VideoPicture pic{};
  // The stride spans the stored 4096 pixels at two bytes each; the 3840 visible ones alone would
  // take 7680.
  pic.Stride[0] = 8192;
  ASSERT_TRUE(DescribePictureFromFormat(&pic, FormatKind::VideoInfo, block.data(), block.size(), buffer.data(),
                                        buffer.size()));
  EXPECT_EQ(pic.Width, 3840);
  EXPECT_EQ(pic.Stride[0], 8192);
}

TEST(DescribePicture, AGivenPlaneIsKept) {
  test::TightBuffer own(320 * 2 * 10);
  const std::vector<uint8_t> block = FormatBlock(FormatKind::VideoInfo, 0, 320, -10, 24, fourcc::RGB);
  VideoPicture pic{};
  pic.Plane[0] = own.data();
  // With Plane[0] set beforehand, a null buffer of size 0 is accepted. The stride is still
  // derived: 320 * 3 = 960, already a multiple of 4.
  ASSERT_TRUE(DescribePictureFromFormat(&pic, FormatKind::VideoInfo, block.data(), block.size(), nullptr, 0));
  EXPECT_EQ(pic.Plane[0], own.data());
  EXPECT_EQ(pic.Stride[0], 960);
}

TEST(DescribePicture, RefusesShortBlocksLargePicturesAndSmallBuffers) {
  test::TightBuffer buffer(640 * 480 * 2);
  std::vector<uint8_t> block = FormatBlock(FormatKind::VideoInfo2, 0, 640, 480, 16, fourcc::UYVY);
  VideoPicture pic{};
  // The block is a full second-version header, but the length passed is that of the first version,
  // so the length alone must cause the refusal.
  EXPECT_FALSE(DescribePictureFromFormat(&pic, FormatKind::VideoInfo2, block.data(), kVideoInfoHeaderSize,
                                         buffer.data(), buffer.size()));
  EXPECT_FALSE(DescribePictureFromFormat(&pic, FormatKind::VideoInfo, nullptr, 0, buffer.data(), buffer.size()));

  struct Case {
    int32_t width, height;
    uint16_t bits;
    uint32_t fourCC;
    size_t size;
  };
  const Case refused[] = {
      {16386, 2, 16, fourcc::UYVY, 0},          // wider than the limit
      {64, 16385, 16, fourcc::UYVY, 0},         // taller than the limit
      {16384, 16384, 32, fourcc::RGB, 0},       // 1 GiB
      {640, 480, 16, fourcc::UYVY, 640 * 480 * 2 - 1},  // buffer one byte short
      {640, 480, 24, fourcc::RGB, 640 * 3 * 479},       // bottom-up past the buffer
      {640, 480, 12, fourcc::I420, 640 * 480},          // no room for chroma
      {0, 480, 16, fourcc::UYVY, 0},
      {640, 0, 16, fourcc::UYVY, 0},
      {-640, 480, 16, fourcc::UYVY, 0},
      {640, 480, 0, fourcc::UYVY, 0},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(Describe(FormatKind::VideoInfo, 0, c.width, c.height, c.bits, c.fourCC, buffer.data(), c.size).ok)
        << c.width << "x" << c.height << " bits " << c.bits << " buffer " << c.size;
  }
}

// With a negative stride the three rows start at 0, -32 and -64, so the lowest byte is at -64. The
// extent is two strides plus the 10 * 3 bytes of one row, because padding after the last row is
// not counted.
TEST(PlaneExtent, CoversRowsOfBothDirections) {
  VideoPicture pic{};
  pic.Width = 10;
  pic.Height = 3;
  pic.PixelStep[0] = 3;
  pic.Stride[0] = -32;
  int64_t low = 0;
  uint64_t bytes = 0;
  ASSERT_TRUE(GetPlaneExtent(pic, 0, &low, &bytes));
  EXPECT_EQ(low, -64);
  EXPECT_EQ(bytes, 64u + 30u);
}

}  // namespace
}  // namespace tw
