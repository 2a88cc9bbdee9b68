#include <gtest/gtest.h>

#include "format_block_support.h"
#include "formats/aspect_ratio.h"
#include "shared/tw_types.h"

namespace tw {
namespace {

// The reduction as it was written first: trial division while i is below both numbers.
AspectRatio TrialDivision(AspectRatio r) {
  for (int64_t i = 2; i < r.X && i < r.Y;) {
    if (r.X % i == 0 && r.Y % i == 0) {
      r.X /= i;
      r.Y /= i;
    } else {
      ++i;
    }
  }
  return r;
}

TEST(AspectRatio, EuclidGivesWhatTrialDivisionGave) {
  for (int64_t x = -2; x <= 260; ++x) {
    for (int64_t y = -2; y <= 260; ++y) {
      const AspectRatio expected = TrialDivision({x, y});
      const AspectRatio got = ReduceAspectRatio({x, y});
      ASSERT_EQ(got.X, expected.X) << x << " : " << y;
      ASSERT_EQ(got.Y, expected.Y) << x << " : " << y;
    }
  }
  // Larger numbers with many common factors.
  for (int64_t x : {1440, 1920, 2880, 46080, 1 << 20}) {
    for (int64_t y : {480, 576, 1080, 288, 7 * 11 * 13, 1 << 19}) {
      EXPECT_EQ(ReduceAspectRatio({x, y}).X, TrialDivision({x, y}).X) << x << " : " << y;
      EXPECT_EQ(ReduceAspectRatio({x, y}).Y, TrialDivision({x, y}).Y) << x << " : " << y;
    }
  }
}

TEST(AspectRatio, ConfiguredSizesAsTheInterfaceReportsThem) {
  struct Case {
    int32_t width, height;
    int layout;
    bool deinterlace;
    int64_t x, y;
  };
  const Case cases[] = {
      {720, 576, TWLayout_SideBySideRF, false, 5, 2}, {720, 576, TWLayout_OverUnderRT, false, 5, 8},
      {720, 576, TWLayout_DualStream, false, 5, 4},   {720, 576, TWLayout_SideBySideRF, true, 15, 3},
      {640, 480, TWLayout_SideBySideRF, false, 8, 3}, {720, 480, TWLayout_SideBySideRF, false, 15, 5},
      {4, 2, TWLayout_DualStream, false, 4, 2},
  };
  for (const Case& c : cases) {
    const AspectRatio r = OutputAspectRatio(AspectOfSize(c.width, c.height, c.deinterlace), c.layout, false);
    EXPECT_EQ(r.X, c.x) << c.width << "x" << c.height << " layout " << c.layout;
    EXPECT_EQ(r.Y, c.y) << c.width << "x" << c.height << " layout " << c.layout;
  }
}

TEST(AspectRatio, FromTheCameraFormat) {
  test::BlockSpec spec;
  spec.width = 720;
  spec.height = -576;
  spec.aspectX = 16;
  spec.aspectY = 0;  // one number missing: the bitmap's shape
  AspectRatio r = AspectOfFormat(test::Fields(spec));
  EXPECT_EQ(r.X, 720);
  EXPECT_EQ(r.Y, 576);
  spec.aspectY = 9;
  r = OutputAspectRatio(AspectOfFormat(test::Fields(spec)), TWLayout_SideBySideLF, true);
  EXPECT_EQ(r.X, 64);
  EXPECT_EQ(r.Y, 9);
  spec.kind = FormatKind::VideoInfo;
  r = AspectOfFormat(test::Fields(spec));
  EXPECT_EQ(r.X, 720) << "VideoInfo has no aspect ratio";
  spec.width = -0x7FFFFFFF - 1;
  EXPECT_EQ(AspectOfFormat(test::Fields(spec)).X, int64_t{1} << 31) << "the magnitude of the most negative width";
}

TEST(AspectRatio, LargeCoprimesAreQuickAndWideResultsAreSeen) {
  // Two large primes from a camera's VideoInfo2 block, doubled side by side and deinterlaced (trial
  // division took about a minute on these).
  const AspectRatio r = OutputAspectRatio({4294967291LL, 4294967279LL}, TWLayout_SideBySideRF, true);
  EXPECT_EQ(r.X, 4 * 4294967291LL);
  EXPECT_EQ(r.Y, 4294967279LL);
  EXPECT_FALSE(AspectFitsInt32(r)) << "past 32 bits the interface cannot hand it out";
  EXPECT_TRUE(AspectFitsInt32({0x7FFFFFFF, 1}));
  EXPECT_TRUE(AspectFitsInt32({-16, 480})) << "a negative configured width is handed out as it is";
  EXPECT_FALSE(AspectFitsInt32({int64_t{INT32_MIN} * 2, 480}));
  // A common prime factor near 2^32 with the other number 1: found by trial division up to its root.
  const AspectRatio q = ReduceAspectRatio({2 * 4294967291LL, 4294967291LL});
  EXPECT_EQ(q.X, 2 * 4294967291LL);
  EXPECT_EQ(q.Y, 4294967291LL);
}

}  // namespace
}  // namespace tw
