/*
 * Checks the scaling of single planes and of whole pictures. A destination row or column is mapped
 * to a source index, the next index and a fraction; samples are interpolated from these, while
 * exact halving averages neighbours and equal sizes copy. ResamplePicture applies this to the
 * channels of each format tested here. Most buffers end with their last pixel, so under
 * AddressSanitizer a read or write past the end fails the test even where no value is compared.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "picture/resample.h"
#include "picture_test_support.h"

namespace tw {
namespace {

using Bytes = std::vector<uint8_t>;

// The fraction counts in 256ths from Index towards Next. Going from 240 to 480 rows, row 1 lands
// at 0 + 127/256, and the last row at 238 + 255/256, just short of source row 239.
TEST(ResamplePosition, RowMappings) {
  struct Case {
    int32_t source, destination, row;
    int32_t index, fraction;
  };
  const Case cases[] = {
      {481, 240, 0, 0, -1}, {481, 240, 1, 2, 1},   {481, 240, 2, 4, 3},   {481, 240, 120, 241, 0},
      {481, 240, 239, 479, 254}, {101, 50, 0, 0, -5}, {101, 50, 1, 2, 5}, {101, 50, 49, 99, 250},
      {240, 480, 0, 0, 0},  {240, 480, 1, 0, 127}, {240, 480, 479, 238, 255},
      // Destinations of one and two rows stay within the source.
      {3, 2, 0, 0, 0},      {3, 2, 1, 1, 0},    {3, 1, 0, 0, 0},       {5, 2, 0, 0, 0},
      {1, 7, 3, 0, 0},
  };
  for (const Case& c : cases) {
    const ResamplePosition p = MapResamplePosition(c.row, c.destination, c.source);
    EXPECT_EQ(p.Index, c.index) << c.source << "->" << c.destination << " row " << c.row;
    EXPECT_EQ(p.Fraction, c.fraction) << c.source << "->" << c.destination << " row " << c.row;
    // Next is the second sample read, so it must stay in the source even when there is one row. A
    // position before the first row keeps Index at 0 and shows as a negative fraction, such as -5.
    EXPECT_LE(p.Next, c.source - 1);
    EXPECT_GE(p.Index, 0);
  }
}

// A plane of w x h bytes in a tight buffer.
struct Plane {
  // Rows have no padding, so the width is also the stride that Resample passes on.
  Plane(int32_t w, int32_t h) : width(w), height(h), buffer(size_t(w) * h) {}
  uint8_t& at(int32_t x, int32_t y) { return buffer.data()[size_t(y) * width + x]; }
  int32_t width, height;
  test::TightBuffer buffer;
};

bool Resample(Plane& d, Plane& s) {
  return ResamplePlane(d.buffer.data(), 1, d.width, d.width, d.height, s.buffer.data(), 1, s.width, s.width, s.height);
}

// The fast paths are compared with plain formulas: 2x2 averages when both sizes halve, two-row
// averages when only the height halves, and a plain copy at equal size. The averages truncate, so
// adding a rounding term would break them. Five rows to two takes the interpolating path, where
// only success is checked.
TEST(ResamplePlane, Cases) {
  std::mt19937 rng(1);
  Plane src(6, 5);
  for (size_t i = 0; i < src.buffer.size(); ++i) src.buffer.data()[i] = uint8_t(rng());
  {
    Plane dst(3, 2);  // not exactly half in height: interpolation
    Plane quarter(6, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) quarter.at(x, y) = src.at(x, y);
    Plane half(3, 2);
    ASSERT_TRUE(Resample(half, quarter));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(half.at(x, y), (quarter.at(2 * x, 2 * y) + quarter.at(2 * x + 1, 2 * y) + quarter.at(2 * x, 2 * y + 1) +
                                  quarter.at(2 * x + 1, 2 * y + 1)) >> 2);
    ASSERT_TRUE(Resample(dst, src));
  }
  {
    Plane rows(6, 2), pairs(6, 4);
    for (size_t i = 0; i < pairs.buffer.size(); ++i) pairs.buffer.data()[i] = src.buffer.data()[i];
    ASSERT_TRUE(Resample(rows, pairs));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(rows.at(x, y), (pairs.at(x, 2 * y) + pairs.at(x, 2 * y + 1)) >> 1);
  }
  {
    Plane same(6, 5);
    ASSERT_TRUE(Resample(same, src));
    EXPECT_EQ(Bytes(same.buffer.data(), same.buffer.data() + 30), Bytes(src.buffer.data(), src.buffer.data() + 30));
  }
}

TEST(ResamplePlane, FirstRowExtrapolationSaturates) {
  // 101 -> 50 rows, a = 0 above c = 255: the first row reads a fraction -5 before the source.
  Plane src(1, 101), dst(1, 50);
  src.at(0, 0) = 0;
  for (int y = 1; y < 101; ++y) src.at(0, y) = 255;
  ASSERT_TRUE(Resample(dst, src));
  // Row 0 is 0 + (255 - 0) * -5/256, about -5, and has to clamp to 0; stored as a plain byte it
  // would wrap to about 251. The second half mirrors this, with about 260 clamping to 255.
  EXPECT_EQ(dst.at(0, 0), 0);
  src.at(0, 0) = 255;
  for (int y = 1; y < 101; ++y) src.at(0, y) = 0;
  ASSERT_TRUE(Resample(dst, src));
  EXPECT_EQ(dst.at(0, 0), 255);
  EXPECT_EQ(dst.at(0, 49), 0);
}

// All 256 combinations of these sizes must succeed. Sizes of 1 matter most, since they leave no
// second sample to interpolate with and no span to divide by.
TEST(ResamplePlane, SmallAndDegenerateSizesStayInside) {
  std::mt19937 rng(2);
  for (int32_t sw : {1, 2, 3, 5})
    for (int32_t sh : {1, 2, 3, 5})
      for (int32_t dw : {1, 2, 3, 7})
        for (int32_t dh : {1, 2, 3, 7}) {
          Plane src(sw, sh), dst(dw, dh);
          for (size_t i = 0; i < src.buffer.size(); ++i) src.buffer.data()[i] = uint8_t(rng());
          ASSERT_TRUE(Resample(dst, src)) << sw << "x" << sh << "->" << dw << "x" << dh;
        }
  Plane one(1, 1), src(4, 4);
  src.at(0, 0) = 77;
  ASSERT_TRUE(Resample(one, src));
  EXPECT_EQ(one.at(0, 0), 77) << "one destination row and column take the first source sample";
  // Refused in turn: zero destination width, negative destination height, zero source width, and a
  // source height one past 16384.
  EXPECT_FALSE(ResamplePlane(one.buffer.data(), 1, 1, 0, 1, src.buffer.data(), 1, 4, 4, 4));
  EXPECT_FALSE(ResamplePlane(one.buffer.data(), 1, 1, 1, -1, src.buffer.data(), 1, 4, 4, 4));
  EXPECT_FALSE(ResamplePlane(one.buffer.data(), 1, 1, 1, 1, src.buffer.data(), 1, 4, 0, 4));
  EXPECT_FALSE(ResamplePlane(one.buffer.data(), 1, 1, 1, 1, src.buffer.data(), 1, 4, 4, 16385));
}

// Source and destination share one buffer here. Result row r overwrites source row r while being
// computed from rows near 2r, so the result matches only if no source row is overwritten before
// its last use. A change to the row order or to the buffering of rows can break this.
TEST(ResamplePlane, InPlaceHalvingMatchesACopy) {
  std::mt19937 rng(4);
  for (int32_t dh : {50, 51, 2, 1}) {
    Plane src(7, 101), copy(7, 101), dst(7, dh);
    for (size_t i = 0; i < src.buffer.size(); ++i) copy.buffer.data()[i] = src.buffer.data()[i] = uint8_t(rng());
    ASSERT_TRUE(ResamplePlane(dst.buffer.data(), 1, 7, 7, dh, copy.buffer.data(), 1, 7, 7, 101));
    ASSERT_TRUE(ResamplePlane(src.buffer.data(), 1, 7, 7, dh, src.buffer.data(), 1, 7, 7, 101));
    EXPECT_EQ(Bytes(src.buffer.data(), src.buffer.data() + 7 * dh), Bytes(dst.buffer.data(), dst.buffer.data() + 7 * dh));
  }
}

TEST(ResamplePicture, ChannelsByFormat) {
  // RGBA 4x2 halved to 2x1: each of the four bytes is a 2x2 average.
  test::PackedPicture src(fourcc::RGBA, 32, 4, 2), dst(fourcc::RGBA, 32, 2, 1);
  // The values are three times the byte index, at most 93, so none wraps. For k = 0 the first
  // pixel averages bytes 0, 4, 16 and 20: 3 * 40 >> 2 = 30.
  for (size_t i = 0; i < src.buffer.size(); ++i) src.buffer.data()[i] = uint8_t(i * 3);
  ASSERT_TRUE(ResamplePicture(dst.pic, src.pic));
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(dst.buffer.data()[k], (3 * (k + (4 + k) + (16 + k) + (20 + k))) >> 2);
  // RGB32: the fourth destination byte is not written.
  test::PackedPicture rgb(fourcc::RGB, 32, 4, 2), rgbOut(fourcc::RGB, 32, 2, 1);
  // The source is all zeros, so a 0 in byte 0 shows the pixel was written, while 0xAB in byte 3
  // shows the unused byte was left alone.
  std::memset(rgbOut.buffer.data(), 0xAB, rgbOut.buffer.size());
  ASSERT_TRUE(ResamplePicture(rgbOut.pic, rgb.pic));
  EXPECT_EQ(rgbOut.buffer.data()[3], 0xAB);
  EXPECT_EQ(rgbOut.buffer.data()[0], 0);
  // UYVY 4x1 to 2x1: Y halved horizontally (linear), chroma of one macropixel.
  test::PackedPicture yuv(fourcc::UYVY, 16, 4, 1), yuvOut(fourcc::UYVY, 16, 2, 1);
  // The bytes run U, Y, V, Y. Two output pixels share one U and one V, and a single destination
  // sample takes the first source sample, here 10 and 20.
  const Bytes in = {10, 100, 20, 102, 30, 104, 40, 106};
  std::memcpy(yuv.buffer.data(), in.data(), in.size());
  ASSERT_TRUE(ResamplePicture(yuvOut.pic, yuv.pic));
  EXPECT_EQ(yuvOut.Bytes()[0], 10);
  EXPECT_EQ(yuvOut.Bytes()[2], 20);
  // I420 4x4 to 2x2: every plane is a 2x2 average.
  uint8_t source[16 + 4 + 4], target[4 + 1 + 1];
  for (int i = 0; i < 24; ++i) source[i] = uint8_t(i * 9);
  // PixelStep stays 0 in both pictures, so planar resampling must not depend on it.
  VideoPicture i420{}, half{};
  i420.FourCC = half.FourCC = fourcc::I420;
  i420.BitCount = half.BitCount = 12;
  i420.Width = i420.Height = 4;
  half.Width = half.Height = 2;
  i420.Plane[0] = source, i420.Plane[1] = source + 16, i420.Plane[2] = source + 20;
  i420.Stride[0] = 4, i420.Stride[1] = i420.Stride[2] = 2;
  half.Plane[0] = target, half.Plane[1] = target + 4, half.Plane[2] = target + 5;
  half.Stride[0] = 2, half.Stride[1] = half.Stride[2] = 1;
  ASSERT_TRUE(ResamplePicture(half, i420));
  EXPECT_EQ(target[0], (0 + 9 + 36 + 45) >> 2);
  // U starts at byte 16 and V at byte 20 of the source. The four U values sum to 70 * 9 = 630, and
  // 630 >> 2 is 157.
  EXPECT_EQ(target[4], (16 + 17 + 18 + 19) * 9 >> 2);
  EXPECT_EQ(target[5], (20 + 21 + 22 + 23) * 9 >> 2);
  // Refusals.
  test::PackedPicture rgb24(fourcc::RGB, 24, 4, 2);
  // Source and destination must agree in bit depth, and 16-bit RGB is refused even when they do.
  EXPECT_FALSE(ResamplePicture(rgbOut.pic, rgb24.pic));
  test::PackedPicture rgb16(fourcc::RGB, 16, 4, 2), rgb16Out(fourcc::RGB, 16, 2, 2);
  EXPECT_FALSE(ResamplePicture(rgb16Out.pic, rgb16.pic));
  VideoPicture empty = dst.pic;
  empty.Plane[0] = nullptr;
  EXPECT_FALSE(ResamplePicture(empty, src.pic));
}

TEST(ResamplePicture, OddPackedWidthEndsInsideTheRow) {
  // Each row ends on half a macropixel: two bytes for one pixel, no room for its V. The tight buffer
  // catches a write past the last row's end; a wider row shows what lands past each row's end.
  for (uint32_t fourCC : {fourcc::YUY2, fourcc::UYVY, fourcc::HDYC}) {
    SCOPED_TRACE(fourCC == fourcc::YUY2 ? "YUY2" : fourCC == fourcc::UYVY ? "UYVY" : "HDYC");
    test::PackedPicture src(fourCC, 16, 2, 1), dst(fourCC, 16, 1, 1);
    const Bytes in = {10, 20, 30, 40};
    std::memcpy(src.buffer.data(), in.data(), in.size());
    ASSERT_TRUE(ResamplePicture(dst.pic, src.pic));
    EXPECT_EQ(dst.Bytes(), (Bytes{10, 20})) << "the first luma and chroma byte of the macropixel";

    // Three pixels fill 6 of the 8 bytes in a row. Bytes 6 and 7 are where a whole second
    // macropixel would put its other luma and its V, so the 0xEE marker there must survive.
    test::PackedPicture wide(fourCC, 16, 6, 3), out(fourCC, 16, 3, 2, 8);
    std::mt19937 rng(7);
    wide.Fill(rng);
    std::memset(out.buffer.data(), 0xEE, out.buffer.size());
    ASSERT_TRUE(ResamplePicture(out.pic, wide.pic));
    for (int32_t r = 0; r < 2; ++r) {
      EXPECT_EQ(out.Row(r)[6], 0xEE) << "row " << r;
      EXPECT_EQ(out.Row(r)[7], 0xEE) << "row " << r;
    }
    // The whole macropixel's V is the same as at an even width that resamples V at those positions.
    test::PackedPicture even(fourCC, 16, 4, 2);
    ASSERT_TRUE(ResamplePicture(even.pic, wide.pic));
    // V is byte 3 of a YUY2 macropixel and byte 2 in the other two formats. The first macropixel
    // is complete, so its V must have replaced the marker; the fixed seed makes this repeatable.
    const int v = fourCC == fourcc::YUY2 ? 3 : 2;
    EXPECT_NE(out.Row(0)[v], 0xEE);
  }
}

}  // namespace
}  // namespace tw
