/*
 * Tests where an overlay image lands in an eye's picture and what drawing it changes there.
 * OverlayOrigin turns a placement into a top-left corner, and DrawOverlayPicture blends the image
 * at that corner, clipped to the eye. The tests check the corner by itself, then the drawn pixels,
 * using BlendPicture at the computed corner as the reference. Further tests cover cases that must
 * leave the eye alone, settings at the ends of their range, and halving an image's height before
 * it is drawn.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <random>
#include <vector>

#include "picture/blend.h"
#include "picture/overlay.h"
#include "picture/resample.h"
#include "picture_test_support.h"

namespace tw {
namespace {

using Bytes = std::vector<uint8_t>;

OverlayPlacement Placement(uint32_t position, int32_t border = 0) {
  OverlayPlacement p;
  p.Position = position;
  p.Border = border;
  p.CameraWidth = 640;
  p.CameraHeight = 480;
  return p;
}

struct OriginCase {
  const char* name;
  OverlayPlacement placement;
  int eye;
  int64_t x, y;
};

TEST(OverlayOrigin, PositionsMarginAndDepth) {
  OverlayPlacement custom = Placement(0, 10);
  custom.Left = 5;
  custom.Top = 7;
  OverlayPlacement deep = Placement(5, 33);
  deep.Depth = 2;
  // The margin is a percentage of the camera width on both axes: 640 * 10 / 100 = 64, also
  // vertically. Right is 640 - 100 - 64 = 476, bottom 480 - 50 - 64 = 366 and centre (640 - 100) /
  // 2 = 270. Depth is a percentage of the width too: 2 gives 12.8, cut to 12, added for eye 0 and
  // taken away for eye 1.
  const OriginCase cases[] = {
      {"centre ignores the margin", Placement(5, 0), 0, 270, 215},
      {"centre with a margin", Placement(5, 25), 0, 270, 215},
      {"left top", Placement(1, 10), 0, 64, 64},
      {"centre top", Placement(2, 10), 0, 270, 64},
      {"right top ends 64 before the edge", Placement(3, 10), 0, 476, 64},
      {"left middle", Placement(4, 10), 0, 64, 215},
      {"right middle", Placement(6, 10), 0, 476, 215},
      {"left bottom", Placement(7, 10), 0, 64, 366},
      {"centre bottom", Placement(8, 10), 0, 270, 366},
      {"right bottom", Placement(9, 10), 0, 476, 366},
      {"custom adds the margin", custom, 0, 69, 71},
      {"depth moves the left eye right", deep, 0, 282, 215},
      {"depth moves the right eye left", deep, 1, 258, 215},
  };
  for (const OriginCase& c : cases) {
    // Neither start value is an expected result, so a coordinate that was not written fails.
    int64_t x = -1, y = -1;
    ASSERT_TRUE(OverlayOrigin(c.placement, c.eye, 640, 480, 100, 50, &x, &y)) << c.name;
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(y, c.y) << c.name;
  }
  int64_t x = 0, y = 0;
  EXPECT_FALSE(OverlayOrigin(Placement(10), 0, 640, 480, 100, 50, &x, &y));
  EXPECT_FALSE(OverlayOrigin(Placement(12), 0, 640, 480, 100, 50, &x, &y));
}

TEST(OverlayOrigin, RoundsHalvesAndSharesTowardZero) {
  OverlayPlacement p = Placement(5);
  p.Depth = -3;  // -19.2 pixels
  // Depth is a share of the camera's 641 pixels, not of the 101-pixel area, for which -3 percent
  // would be just -3 pixels.
  p.CameraWidth = 641;
  int64_t x = 0, y = 0;
  ASSERT_TRUE(OverlayOrigin(p, 0, 101, 51, 10, 10, &x, &y));
  // (101 - 10) / 2 = 45.5 is cut to 45, and -19.2 to -19; rounding down would give -20.
  EXPECT_EQ(x, 45 - 19);
  EXPECT_EQ(y, 20);
  // An image wider than the area centres at a negative x, rounded toward zero.
  ASSERT_TRUE(OverlayOrigin(Placement(5), 0, 10, 10, 15, 15, &x, &y));
  EXPECT_EQ(x, -2);
}

// An opaque red picture of w x h with one transparent column at its right edge.
test::PackedPicture RedPicture(int32_t w, int32_t h) {
  test::PackedPicture p(fourcc::RGBA, 32, w, h);
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) {
      uint8_t* px = p.At(c, r);
      // The bytes are in the order blue, green, red, alpha. The last column has alpha 0 and must
      // leave no trace when it is drawn.
      px[0] = 0, px[1] = 0, px[2] = 255, px[3] = c == w - 1 ? 0 : 255;
    }
  return p;
}

TEST(DrawOverlayPicture, PixelExactInRgb32) {
  test::PackedPicture image = RedPicture(6, 4);
  test::PackedPicture eye(fourcc::RGB, 32, 20, 10);
  for (size_t i = 0; i < eye.buffer.size(); ++i) eye.buffer.data()[i] = (i % 4 == 3) ? 0x5A : 0;
  OverlayPlacement p = Placement(9);
  p.CameraWidth = 20;
  p.CameraHeight = 10;
  // The margin is 20 * 10 / 100 = 2, so the image starts at column 20 - 6 - 2 = 12 and row 10 - 4
  // - 2 = 4.
  p.Border = 10;  // b = 2: the image's right edge ends 2 pixels before the area's
  ASSERT_TRUE(DrawOverlayPicture(p, 0, image.pic, eye.pic));
  for (int32_t r = 0; r < 10; ++r)
    for (int32_t c = 0; c < 20; ++c) {
      const bool inside = c >= 12 && c < 17 && r >= 4 && r < 8;  // the transparent column is 17
      const uint8_t* px = eye.At(c, r);
      // Opaque 255 over black comes out as 254 from the blend, and the test pins that value.
      EXPECT_EQ(px[2], inside ? 254 : 0) << c << "," << r;
      EXPECT_EQ(px[0], 0);
      EXPECT_EQ(px[1], 0);
      EXPECT_EQ(px[3], 0x5A) << "the fourth byte is never written";
    }
}

TEST(DrawOverlayPicture, MatchesTheBlendAtItsPlaceIn422) {
  std::mt19937 rng(14);
  test::PackedPicture image(fourcc::RGBA, 32, 9, 5);
  image.Fill(rng);
  for (uint32_t fourCC : {fourcc::UYVY, fourcc::YUY2}) {
    for (uint32_t position = 0; position < kOverlayPositionCount; ++position) {
      test::PackedPicture eye(fourCC, 16, 32, 12), expected(fourCC, 16, 32, 12);
      eye.Fill(rng);
      // Expected and eye share one random background, so pixels outside the image are compared as
      // well.
      std::memcpy(expected.buffer.data(), eye.buffer.data(), eye.buffer.size());
      OverlayPlacement p = Placement(position, 5);
      p.CameraWidth = 32;
      p.CameraHeight = 12;
      p.Left = 3;
      p.Top = 1;
      p.Depth = 10;
      int64_t x = 0, y = 0;
      // Works out the corner separately and blends there by hand; the draw call below must do the
      // same for each position. For the centre, depth 10 moves eye 1 left by 3 pixels, from column
      // 11 to 8.
      ASSERT_TRUE(OverlayOrigin(p, 1, 32, 12, 9, 5, &x, &y));
      ASSERT_TRUE(BlendPicture(image.pic, expected.pic, int32_t(x), int32_t(y)));
      ASSERT_TRUE(DrawOverlayPicture(p, 1, image.pic, eye.pic));
      EXPECT_EQ(eye.Bytes(), expected.Bytes()) << "position " << position;
    }
  }
}

TEST(DrawOverlayPicture, NothingToDraw) {
  test::PackedPicture image = RedPicture(4, 4);
  test::PackedPicture eye(fourcc::UYVY, 16, 8, 8);
  std::mt19937 rng(2);
  eye.Fill(rng);
  const Bytes before = eye.Bytes();
  OverlayPlacement off = Placement(5);
  off.Enabled = false;
  EXPECT_TRUE(DrawOverlayPicture(off, 0, image.pic, eye.pic));
  // A copy of the picture description, so clearing its pointer leaves the image itself usable for
  // the calls that follow.
  VideoPicture none = image.pic;
  none.Plane[0] = nullptr;
  EXPECT_TRUE(DrawOverlayPicture(Placement(5), 0, none, eye.pic)) << "a missing image draws nothing";
  // An invalid position is an error. Having nothing to draw is not, which is why the neighbouring
  // calls return true.
  EXPECT_FALSE(DrawOverlayPicture(Placement(12), 0, image.pic, eye.pic));
  VideoPicture huge = image.pic;
  // The buffer behind this is still 4 pixels wide, so the size must be rejected before pixels are
  // read.
  huge.Width = kMaxPictureSide + 1;
  EXPECT_TRUE(DrawOverlayPicture(Placement(1), 0, huge, eye.pic)) << "beyond the size limit";
  // One comparison at the end covers the five calls above.
  EXPECT_EQ(eye.Bytes(), before);
}

// Settings from the registry or a caller at the ends of their range: every draw stays inside the
// eye's buffer (AddressSanitizer watches its both ends) and leaves what it does not cover alone.
TEST(DrawOverlayPicture, AbsurdSettingsStayInBounds) {
  test::PackedPicture image = RedPicture(6, 6);
  const int32_t extremes[] = {INT_MIN, INT_MIN + 1, -1000000, -101, -1, 0, 1, 99, 100, 1000000, INT_MAX - 1, INT_MAX};
  int drawn = 0;
  for (uint32_t position : {0u, 1u, 3u, 5u, 9u})
    for (int32_t a : extremes)
      for (int32_t b : {INT_MIN, 0, 7, INT_MAX}) {
        test::PackedPicture eye(fourcc::RGB, 32, 10, 8, 0, true);
        OverlayPlacement p = Placement(position);
        // A percentage of INT_MAX with settings this large goes far beyond 32 bits, so the
        // position has to be worked out and clipped in a wider type.
        p.CameraWidth = INT_MAX;
        p.CameraHeight = 8;
        // At position 0 the corner comes from Left and Top, which already take a and b; the margin
        // uses b there so that it varies apart from Left.
        p.Border = position == 0 ? b : a;
        p.Depth = a;
        p.Left = a;
        p.Top = b;
        ASSERT_TRUE(DrawOverlayPicture(p, a & 1, image.pic, eye.pic));
        // Bytes 3, 7, 11 and so on are the fourth bytes of the pixels, which a draw must not
        // touch.
        for (size_t i = 3; i < eye.buffer.size(); i += 4) ASSERT_EQ(eye.buffer.data()[i], 0);
        // Counts coloured bytes to prove that the run was not empty. With a = 0 and position 5,
        // the 6 x 6 image sits at column 2, row 1 of the 10 x 8 eye.
        for (size_t i = 0; i < eye.buffer.size(); ++i) drawn += eye.buffer.data()[i] != 0;
      }
  EXPECT_GT(drawn, 0) << "some of the cases land inside";
}

// The image overhangs on more than one side: centred, it starts at column (7 - 40) / 2 = -16 and
// row (5 - 30) / 2 = -12, so clipping must also skip the image's first columns and rows.
TEST(DrawOverlayPicture, LargerThanTheEyeIsClipped) {
  test::PackedPicture image = RedPicture(40, 30);
  for (uint32_t position = 1; position < kOverlayPositionCount; ++position) {
    test::PackedPicture eye(fourcc::RGB, 24, 7, 5);
    OverlayPlacement p = Placement(position, 1);
    ASSERT_TRUE(DrawOverlayPicture(p, 0, image.pic, eye.pic)) << position;
  }
}

TEST(HalveOverlayPictureHeight, MatchesACopyAndHandlesOneRow) {
  std::mt19937 rng(7);
  for (int32_t rows : {101, 100, 3, 2}) {
    test::PackedPicture image(fourcc::RGBA, 32, 5, rows);
    image.Fill(rng);
    test::PackedPicture copy(fourcc::RGBA, 32, 5, rows / 2);
    // The reference copy is made first, because the halved picture below points at the same pixels
    // as image. An odd height drops the remainder: 101 rows become 50.
    ASSERT_TRUE(ResamplePicture(copy.pic, image.pic));
    VideoPicture halved = image.pic;
    HalveOverlayPictureHeight(&halved);
    ASSERT_EQ(halved.Height, rows / 2);
    // Compared row by row, since the halved picture still sits in the larger buffer.
    for (int32_t r = 0; r < rows / 2; ++r) EXPECT_EQ(test::RowBytes(halved, r), test::RowBytes(copy.pic, r)) << rows << " rows, row " << r;
  }
  test::PackedPicture line = RedPicture(4, 1);
  VideoPicture halved = line.pic;
  HalveOverlayPictureHeight(&halved);
  // One row halves to none, and a picture of height 0 must then draw nothing and still succeed.
  EXPECT_EQ(halved.Height, 0);
  test::PackedPicture eye(fourcc::RGB, 32, 8, 8);
  EXPECT_TRUE(DrawOverlayPicture(Placement(5), 0, halved, eye.pic));
  EXPECT_EQ(eye.Bytes(), Bytes(eye.buffer.size(), 0));
}

}  // namespace
}  // namespace tw
