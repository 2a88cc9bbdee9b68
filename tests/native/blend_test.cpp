/*
 * Pins down alpha blending of a 32-bit BGRA overlay onto packed RGB, packed YUV and planar YUV
 * pictures. The early tests use hand-worked pixel values, clipped positions and refused formats;
 * each builds a small source and destination, calls BlendPicture and compares destination bytes.
 * The last test instead runs random pictures through BlendPicture and a reference implementation
 * and demands identical buffers, so a change in rounding shows up in both kinds of test.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "picture/blend.h"
#include "picture_test_support.h"

namespace tw {
namespace {

using Bytes = std::vector<uint8_t>;
using Pixel = std::array<uint8_t, 4>;  // B G R A

// Pixels are copied row by row with no gap between rows, so this relies on a source stride of
// exactly 4 * width. The list must not hold more than width * height pixels.
test::PackedPicture Overlay(int32_t width, int32_t height, const std::vector<Pixel>& pixels) {
  test::PackedPicture p(fourcc::RGBA, 32, width, height);
  for (size_t i = 0; i < pixels.size(); ++i) std::memcpy(p.buffer.data() + 4 * i, pixels[i].data(), 4);
  return p;
}

const Pixel kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kClear{0, 0, 0, 0};

// One macropixel of two pixels. The numbers are in logical order, Y0 U Y1 V, whatever the byte
// order of the format under test.
struct YuvCase {
  std::array<int, 4> destination;  // Y0 U Y1 V
  Pixel first, second;
  std::array<int, 4> result;
};

// Two source pixels share one U and V. If only one is opaque, the pair is still blended as a
// whole: with kWhite and kClear over 128 the second luma drops to 127. Only when both are clear do
// the bytes stay exactly as they were.
TEST(BlendPicture, PackedYuvPairs) {
  const Pixel halfWhite{255, 255, 255, 128}, red{0, 0, 255, 255}, faint{0, 0, 0, 1};
  const YuvCase cases[] = {
      {{16, 128, 16, 128}, kWhite, kWhite, {234, 128, 234, 127}},
      {{235, 128, 235, 128}, kWhite, kWhite, {234, 128, 234, 127}},
      {{255, 128, 255, 128}, kWhite, kWhite, {235, 128, 235, 127}},
      {{128, 128, 128, 128}, kBlack, kBlack, {16, 128, 16, 127}},
      {{128, 128, 128, 128}, halfWhite, halfWhite, {181, 128, 181, 127}},
      {{128, 128, 128, 128}, kWhite, kClear, {234, 128, 127, 127}},
      {{128, 128, 128, 128}, kClear, kClear, {128, 128, 128, 128}},
      {{16, 128, 16, 128}, red, red, {81, 90, 81, 239}},
      // Black under a barely visible pixel stays black instead of wrapping to white.
      {{0, 128, 0, 128}, faint, kClear, {0, 128, 0, 128}},
      {{0, 128, 0, 128}, kClear, faint, {0, 128, 0, 128}},
  };
  for (const YuvCase& c : cases)
    for (uint32_t fourCC : {fourcc::YUY2, fourcc::UYVY, fourcc::HDYC}) {
      const bool yuy2 = fourCC == fourcc::YUY2;
      test::PackedPicture dst(fourCC, 16, 2, 1);
      uint8_t* p = dst.buffer.data();
      // Maps the logical order to byte offsets: YUY2 stores Y0 U Y1 V, so 0 1 2 3; UYVY and HDYC
      // store U Y0 V Y1, so 1 0 3 2. HDYC must give the same numbers as the other two.
      const int o[4] = {yuy2 ? 0 : 1, yuy2 ? 1 : 0, yuy2 ? 2 : 3, yuy2 ? 3 : 2};
      for (int k = 0; k < 4; ++k) p[o[k]] = uint8_t(c.destination[k]);
      test::PackedPicture src = Overlay(2, 1, {c.first, c.second});
      ASSERT_TRUE(BlendPicture(src.pic, dst.pic, 0, 0));
      const std::array<int, 4> got{p[o[0]], p[o[1]], p[o[2]], p[o[3]]};
      EXPECT_EQ(got, c.result) << "destination Y " << c.destination[0] << " FourCC " << fourCC;
    }
}

// The expected values follow (s * a + d * (256 - a)) >> 8. White over 0 gives 65025 >> 8 = 254,
// white over 255 gives 65280 >> 8 = 255, and red at alpha 128 over 200 gives 58240 >> 8 = 227.
// With alpha 0 the destination weight is 256, so the value survives exactly.
TEST(BlendPicture, RgbPixels) {
  struct Case {
    std::array<uint8_t, 3> destination;
    Pixel source;
    std::array<uint8_t, 3> result;
  };
  const Case cases[] = {
      {{0, 0, 0}, kWhite, {254, 254, 254}},
      {{255, 255, 255}, kWhite, {255, 255, 255}},
      {{100, 150, 200}, {0, 0, 255, 128}, {50, 75, 227}},
      {{100, 150, 200}, {9, 9, 9, 0}, {100, 150, 200}},
  };
  for (const Case& c : cases)
    for (int32_t bits : {24, 32}) {
      test::PackedPicture dst(fourcc::RGB, bits, 1, 1, 4, true);
      std::memcpy(dst.buffer.data(), c.destination.data(), 3);
      // At 24 bits this byte is row padding, at 32 bits it is the pixel's fourth byte; blending
      // must leave it alone in both cases.
      dst.buffer.data()[3] = 77;
      test::PackedPicture src = Overlay(1, 1, {c.source});
      ASSERT_TRUE(BlendPicture(src.pic, dst.pic, 0, 0));
      EXPECT_EQ((std::array<uint8_t, 3>{dst.buffer.data()[0], dst.buffer.data()[1], dst.buffer.data()[2]}), c.result);
      EXPECT_EQ(dst.buffer.data()[3], 77) << "the fourth byte is not written";
    }
}

TEST(BlendPicture, ClippingAndPositions) {
  // A 20x2 overlay whose column c has blue c + 1, opaque, into a 16x3 RGB32 picture.
  std::vector<Pixel> pixels;
  // Blue encodes the source column, so a destination value tells which column landed there.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 20; ++c) pixels.push_back({uint8_t(c + 1), 0, 0, 255});
  test::PackedPicture src = Overlay(20, 2, pixels);
  auto blueAt = [](test::PackedPicture& d, int x, int y) { return d.At(x, y)[0]; };
  {
    test::PackedPicture dst(fourcc::RGB, 32, 16, 3);
    // Ten columns fall off the left edge, so source columns 10 to 19 land in 0 to 9, and column 10
    // onward stays untouched.
    ASSERT_TRUE(BlendPicture(src.pic, dst.pic, -10, 0));
    EXPECT_EQ(blueAt(dst, 0, 0), (11 * 255) >> 8) << "source column 10 lands in column 0";
    EXPECT_EQ(blueAt(dst, 9, 1), (20 * 255) >> 8);
    EXPECT_EQ(blueAt(dst, 10, 0), 0);
    EXPECT_EQ(blueAt(dst, 0, 2), 0);
  }
  {
    test::PackedPicture dst(fourcc::RGB, 32, 16, 3);
    // Destination column 15 takes source column 12, whose blue is 13, and only the overlay's first
    // row fits in the three-row picture.
    ASSERT_TRUE(BlendPicture(src.pic, dst.pic, 3, 2));
    EXPECT_EQ(blueAt(dst, 15, 2), (13 * 255) >> 8) << "cut at the right and bottom edges";
    EXPECT_EQ(blueAt(dst, 2, 2), 0);
  }
  // The first four positions lie just past each edge; the rest would overflow 32-bit arithmetic if
  // position and size were simply added, such as 2147483640 + 20. An overlay with no visible part
  // still counts as success.
  const int32_t outside[][2] = {{16, 0}, {0, 3}, {-20, 0}, {0, -2}, {2147483647, 0}, {0, 2147483647},
                                {-2147483647 - 1, -2147483647 - 1}, {2147483640, 2147483640}};
  for (const auto& pos : outside) {
    test::PackedPicture dst(fourcc::RGB, 32, 16, 3);
    EXPECT_TRUE(BlendPicture(src.pic, dst.pic, pos[0], pos[1]));
    EXPECT_EQ(dst.Bytes(), Bytes(dst.buffer.size(), 0)) << pos[0] << "," << pos[1];
  }
}

// Three pixels at x = 5 move to x = 4 and shrink to two, so only the third macropixel, bytes 8 to
// 11, may change.
TEST(BlendPicture, YuvAlignsToMacropixels) {
  // x = 5 draws from x = 4; an odd clipped width loses its last column.
  std::vector<Pixel> pixels(3, kWhite);
  test::PackedPicture src = Overlay(3, 1, pixels);
  test::PackedPicture dst(fourcc::YUY2, 16, 10, 1);
  for (int m = 0; m < 5; ++m) {
    uint8_t* p = dst.buffer.data() + 4 * m;
    p[0] = p[2] = 16, p[1] = p[3] = 128;
  }
  ASSERT_TRUE(BlendPicture(src.pic, dst.pic, 5, 0));
  EXPECT_EQ(test::RowBytes(dst.pic, 0),
            (Bytes{16, 128, 16, 128, 16, 128, 16, 128, 234, 128, 234, 127, 16, 128, 16, 128, 16, 128, 16, 128}));
}

// An RGBA or NV12 destination is accepted, and the RGBA one is checked to stay unwritten. A 16-bit
// RGB destination or a source that is not RGBA makes the call fail.
TEST(BlendPicture, FormatsRefusedOrLeftAlone) {
  test::PackedPicture src = Overlay(2, 2, std::vector<Pixel>(4, kWhite));
  test::PackedPicture rgba(fourcc::RGBA, 32, 4, 4), rgb16(fourcc::RGB, 16, 4, 4);
  EXPECT_TRUE(BlendPicture(src.pic, rgba.pic, 0, 0));
  EXPECT_EQ(rgba.Bytes(), Bytes(rgba.buffer.size(), 0));
  EXPECT_FALSE(BlendPicture(src.pic, rgb16.pic, 0, 0));
  test::PackedPicture nv12(fourcc::NV12, 12, 4, 4);
  EXPECT_TRUE(BlendPicture(src.pic, nv12.pic, 0, 0));
  test::PackedPicture src24(fourcc::RGB, 24, 2, 2), dst(fourcc::RGB, 24, 4, 4);
  EXPECT_FALSE(BlendPicture(src24.pic, dst.pic, 0, 0));
  // A fully transparent source leaves every byte alone.
  std::mt19937 rng(3);
  test::PackedPicture clear = Overlay(4, 4, std::vector<Pixel>(16, kClear));
  for (uint32_t fourCC : {fourcc::UYVY, fourcc::YUY2}) {
    test::PackedPicture yuv(fourCC, 16, 4, 4);
    yuv.Fill(rng);
    const Bytes before = yuv.Bytes();
    ASSERT_TRUE(BlendPicture(clear.pic, yuv.pic, 0, 0));
    EXPECT_EQ(yuv.Bytes(), before);
  }
}

// A planar 4:2:0 picture over its own tight buffer.
struct Planar {
  // Starts out black, with luma 16 and chroma 128. The picture points into this object's own
  // buffers, so a copy of the struct would still refer to the original's planes.
  Planar(uint32_t fourCC, int32_t width, int32_t height, bool interlaced)
      : luma(size_t(width) * height), u(size_t(width / 2) * (height / 2)), v(size_t(width / 2) * (height / 2)) {
    pic = VideoPicture{};
    pic.Width = width;
    pic.Height = height;
    pic.BitCount = 12;
    pic.FourCC = fourCC;
    pic.PixelStep[0] = pic.PixelStep[1] = pic.PixelStep[2] = 1;
    pic.Plane[0] = luma.data();
    pic.Plane[1] = u.data();
    pic.Plane[2] = v.data();
    pic.Stride[0] = width;
    pic.Stride[1] = pic.Stride[2] = width / 2;
    pic.InterlacedChroma = interlaced;
    std::memset(luma.data(), 16, luma.size());
    std::memset(u.data(), 128, u.size());
    std::memset(v.data(), 128, v.size());
  }
  test::TightBuffer luma, u, v;
  VideoPicture pic;
};

// Four lumas share one U and V. At (2, 1) the blend starts at row 0, so luma rows 0 and 1 change,
// row 2 does not, and the chroma change appears at column 1 of chroma row 0.
TEST(BlendPicture, Planar420Groups) {
  test::PackedPicture src = Overlay(2, 2, std::vector<Pixel>(4, kWhite));
  Planar progressive(fourcc::I420, 4, 4, false);
  ASSERT_TRUE(BlendPicture(src.pic, progressive.pic, 2, 1));  // y aligned to 0
  EXPECT_EQ(progressive.luma.data()[2], 234);
  EXPECT_EQ(progressive.luma.data()[4 + 3], 234);
  EXPECT_EQ(progressive.luma.data()[8 + 2], 16);
  EXPECT_EQ(progressive.u.data()[1], 128);
  EXPECT_EQ(progressive.v.data()[1], 127);

  // Interlaced chroma: rows of one field share chroma rows 0 and 1.
  test::PackedPicture tall = Overlay(2, 4, {kWhite, kWhite, kClear, kClear, kWhite, kWhite, kClear, kClear});
  // Rows 0 and 2 of the overlay are white and belong to chroma row 0; rows 1 and 3 are clear and
  // belong to chroma row 1, which begins at index 2.
  Planar interlaced(fourcc::YV12, 4, 8, true);
  ASSERT_TRUE(BlendPicture(tall.pic, interlaced.pic, 0, 1));  // y aligned to 0
  EXPECT_EQ(interlaced.luma.data()[0], 234);
  EXPECT_EQ(interlaced.luma.data()[8], 234);
  EXPECT_EQ(interlaced.luma.data()[4], 16);
  EXPECT_EQ(interlaced.v.data()[0], 127) << "field 0 group blended";
  EXPECT_EQ(interlaced.v.data()[2], 128) << "field 1 group fully transparent";
}

// Drawing at (2, 1) changes lumas 6 and 7 and the last V sample, while every first-row byte keeps
// its value.
TEST(BlendPicture, Planar422Pairs) {
  // P422: lumas in plane 0, one U and one V per pair in planes 1 and 2 of the same row.
  test::TightBuffer luma(4 * 2), u(2 * 2), v(2 * 2);
  std::memset(luma.data(), 16, luma.size());
  std::memset(u.data(), 128, u.size());
  std::memset(v.data(), 128, v.size());
  VideoPicture d{};
  d.Width = 4;
  d.Height = 2;
  d.BitCount = 16;
  d.FourCC = fourcc::P422;
  d.PixelStep[0] = d.PixelStep[1] = d.PixelStep[2] = 1;
  d.Plane[0] = luma.data();
  d.Plane[1] = u.data();
  d.Plane[2] = v.data();
  d.Stride[0] = 4;
  d.Stride[1] = d.Stride[2] = 2;
  test::PackedPicture src = Overlay(2, 1, {kWhite, kWhite});
  ASSERT_TRUE(BlendPicture(src.pic, d, 2, 1));
  EXPECT_EQ(Bytes(luma.data(), luma.data() + 8), (Bytes{16, 16, 16, 16, 16, 16, 234, 234}));
  EXPECT_EQ(Bytes(u.data(), u.data() + 4), (Bytes{128, 128, 128, 128}));
  EXPECT_EQ(Bytes(v.data(), v.data() + 4), (Bytes{128, 128, 128, 127}));
}

// The fixed seed makes a failing case repeatable. Source widths and x offsets mix short runs, odd
// sizes and clipping on both sides.
void CheckFastMatchesReference() {
  std::mt19937 rng(17);
  for (uint32_t fourCC : {fourcc::RGB, fourcc::YUY2, fourcc::UYVY})
    for (int32_t bits : {16, 24, 32}) {
      // Skips impossible pairs: RGB runs at 24 and 32 bits, the YUV formats at 16 only.
      if ((fourCC == fourcc::RGB) == (bits == 16)) continue;
      for (int32_t width : {1, 2, 5, 8, 13, 33, 40})
        for (int32_t x : {-3, 0, 1, 6}) {
          test::PackedPicture src(fourcc::RGBA, 32, width, 5, 0, (width & 1) != 0);
          src.Fill(rng);
          for (size_t i = 3; i < src.buffer.size(); i += 4) {
            const uint32_t pick = rng() % 4;  // many transparent and opaque pixels
            src.buffer.data()[i] = pick == 0 ? 0 : pick == 1 ? 255 : uint8_t(rng());
            // Clears the first 16 columns of each 40-pixel row. Finding the column from the byte
            // index works because source rows have no padding.
            if (width == 40 && (i / 4) % 40 < 16) src.buffer.data()[i] = 0;  // whole transparent blocks
          }
          // Four spare bytes per row take part in the comparison of whole buffers, so a write past
          // the row's end is caught as well. Both copies must start from the same random bytes.
          test::PackedPicture fast(fourCC, bits, 24, 6, 24 * bits / 8 + 4), slow(fourCC, bits, 24, 6, 24 * bits / 8 + 4);
          fast.Fill(rng);
          std::memcpy(slow.buffer.data(), fast.buffer.data(), fast.buffer.size());
          ASSERT_TRUE(BlendPicture(src.pic, fast.pic, x, 1));
          ASSERT_TRUE(reference::BlendPicture(src.pic, slow.pic, x, 1));
          ASSERT_EQ(fast.Bytes(), slow.Bytes()) << fourCC << " " << bits << " width " << width << " x " << x;
        }
    }
}

TEST(BlendPicture, FastMatchesReference) { test::ForEachKernelLevel(CheckFastMatchesReference); }

}  // namespace
}  // namespace tw
