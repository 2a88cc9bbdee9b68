// The fast kernels against the scalar reference, byte for byte.
#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include "picture/levels.h"
#include "picture_test_support.h"

namespace tw {
namespace {

// One picture size to test. Odd widths are allowed: CheckShape rounds the width down to whole
// two-pixel macropixels when it works out the row length, and padding is the number of bytes added
// after that.
struct Shape {
  int32_t width, height, padding;
  bool bottomUp;
};

// Printed in test names and failure messages.
void PrintTo(const Shape& c, std::ostream* os) { *os << c.width << " x " << c.height << ", padding " << c.padding << (c.bottomUp ? ", bottom-up" : ""); }

class LevelsFastTest : public ::testing::TestWithParam<Shape> {};

// Every setting, sharpness, order and range on one shape, fast against reference.
void CheckShape(const Shape& shape) {
  // The seed comes from the shape, so a failing case repeats with the same bytes: 8 x 4 with
  // padding 2 gives 1048 + 28 + 2 = 1078.
  std::mt19937 rng(uint32_t(shape.width * 131 + shape.height * 7 + shape.padding));
  // Gamma, white level and black level. In the last entry white and black add up to more than 255,
  // which makes the curve fall instead of rise.
  const LevelsSettings settings[] = {{10, 0, 0}, {20, 0, 0}, {7, 30, -20}, {15, 128, 128}};
  const int32_t sharpness[] = {0, 1, 64, 256, -100, 5000};
  // Two bytes per pixel over an even width: 11 wide with padding 6 gives 10 * 2 + 6 = 26.
  const int32_t rowBytes = (shape.width & ~1) * 2 + shape.padding;
  for (const LevelsSettings& s : settings) {
    LevelsTable table;
    BuildLevelsTable(s, &table);
    for (int32_t sharp : sharpness)
      for (PixelOrder order : {PixelOrder::UYVY, PixelOrder::YUY2})
        for (bool full : {false, true}) {
          const uint32_t fourCC = order == PixelOrder::YUY2 ? fourcc::YUY2 : fourcc::UYVY;
          test::PackedPicture src(fourCC, 16, shape.width, shape.height, rowBytes, shape.bottomUp);
          // Both destinations have a longer row and the opposite row direction from the source, so
          // a kernel that steps through the destination with the source's row length fails the
          // comparison.
          test::PackedPicture fast(fourCC, 16, shape.width, shape.height, rowBytes + 2, !shape.bottomUp);
          test::PackedPicture slow(fourCC, 16, shape.width, shape.height, rowBytes + 2, !shape.bottomUp);
          src.Fill(rng);
          fast.Fill(rng);
          // Both outputs start from the same random bytes, so a byte that one kernel writes and
          // the other leaves alone shows up as a difference.
          std::memcpy(slow.buffer.data(), fast.buffer.data(), fast.buffer.size());
          const LevelsOptions options{order, full, sharp};
          // Sharpness 0 selects the plain kernel; other values, negative ones included, go through
          // the sharpening one.
          if (sharp) {
            ASSERT_TRUE(SharpenAndApplyLevels(table, options, src.pic, fast.pic));
            ASSERT_TRUE(reference::SharpenAndApplyLevels(table, options, src.pic, slow.pic));
          } else {
            ASSERT_TRUE(ApplyLevels(table, options, src.pic, fast.pic));
            ASSERT_TRUE(reference::ApplyLevels(table, options, src.pic, slow.pic));
          }
          ASSERT_EQ(fast.Bytes(), slow.Bytes()) << "G" << s.Gamma << " sharpness " << sharp << " full " << full
                                                << " order " << int(order);
          if (!sharp) {
            // In place gives the same bytes.
            std::vector<uint8_t> before = src.Bytes();
            // This call overwrites src, which is why its bytes were saved first. The check picture
            // must share src's row length and direction, because the saved bytes are copied in
            // raw.
            ASSERT_TRUE(ApplyLevels(table, options, src.pic, src.pic));
            test::PackedPicture check(fourCC, 16, shape.width, shape.height, rowBytes, shape.bottomUp);
            std::memcpy(check.buffer.data(), before.data(), before.size());
            ASSERT_TRUE(reference::ApplyLevels(table, options, check.pic, check.pic));
            ASSERT_EQ(src.Bytes(), check.Bytes());
          }
        }
  }
}

TEST_P(LevelsFastTest, MatchesReference) {
  test::ForEachKernelLevel([&] { CheckShape(GetParam()); });
}

INSTANTIATE_TEST_SUITE_P(Shapes, LevelsFastTest,
                         ::testing::Values(Shape{2, 1, 0, false}, Shape{4, 2, 0, false}, Shape{6, 3, 0, true},
                                           Shape{8, 4, 2, false}, Shape{10, 5, 0, false}, Shape{11, 3, 6, true},
                                           Shape{16, 2, 0, true}, Shape{18, 7, 0, false}, Shape{22, 6, 4, false},
                                           Shape{34, 5, 0, true}, Shape{37, 9, 2, false}, Shape{64, 3, 0, false},
                                           Shape{126, 4, 0, true}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           // gtest accepts only letters, digits and underscores in a parameter
                           // name, and the names must differ, so the PrintTo text cannot serve
                           // here. Shape{11, 3, 6, true} becomes 11x3_pad6_up.
                           const Shape& s = info.param;
                           return std::to_string(s.width) + "x" + std::to_string(s.height) + "_pad" +
                                  std::to_string(s.padding) + (s.bottomUp ? "_up" : "_down");
                         });

void CheckLargeRandomPicture() {
  std::mt19937 rng(99);
  LevelsTable table;
  BuildLevelsTable({13, -12, 25}, &table);
  // A row holds 722 * 2 = 1444 bytes, which is 90 blocks of 16 and one 4-byte macropixel left
  // over, so both a long run and its tail are compared.
  test::PackedPicture src(fourcc::UYVY, 16, 722, 31), fast(fourcc::UYVY, 16, 722, 31), slow(fourcc::UYVY, 16, 722, 31);
  src.Fill(rng);
  for (int32_t sharp : {0, 40}) {
    const LevelsOptions options{PixelOrder::UYVY, false, sharp};
    if (sharp) {
      SharpenAndApplyLevels(table, options, src.pic, fast.pic);
      reference::SharpenAndApplyLevels(table, options, src.pic, slow.pic);
    } else {
      ApplyLevels(table, options, src.pic, fast.pic);
      reference::ApplyLevels(table, options, src.pic, slow.pic);
    }
    ASSERT_EQ(fast.Bytes(), slow.Bytes()) << sharp;
  }
}

TEST(LevelsFast, LargeRandomPicture) { test::ForEachKernelLevel(CheckLargeRandomPicture); }

}  // namespace
}  // namespace tw
