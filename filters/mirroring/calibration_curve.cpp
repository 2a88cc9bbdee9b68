/*
 * Maps values between two devices along a piecewise linear curve and turns point names into
 * numbers. Both directions share one routine that takes the searched and the read coordinate as
 * member pointers, so swapping them reverses the mapping. Insertion keeps the points in order of
 * left value, so neighbours in the list form the segments.
 */
#include "mirroring/calibration_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tw::mirror {
namespace {

// from/to: the coordinate the segment is searched in and the one the result is read from.
int32_t Interpolate(const std::vector<CalibrationPoint>& points, int32_t v, int32_t min, int32_t max,
                    int32_t CalibrationPoint::*from, int32_t CalibrationPoint::*to) {
  if (points.size() < 2) return std::clamp(v, std::min(min, max), std::max(min, max));
  size_t c = points.size() - 1;
  // The first point that reaches v ends the segment; the max with 1 makes sure that c - 1 exists.
  // A v beyond all points keeps the last segment.
  for (size_t i = 0; i < points.size(); ++i) {
    if (points[i].*from >= v) {
      c = std::max<size_t>(i, 1);
      break;
    }
  }
  const double x0 = points[c - 1].*from, x1 = points[c].*from;
  const double y0 = points[c - 1].*to, y1 = points[c].*to;
  double r = y1;
  // Points with equal values (names such as "01" and "1") make a segment of zero width.
  if (x1 != x0) r = y0 + (y1 - y0) * (double(v) - x0) / (x1 - x0) + 0.5;
  // With points {0, 0} and {10, 25}, v = 5 gives 12.5 + 0.5 and so 13.
  const double result = std::floor(double(float(r)));
  const double lo = std::min(min, max), hi = std::max(min, max);
  // Clamped while still a double, because converting an out-of-range double to int32_t is
  // undefined.
  if (!(result >= lo)) return int32_t(lo);  // also catches a NaN
  if (result > hi) return int32_t(hi);
  return int32_t(result);
}

}  // namespace

bool CalibrationCurve::Insert(CalibrationPoint point) {
  if (m_points.size() >= kMaxPoints) return false;
  auto at = std::lower_bound(m_points.begin(), m_points.end(), point.Left,
                             [](const CalibrationPoint& p, int32_t left) { return p.Left < left; });
  m_points.insert(at, point);
  return true;
}

int32_t CalibrationCurve::MapLeftToRight(int32_t v, int32_t min, int32_t max) const {
  return Interpolate(m_points, v, min, max, &CalibrationPoint::Left, &CalibrationPoint::Right);
}

int32_t CalibrationCurve::MapRightToLeft(int32_t v, int32_t min, int32_t max) const {
  return Interpolate(m_points, v, min, max, &CalibrationPoint::Right, &CalibrationPoint::Left);
}

int32_t ParseCalibrationName(const wchar_t* name) {
  if (!name) return 0;
  while (*name == L' ' || *name == L'\t' || *name == L'\n' || *name == L'\r' || *name == L'\v' || *name == L'\f')
    ++name;
  bool negative = false;
  if (*name == L'+' || *name == L'-') negative = *name++ == L'-';
  int64_t value = 0;
  // One above the largest int32_t, so that "-2147483648" keeps its full magnitude. The cap also
  // keeps value * 10 well inside int64_t, however long the name is.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; *name >= L'0' && *name <= L'9'; ++name) value = std::min(value * 10 + (*name - L'0'), kLimit);
  if (negative) value = -value;
  return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace tw::mirror
