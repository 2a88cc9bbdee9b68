/*
 * Pins the limits that a picture must keep and the different strictness on the two sides of the
 * filter. The configured eye is multiplied by its layout's factors before the side and byte limits
 * apply, so one eye can fit in one layout and fail in another. An input must equal the configured
 * eye, while an output may have another width, a negative height or UYVY in place of HDYC. Bitmaps
 * for the acceptance tests are parsed from blocks, with one property changed at a time.
 */
#include <gtest/gtest.h>

#include <string>

#include "format_block_support.h"
#include "formats/format_rules.h"

namespace tw {
namespace {

struct FitsCase {
  const char* name;
  int width, height, colorspace, bits, layout;
  bool fits;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing parameter.
void PrintTo(const FitsCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height << " colour space " << c.colorspace << " layout " << c.layout;
}

class OutputFormatFitsTest : public testing::TestWithParam<FitsCase> {};

TEST_P(OutputFormatFitsTest, AgreesWithTheImageLimits) {
  const FitsCase& c = GetParam();
  EXPECT_EQ(OutputFormatFits(c.width, c.height, c.colorspace, c.bits, c.layout), c.fits);
}

// The sides may reach 16384 after doubling: 8192 side by side gives exactly that, while a height
// of 8193 over/under gives 16386 and fails. The byte limit is met exactly by 16384 x 4096 x 4 =
// 268435456, and one more row of 65536 bytes exceeds it. The dual stream row of 16384 x 8192 x 2
// lands on the same number. ExtremeSides spells the smallest int as a subtraction, since its
// magnitude does not fit in an int. Layout 9 fits only because neither side is doubled.
INSTANTIATE_TEST_SUITE_P(
    Formats, OutputFormatFitsTest,
    testing::Values(
        FitsCase{"Usual", 640, 480, TWColorspace_UYVY, 16, TWLayout_SideBySideRF, true},
        FitsCase{"NoSizeYet", 0, 0, TWColorspace_UYVY, 16, TWLayout_SideBySideRF, true},
        FitsCase{"NegativeSidesByMagnitude", -8, 480, TWColorspace_RGB24, 24, TWLayout_OverUnderRT, true},
        FitsCase{"OddWidthIn422SideBySide", 641, 480, TWColorspace_YUY2, 16, TWLayout_SideBySideLF, false},
        FitsCase{"OddWidthIn422OverUnder", 641, 480, TWColorspace_HDYC, 16, TWLayout_OverUnderLT, false},
        FitsCase{"OddWidthInRgb", 641, 480, TWColorspace_RGB24, 24, TWLayout_SideBySideLF, true},
        FitsCase{"EyeAtTheSideLimitDualStream", 16384, 8192, TWColorspace_UYVY, 16, TWLayout_DualStream, true},
        FitsCase{"EyeAtTheSideLimitDoubledSideBySide", 16384, 480, TWColorspace_UYVY, 16, TWLayout_SideBySideRF, false},
        FitsCase{"HalfTheSideLimitSideBySide", 8192, 480, TWColorspace_UYVY, 16, TWLayout_SideBySideRF, true},
        FitsCase{"DoubledHeightOverTheLimit", 640, 8193, TWColorspace_UYVY, 16, TWLayout_OverUnderRT, false},
        FitsCase{"Rgb32AtTheByteLimit", 16384, 4096, TWColorspace_RGB32, 32, TWLayout_DualStream, true},
        FitsCase{"Rgb32OneRowOverTheByteLimit", 16384, 4097, TWColorspace_RGB32, 32, TWLayout_DualStream, false},
        FitsCase{"ExtremeSides", -0x7FFFFFFF - 1, 0x7FFFFFFF, TWColorspace_RGB32, 32, TWLayout_SideBySideRF, false},
        FitsCase{"UnknownLayoutChangesNothing", 16384, 4096, TWColorspace_RGB32, 32, 9, true}),
    [](const testing::TestParamInfo<FitsCase>& info) { return std::string(info.param.name); });

TEST(FormatRules, LayoutFactorsAndOutputCount) {
  EXPECT_EQ(LayoutWidthFactor(TWLayout_SideBySideLF), 2);
  EXPECT_EQ(LayoutHeightFactor(TWLayout_SideBySideLF), 1);
  EXPECT_EQ(LayoutHeightFactor(TWLayout_OverUnderRT), 2);
  // Dual stream doubles neither side, as it has two outputs instead of one larger picture.
  EXPECT_EQ(LayoutWidthFactor(TWLayout_DualStream), 1);
  EXPECT_EQ(OutputCountForLayout(TWLayout_DualStream), 2);
  for (int layout : {0, 1, 2, 3, 5, -1}) EXPECT_EQ(OutputCountForLayout(layout), 1) << layout;
}

TEST(FormatRules, Packed422AndTheOddWidthRule) {
  for (int cs : {int{TWColorspace_UYVY}, int{TWColorspace_YUY2}, int{TWColorspace_HDYC}}) {
    EXPECT_TRUE(IsPacked422Colorspace(cs)) << cs;
    EXPECT_FALSE(IsEyeWidthAllowed(cs, 721)) << cs;
    // In C++ -721 % 2 is -1, so an oddness test written as == 1 would let this width through.
    EXPECT_FALSE(IsEyeWidthAllowed(cs, -721)) << cs;
    EXPECT_TRUE(IsEyeWidthAllowed(cs, 720)) << cs;
  }
  // A braced list deduces its type only when its elements agree, hence int{} beside the plain 7
  // and -1. Values outside the list have no width rule.
  for (int cs : {int{TWColorspace_RGB24}, int{TWColorspace_RGB32}, 7, -1}) {
    EXPECT_FALSE(IsPacked422Colorspace(cs)) << cs;
    EXPECT_TRUE(IsEyeWidthAllowed(cs, 721)) << cs;
  }
}

TEST(FormatRules, InputIsExactlyTheConfiguredEye) {
  const EyeFormat eye{640, 480, TWColorspace_YUY2, 16};
  test::BlockSpec spec;
  spec.width = 640;
  spec.height = 480;
  // The spec's compression still says UYVY, yet YUY2 is accepted: the colour space argument
  // decides, not the bitmap's compression.
  EXPECT_TRUE(InputFormatAccepted(test::Fields(spec).Bitmap, TWColorspace_YUY2, eye));
  EXPECT_FALSE(InputFormatAccepted(test::Fields(spec).Bitmap, TWColorspace_UYVY, eye)) << "other subtype";
  EXPECT_FALSE(InputFormatAccepted(test::Fields(spec).Bitmap, kNoColorspace, eye));
  spec.height = -480;
  EXPECT_FALSE(InputFormatAccepted(test::Fields(spec).Bitmap, TWColorspace_YUY2, eye)) << "top-down";
  // Each change is undone before the next, so that a refusal has a single cause.
  spec.height = 480;
  spec.bitCount = 24;
  EXPECT_FALSE(InputFormatAccepted(test::Fields(spec).Bitmap, TWColorspace_YUY2, eye)) << "bit count";
  const EyeFormat hdyc{640, 480, TWColorspace_HDYC, 16};
  spec.bitCount = 16;
  EXPECT_FALSE(InputFormatAccepted(test::Fields(spec).Bitmap, TWColorspace_UYVY, hdyc))
      << "UYVY stands in for HDYC on the output only";
}

TEST(FormatRules, OutputTakesAnyWidthWithinTheLimits) {
  test::BlockSpec spec;
  spec.width = 2048;  // a larger stride asked for by the downstream pin
  spec.height = -480;
  // The height is compared by magnitude, so -480 satisfies 480, unlike on the input.
  EXPECT_TRUE(OutputFormatAccepted(test::Fields(spec).Bitmap, TWColorspace_UYVY, TWColorspace_UYVY, 16, 480));
  EXPECT_TRUE(OutputFormatAccepted(test::Fields(spec).Bitmap, TWColorspace_UYVY, TWColorspace_HDYC, 16, 480));
  EXPECT_FALSE(OutputFormatAccepted(test::Fields(spec).Bitmap, TWColorspace_UYVY, TWColorspace_YUY2, 16, 480));
  EXPECT_FALSE(OutputFormatAccepted(test::Fields(spec).Bitmap, TWColorspace_UYVY, TWColorspace_UYVY, 16, 576));
  EXPECT_FALSE(OutputFormatAccepted(test::Fields(spec).Bitmap, TWColorspace_UYVY, TWColorspace_UYVY, 24, 480));
  // 16386 is even and the picture stays far below the byte limit, so only the side limit of 16384
  // can refuse it.
  spec.width = 16386;
  EXPECT_FALSE(OutputFormatAccepted(test::Fields(spec).Bitmap, TWColorspace_UYVY, TWColorspace_UYVY, 16, 480))
      << "a stride the picture module cannot describe";
}

}  // namespace
}  // namespace tw
