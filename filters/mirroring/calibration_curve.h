// A calibration curve: points {left value, right value} that map a value of the left device to
// the value the right device needs for the same effect, piecewise linear, kept sorted by left value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw::mirror {

struct CalibrationPoint {
  int32_t Left;
  int32_t Right;
};

class CalibrationCurve {
 public:
  // Registry keys are outside input: more points than this are left out.
  static constexpr size_t kMaxPoints = 1024;

  // Inserts in ascending order of left value, before points with an equal left value. False
  // (nothing inserted) when the curve already holds kMaxPoints.
  bool Insert(CalibrationPoint point);
  void Clear() { m_points.clear(); }
  size_t Count() const { return m_points.size(); }
  // A curve needs two points; with fewer there is none.
  bool Exists() const { return m_points.size() >= 2; }
  const std::vector<CalibrationPoint>& Points() const { return m_points; }

  // Interpolates along the segment that holds v (values beyond the ends use the end segments),
  // rounds half up in single precision and clamps to [min, max]. A segment of zero width gives
  // its end point's value. Without a curve, v clamped.
  int32_t MapLeftToRight(int32_t v, int32_t min, int32_t max) const;
  // The same with the roles exchanged: the segment is found among the right values.
  int32_t MapRightToLeft(int32_t v, int32_t min, int32_t max) const;

 private:
  std::vector<CalibrationPoint> m_points;
};

// The left value a point's value name stands for: leading blanks and a sign, then decimal digits
// up to the first other character; no digits give 0. Values beyond 32 bits saturate.
int32_t ParseCalibrationName(const wchar_t* name);

}  // namespace tw::mirror
