/*
 * Runs the plain and the sharpening levels kernels on small packed 4:2:2 pictures and compares the
 * results with values written out in the tests. Most cases go through RunKernel, which fills a
 * picture with one macropixel, picks the kernel by whether sharpness is zero, and hands back one
 * macropixel in Y0 U Y1 V order whatever the byte order was. SharpenGrid does the same job for a
 * single bright pixel, where the position of each luma matters. The last tests cover extreme
 * settings and pictures of unequal size.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "picture/levels.h"
#include "picture_test_support.h"

namespace tw {
namespace {

using Macropixel = std::array<int, 4>;  // Y0 U Y1 V

LevelsTable Table(LevelsSettings settings) {
  LevelsTable t;
  BuildLevelsTable(settings, &t);
  return t;
}

// Runs both kernels over a picture of copies of one macropixel given in Y0 U Y1 V
// order, in the byte order asked for, and returns the first macropixel (Y0 U Y1 V).
Macropixel RunKernel(const LevelsTable& table, PixelOrder order, bool full, int32_t sharpness, Macropixel in) {
  // The one flag decides the byte positions both when the source is filled and when the result is
  // read back, so a caller can expect the same macropixel from UYVY and YUY2.
  const bool yuy2 = order == PixelOrder::YUY2;
  test::PackedPicture src(yuy2 ? fourcc::YUY2 : fourcc::UYVY, 16, 8, 3);
  test::PackedPicture dst(src.pic.FourCC, 16, 8, 3);
  for (int r = 0; r < 3; ++r)
    for (int m = 0; m < 4; ++m) {
      // Eight pixels are four macropixels of 4 bytes each.
      uint8_t* p = src.Row(r) + 4 * m;
      if (yuy2) p[0] = uint8_t(in[0]), p[1] = uint8_t(in[1]), p[2] = uint8_t(in[2]), p[3] = uint8_t(in[3]);
      else p[1] = uint8_t(in[0]), p[0] = uint8_t(in[1]), p[3] = uint8_t(in[2]), p[2] = uint8_t(in[3]);
    }
  LevelsOptions options{order, full, sharpness};
  // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
  // returns a value.
  if (sharpness)
    EXPECT_TRUE(SharpenAndApplyLevels(table, options, src.pic, dst.pic));
  else
    EXPECT_TRUE(ApplyLevels(table, options, src.pic, dst.pic));
  // Row 1 of three has a row above and a row below it, so the sharpening kernel sees both vertical
  // neighbours.
  const uint8_t* p = dst.Row(1);
  return yuy2 ? Macropixel{p[0], p[1], p[2], p[3]} : Macropixel{p[1], p[0], p[3], p[2]};
}

struct LevelsCase {
  LevelsSettings settings;
  bool full;
  Macropixel in, out;
};

// The output is in studio range even when the input is full range. Full-range grey 64 with gamma
// 20 is 256 on the 1020 scale and maps to 511; a quarter of that, times 219 / 255, plus 16 is
// 125.7, cut to 125. Read as studio range, the same 64 is a darker grey and gives 118.
TEST(ApplyLevels, ConvertsAndMapsMacropixels) {
  const LevelsCase cases[] = {
      {{}, true, {0, 128, 255, 128}, {16, 128, 234, 127}},
      {{}, true, {16, 128, 235, 128}, {29, 128, 217, 127}},
      {{}, true, {128, 128, 128, 128}, {125, 128, 125, 127}},
      {{}, true, {76, 85, 76, 255}, {81, 90, 81, 239}},
      {{}, true, {255, 0, 255, 0}, {166, 54, 166, 65}},
      {{}, true, {0, 255, 0, 255}, {83, 200, 83, 190}},
      {{}, true, {150, 44, 29, 21}, {144, 71, 83, 56}},
      {{20, 0, 0}, true, {64, 128, 64, 128}, {125, 128, 125, 127}},
      {{20, 0, 0}, false, {64, 128, 64, 128}, {118, 128, 118, 127}},
      {{10, 0, 32}, true, {32, 128, 33, 128}, {16, 128, 17, 127}},
      {{10, 64, 0}, true, {191, 128, 200, 128}, {234, 128, 234, 127}},
      // Studio range through the levels path.
      {{20, 0, 0}, false, {16, 128, 16, 128}, {16, 128, 16, 128}},  // black: V sums to 0
  };
  for (const LevelsCase& c : cases) {
    const LevelsTable table = Table(c.settings);
    for (PixelOrder order : {PixelOrder::UYVY, PixelOrder::YUY2}) {
      EXPECT_EQ(RunKernel(table, order, c.full, 0, c.in), c.out)
          << "G" << c.settings.Gamma << " in " << c.in[0] << "," << c.in[1] << "," << c.in[2] << "," << c.in[3]
          << (order == PixelOrder::YUY2 ? " YUY2" : " UYVY");
    }
  }
}

// The same macropixel as the first case above, but written and read as raw bytes in the order U Y0
// V Y1. RunKernel's own reordering is left out, so a mistake made alike on its way in and out
// could not hide here.
TEST(ApplyLevels, UyvyBytesInTheirOwnOrder) {
  const LevelsTable table = Table({});
  test::PackedPicture src(fourcc::UYVY, 16, 2, 1), dst(fourcc::UYVY, 16, 2, 1);
  const uint8_t in[4] = {128, 0, 128, 255};
  std::memcpy(src.Row(0), in, 4);
  ASSERT_TRUE(ApplyLevels(table, {PixelOrder::UYVY, true, 0}, src.pic, dst.pic));
  EXPECT_EQ(dst.Bytes(), (std::vector<uint8_t>{128, 16, 127, 234}));
}

TEST(SharpenAndApplyLevels, FlatFieldsOnlyConvertTheRange) {
  const LevelsTable table = Table({});
  const LevelsCase flat[] = {
      {{}, false, {128, 128, 128, 128}, {127, 128, 127, 127}},
      {{}, false, {81, 90, 81, 240}, {81, 90, 81, 239}},
      {{}, false, {255, 0, 255, 0}, {165, 51, 165, 65}},
      {{}, false, {16, 128, 235, 128}, {16, 128, 234, 127}},
  };
  // The last case is not flat in luma: 16 and 235 alternate. Sharpening pushes black further down
  // and white further up, and both are held at the ends of the range, so the result is still 16
  // and 234.
  for (const LevelsCase& c : flat) {
    EXPECT_EQ(RunKernel(table, PixelOrder::UYVY, false, 64, c.in), c.out);
    EXPECT_EQ(RunKernel(table, PixelOrder::YUY2, false, 256, c.in), c.out);
  }
}

// Luma of an 8x4 UYVY picture, Y 100 everywhere but one bright pixel, sharpened
// at 64 in studio range.
std::vector<std::vector<int>> SharpenGrid(int bx, int by, PixelOrder order) {
  const bool yuy2 = order == PixelOrder::YUY2;
  // Offsets of the two lumas within a macropixel. Pixel x lies at (x / 2) * 4 plus y0 for even x
  // or y1 for odd x: in UYVY, x = 3 is byte 4 + 3 = 7 of its row.
  const int y0 = yuy2 ? 0 : 1, y1 = yuy2 ? 2 : 3;
  test::PackedPicture src(yuy2 ? fourcc::YUY2 : fourcc::UYVY, 16, 8, 4), dst(src.pic.FourCC, 16, 8, 4);
  // Sets the chroma bytes to neutral 128; the loop below then replaces the luma bytes.
  std::memset(src.buffer.data(), 128, src.buffer.size());
  for (int r = 0; r < 4; ++r)
    for (int x = 0; x < 8; ++x) src.Row(r)[(x / 2) * 4 + (x & 1 ? y1 : y0)] = (x == bx && r == by) ? 200 : 100;
  EXPECT_TRUE(SharpenAndApplyLevels(Table({}), {order, false, 64}, src.pic, dst.pic));
  std::vector<std::vector<int>> grid(4, std::vector<int>(8));
  for (int r = 0; r < 4; ++r)
    for (int x = 0; x < 8; ++x) {
      grid[r][x] = dst.Row(r)[(x / 2) * 4 + (x & 1 ? y1 : y0)];
      const int u = dst.Row(r)[(x / 2) * 4 + (yuy2 ? 1 : 0)], v = dst.Row(r)[(x / 2) * 4 + (yuy2 ? 3 : 2)];
      // Chroma must come out as in a flat grey field, even beside the bright pixel.
      EXPECT_EQ(u, 128);
      EXPECT_EQ(v, 127);
    }
  return grid;
}

TEST(SharpenAndApplyLevels, BrightPixelGrid) {
  using Grid = std::vector<std::vector<int>>;
  // Sharpness 64 adds 64 / 256 of the difference to each direct neighbour. A pixel beside the
  // bright one gets 100 - 100 / 4 = 75, which the conversion brings to 74 just as it brings 100 to
  // 99. The bright pixel gets 200 + 4 * 25 = 300 and is held at white, 234. Diagonal neighbours do
  // not change.
  const Grid inner = {{99, 99, 99, 74, 99, 99, 99, 99},
                      {99, 99, 74, 234, 74, 99, 99, 99},
                      {99, 99, 99, 74, 99, 99, 99, 99},
                      {99, 99, 99, 99, 99, 99, 99, 99}};
  EXPECT_EQ(SharpenGrid(3, 1, PixelOrder::UYVY), inner);
  EXPECT_EQ(SharpenGrid(3, 1, PixelOrder::YUY2), inner);
  // A corner pixel has two neighbours, and 200 + 2 * 25 = 250 still ends at white. The pixels
  // beside it drop to the same 74 as in the inner grid although they have three neighbours, not
  // four: differences are summed, not averaged. The 99s at the far edge show that nothing wraps
  // round.
  Grid corner(4, std::vector<int>(8, 99));
  corner[0][0] = 234;
  corner[0][1] = 74;
  corner[1][0] = 74;
  EXPECT_EQ(SharpenGrid(0, 0, PixelOrder::UYVY), corner);
  Grid last(4, std::vector<int>(8, 99));
  last[3][7] = 234;
  last[3][6] = 74;
  last[2][7] = 74;
  EXPECT_EQ(SharpenGrid(7, 3, PixelOrder::YUY2), last);
}

// Luma is 100 on both sides, so there is no difference to sharpen even at 256. Counting a missing
// neighbour as 0 would brighten the result instead of leaving it at 99.
TEST(SharpenAndApplyLevels, TinyPicturesUseTheNeighboursTheyHave) {
  // One macropixel, one row: each luma has one neighbour.
  test::PackedPicture src(fourcc::UYVY, 16, 2, 1), dst(fourcc::UYVY, 16, 2, 1);
  const uint8_t in[4] = {128, 100, 128, 100};
  std::memcpy(src.Row(0), in, 4);
  ASSERT_TRUE(SharpenAndApplyLevels(Table({}), {PixelOrder::UYVY, false, 256}, src.pic, dst.pic));
  EXPECT_EQ(dst.Bytes(), (std::vector<uint8_t>{128, 99, 127, 99}));
}

TEST(Levels, ExtremeSettingsStayInRange) {
  std::mt19937 rng(7);
  const LevelsSettings settings[] = {{0, 100000, 200}, {-5, -300, -1000}, {10, 127, 128}, {1, 0, 0}};
  // Includes both ends of int32_t; the lowest value has no positive counterpart in that type.
  const int32_t sharpness[] = {0, 256, -256, 100000, -2147483647 - 1, 2147483647};
  for (const LevelsSettings& s : settings) {
    const LevelsTable table = Table(s);
    for (int32_t sharp : sharpness)
      for (bool full : {false, true}) {
        test::PackedPicture src(fourcc::YUY2, 16, 18, 5), dst(fourcc::YUY2, 16, 18, 5);
        src.Fill(rng);
        LevelsOptions options{PixelOrder::YUY2, full, sharp};
        ASSERT_TRUE(sharp ? SharpenAndApplyLevels(table, options, src.pic, dst.pic)
                          : ApplyLevels(table, options, src.pic, dst.pic));
        // Luma and chroma bytes are held to the same limits, and a destination byte that stayed at
        // 0 would fail as well.
        for (size_t i = 0; i < dst.buffer.size(); ++i) {
          ASSERT_GE(dst.buffer.data()[i], 15);  // V reaches 15 for R = G = 1020, B = 0
          ASSERT_LE(dst.buffer.data()[i], 240);
        }
      }
  }
}

TEST(Levels, RefusesPicturesOfDifferentSizes) {
  const LevelsTable table = Table({});
  // Same height, different width. The kernels and the reference must report this by returning
  // false.
  test::PackedPicture src(fourcc::UYVY, 16, 8, 4), dst(fourcc::UYVY, 16, 6, 4);
  EXPECT_FALSE(ApplyLevels(table, {}, src.pic, dst.pic));
  EXPECT_FALSE(SharpenAndApplyLevels(table, {PixelOrder::UYVY, false, 10}, src.pic, dst.pic));
  EXPECT_FALSE(reference::ApplyLevels(table, {}, src.pic, dst.pic));
}

}  // namespace
}  // namespace tw
