/*
 * Checks how a picture gets memory of its own. A shape is filled in first, its buffer size is
 * computed from that, the block is allocated or supplied by the caller, and plane pointers and
 * strides are then laid into it. Packed rows are padded to multiples of 16 bytes, planar chroma
 * follows the luma, and unsupported formats or sizes past the limits are refused.
 */
#include <gtest/gtest.h>

#include "picture/video_picture.h"

namespace tw {
namespace {

VideoPicture Shape(uint32_t fourCC, int32_t bits, int32_t width, int32_t height) {
  VideoPicture p{};
  p.FourCC = fourCC;
  p.BitCount = bits;
  p.Width = width;
  p.Height = height;
  return p;
}

TEST(OwnBuffer, SizesAndStrides) {
  struct Case {
    uint32_t fourCC;
    int32_t bits, width, height;
    int32_t stride;
    size_t size;
  };
  // Planar luma strides are twice the chroma stride: 33 pixels need 17 chroma bytes, padded to 32,
  // so the luma takes 64 and not 48. An odd YUY2 width first grows to a whole pair: 721 becomes
  // 722, which is 1444 bytes, padded to 1456.
  const Case cases[] = {
      {fourcc::YUY2, 16, 721, 10, 1456, 14560},
      {fourcc::UYVY, 16, 720, 10, 1440, 14400},
      {fourcc::RGB, 24, 641, 3, 1936, 5808},     // 642 * 3 = 1926 -> 1936
      {fourcc::RGBA, 32, 3, 2, 16, 32},
      {fourcc::RGBA, 32, 5, 1, 32, 32},
      {fourcc::I420, 12, 640, 480, 640, 320 * 1440},
      {fourcc::P420, 12, 33, 5, 64, 32 * 16},    // C = 32; 3*5+1 = 16
      {fourcc::P422, 16, 33, 5, 64, 4 * 32 * 5},
  };
  for (const Case& c : cases) {
    VideoPicture p = Shape(c.fourCC, c.bits, c.width, c.height);
    size_t size = 0;
    ASSERT_TRUE(GetVideoPictureBufferSize(&p, &size)) << c.width;
    EXPECT_EQ(size, c.size) << c.width << "x" << c.height;
    ASSERT_TRUE(AllocVideoPicture(&p, size));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p.Plane[0]) % 16, 0u);
    uint8_t* block = p.Plane[0];
    ASSERT_TRUE(SetVideoPictureBuffer(block, &p));
    EXPECT_EQ(p.Stride[0], c.stride) << c.width;
    FreeVideoPicture(&p);
    EXPECT_EQ(p.Plane[0], nullptr);
  }
}

TEST(OwnBuffer, PlanarPlanesFollowTheLuma) {
  VideoPicture p = Shape(fourcc::YV12, 12, 33, 5);
  uint8_t buffer[1024];  // both layouts fit
  ASSERT_TRUE(SetVideoPictureBuffer(buffer, &p));
  EXPECT_EQ(p.Plane[1], buffer + 64 * 5) << "U follows the luma whatever the FourCC";
  // Five luma rows need (5 + 1) / 2 = 3 chroma rows.
  EXPECT_EQ(p.Plane[2], p.Plane[1] + 32 * 3);
  EXPECT_EQ(p.Stride[1], 32);
  EXPECT_EQ(p.PixelStep[0], 1);
  VideoPicture q = Shape(fourcc::P422, 16, 33, 5);
  ASSERT_TRUE(SetVideoPictureBuffer(buffer, &q));
  EXPECT_EQ(q.Plane[2], buffer + 3 * 32 * 5);
}

TEST(OwnBuffer, RefusesUnknownAndOversizedPictures) {
  size_t size = 0;
  VideoPicture nv12 = Shape(fourcc::NV12, 12, 64, 64);
  EXPECT_FALSE(GetVideoPictureBufferSize(&nv12, &size));
  VideoPicture wide = Shape(fourcc::RGBA, 32, 16385, 1);
  EXPECT_FALSE(GetVideoPictureBufferSize(&wide, &size));
  VideoPicture big = Shape(fourcc::RGBA, 32, 16384, 16384);  // 1 GiB
  EXPECT_FALSE(GetVideoPictureBufferSize(&big, &size));
  // 16384 * 4 * 4096 is 268435456 bytes, so the limit itself is still accepted.
  VideoPicture limit = Shape(fourcc::RGBA, 32, 16384, 4096);  // exactly 256 MiB
  EXPECT_TRUE(GetVideoPictureBufferSize(&limit, &size));
  EXPECT_EQ(size, size_t(256) << 20);
  EXPECT_FALSE(SetVideoPictureBuffer(nullptr, &limit));
  EXPECT_FALSE(AllocVideoPicture(nullptr, 16));
  FreeVideoPicture(nullptr);
}

}  // namespace
}  // namespace tw
