/*
 * Checks the curve that translates a left device value to a right one and back by straight
 * segments between calibration points. Points go in through Insert, which keeps them sorted by
 * left value, and the mapping calls interpolate, extrapolate past the ends and clamp to the range
 * given. The parser that turns a text name into a left value is tested at the end.
 */
#include <gtest/gtest.h>

#include <climits>

#include "mirroring/calibration_curve.h"

namespace tw::mirror {
namespace {

CalibrationCurve Curve(std::initializer_list<CalibrationPoint> points) {
  CalibrationCurve c;
  for (const CalibrationPoint& p : points) EXPECT_TRUE(c.Insert(p));
  return c;
}

struct MapCase {
  const char* name;
  int32_t v;
  int32_t expected;
};

// With slope 1 and offset 10, 150 would map to 160 but is held to the maximum of 150. In the
// reverse direction 5 lies below the first right value and extrapolates to -5.
TEST(CalibrationCurve, MapsAlongItsSegments) {
  const CalibrationCurve c = Curve({{0, 10}, {100, 110}});
  const MapCase cases[] = {
      {"inside", 50, 60},
      {"at a point", 100, 110},
      {"at the first point", 0, 10},
      {"below the first point extrapolates", -20, -10},
      {"beyond the last point, clamped", 150, 150},
  };
  for (const MapCase& m : cases) EXPECT_EQ(c.MapLeftToRight(m.v, -100, 150), m.expected) << m.name;
  EXPECT_EQ(c.MapRightToLeft(60, -100, 150), 50);
  EXPECT_EQ(c.MapRightToLeft(5, -100, 150), -5);
}

TEST(CalibrationCurve, RoundsByFloorNotTruncation) {
  const CalibrationCurve c = Curve({{0, 0}, {10, -5}});
  // The only one of these three inputs that tells the two roundings apart: truncation would turn
  // -0.5 into 0.
  EXPECT_EQ(c.MapLeftToRight(2, -100, 100), -1) << "-1.0 + 0.5 = -0.5 floors to -1";
  EXPECT_EQ(c.MapLeftToRight(1, -100, 100), 0) << "-0.5 + 0.5 = 0";
  EXPECT_EQ(c.MapLeftToRight(3, -100, 100), -1) << "-1.5 + 0.5";
}

TEST(CalibrationCurve, KeepsPointsSortedWhateverTheOrder) {
  const CalibrationCurve c = Curve({{100, 110}, {0, 10}, {50, 70}});
  ASSERT_EQ(c.Count(), 3u);
  EXPECT_EQ(c.Points()[0].Left, 0);
  EXPECT_EQ(c.Points()[1].Left, 50);
  EXPECT_EQ(c.Points()[2].Left, 100);
  // Each half has its own slope: 10 + 60 * 25 / 50 = 40 here, and 70 + 40 * 25 / 50 = 90 on the
  // next line.
  EXPECT_EQ(c.MapLeftToRight(25, 0, 200), 40);
  EXPECT_EQ(c.MapLeftToRight(75, 0, 200), 90);
}

TEST(CalibrationCurve, EqualLeftValuesStayInRange) {
  // "01" and "1": a segment of zero width, then one of positive width.
  CalibrationCurve c = Curve({{1, 40}, {1, 20}});
  EXPECT_EQ(c.Points()[0].Right, 20) << "a new point goes before an equal one";
  for (int32_t v : {INT_MIN, -5, 0, 1, 2, 1000, INT_MAX}) {
    const int32_t r = c.MapLeftToRight(v, 0, 100);
    EXPECT_GE(r, 0) << v;
    EXPECT_LE(r, 100) << v;
  }
  // On the zero-width segment the end point wins, so the result is 40, not 20, and no division by
  // zero may occur.
  EXPECT_EQ(c.MapLeftToRight(1, 0, 100), 40);
  const CalibrationCurve flat = Curve({{0, 7}, {10, 7}});
  EXPECT_EQ(flat.MapRightToLeft(7, 0, 100), 10) << "equal right values give the end point's left value";
}

// The points are 2^32 - 1 apart on both axes, a difference that does not fit in 32 bits.
TEST(CalibrationCurve, ExtremeValuesNeitherOverflowNorLeaveTheRange) {
  const CalibrationCurve c = Curve({{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}});
  for (int32_t v : {INT_MIN, -1, 0, 1, INT_MAX}) {
    const int32_t r = c.MapLeftToRight(v, -1000, 1000);
    EXPECT_GE(r, -1000);
    EXPECT_LE(r, 1000);
  }
}

TEST(CalibrationCurve, HoldsAtMostItsLimit) {
  CalibrationCurve c;
  for (size_t i = 0; i < CalibrationCurve::kMaxPoints; ++i) ASSERT_TRUE(c.Insert({int32_t(i), 0}));
  // A refused point must leave the count unchanged, even though its left value would sort first.
  EXPECT_FALSE(c.Insert({-1, 0}));
  EXPECT_EQ(c.Count(), CalibrationCurve::kMaxPoints);
}

// Leading spaces and a sign are accepted, reading stops at the first character that is not a
// digit, and numbers beyond 32 bits saturate. Text without a leading number, and a null pointer,
// give 0.
TEST(ParseCalibrationName, ReadsLikeADecimalNumber) {
  struct Case {
    const wchar_t* name;
    int32_t value;
  };
  const Case cases[] = {{L"100", 100},  {L"  -42", -42},         {L"+7x", 7},         {L"01", 1},
                        {L"Foo", 0},    {L"", 0},                {L"12 34", 12},      {L"-0", 0},
                        {L"99999999999", INT_MAX}, {L"-99999999999", INT_MIN}, {L"2147483648", INT_MAX}};
  for (const Case& c : cases) EXPECT_EQ(ParseCalibrationName(c.name), c.value) << "name \"" << testing::PrintToString(std::wstring(c.name)) << "\"";
  EXPECT_EQ(ParseCalibrationName(nullptr), 0);
}

}  // namespace
}  // namespace tw::mirror
