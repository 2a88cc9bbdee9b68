#include "formats/aspect_ratio.h"

#include "formats/format_rules.h"

namespace tw {
namespace {

uint64_t Magnitude(int64_t value) { return value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value); }

uint64_t GreatestCommonDivisor(uint64_t a, uint64_t b) {
  while (b != 0) {
    const uint64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// Largest prime factor of n >= 2. Trial division up to the square root: the numbers here come from
// 32-bit fields doubled at most twice, so at most about 2^17 steps.
uint64_t LargestPrimeFactor(uint64_t n) {
  uint64_t largest = 1;
  for (uint64_t p = 2; p <= n / p; ++p) {
    while (n % p == 0) {
      largest = p;
      n /= p;
    }
  }
  return n > 1 ? n : largest;
}

}  // namespace

AspectRatio AspectOfFormat(const VideoFormatFields& format) {
  if (format.Kind == FormatKind::VideoInfo2 && format.AspectRatioX != 0 && format.AspectRatioY != 0) {
    return {int64_t{format.AspectRatioX}, int64_t{format.AspectRatioY}};
  }
  return {int64_t(Magnitude(format.Bitmap.Width)), int64_t(Magnitude(format.Bitmap.Height))};
}

AspectRatio AspectOfSize(int32_t width, int32_t height, bool deinterlace) {
  return {int64_t{width}, deinterlace ? int64_t{height / 2} : int64_t{height}};
}

AspectRatio ReduceAspectRatio(AspectRatio r) {
  // Negative numbers (a configured size has no range check) are left alone, as are 0 and 1.
  if (r.X < 2 || r.Y < 2) return r;
  const uint64_t x = uint64_t(r.X), y = uint64_t(r.Y);
  const uint64_t g = GreatestCommonDivisor(x, y);
  uint64_t a = x / g, b = y / g;
  // Dividing factor by factor from the smallest, a factor is divided out only while it is below
  // both numbers: when one reduced number is 1, the largest prime factor of g stays.
  if (g > 1 && (a == 1 || b == 1)) {
    const uint64_t p = LargestPrimeFactor(g);
    a *= p;
    b *= p;
  }
  return {int64_t(a), int64_t(b)};
}

AspectRatio OutputAspectRatio(AspectRatio shape, int layout, bool deinterlacedInput) {
  // Inputs are at most 32 bits wide: doubling twice stays far inside 64 bits.
  if (deinterlacedInput) shape.X *= 2;
  shape.X *= LayoutWidthFactor(layout);
  shape.Y *= LayoutHeightFactor(layout);
  return ReduceAspectRatio(shape);
}

}  // namespace tw
