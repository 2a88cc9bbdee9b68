// Calibration points from a per-property registry key (value names and data are outside input):
// the names read as numbers, the points in any order and number, and every mapping stays inside
// the device's range.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "mirroring/calibration_curve.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  int32_t min = 0, max = 0;
  std::memcpy(&min, data, 4);
  std::memcpy(&max, data + 4, 4);
  if (min > max) std::swap(min, max);
  tw::mirror::CalibrationCurve curve;
  size_t at = 8;
  // Points: a name length, the name's characters, 4 bytes of data.
  while (at < size) {
    const size_t chars = data[at++] % 24;
    std::wstring name;
    for (size_t i = 0; i < chars && at < size; ++i) name += wchar_t(data[at++] % 2 ? L'0' + data[at - 1] % 10 : data[at - 1]);
    int32_t right = 0;
    if (at + 4 <= size) std::memcpy(&right, data + at, 4);
    at += 4;
    curve.Insert({tw::mirror::ParseCalibrationName(name.c_str()), right});
  }
  const auto& points = curve.Points();
  for (size_t i = 1; i < points.size(); ++i) {
    if (points[i - 1].Left > points[i].Left) __builtin_trap();
  }
  for (size_t i = 0; i + 4 <= size; i += 4) {
    int32_t v = 0;
    std::memcpy(&v, data + i, 4);
    const int32_t r = curve.MapLeftToRight(v, min, max), l = curve.MapRightToLeft(v, min, max);
    if (r < min || r > max || l < min || l > max) __builtin_trap();
  }
  return 0;
}
