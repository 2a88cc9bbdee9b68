/*
 * Scales 8-bit planes, and whole pictures by treating each channel of a packed format as a plane
 * with its own step. Equal sizes and some exact halvings take direct paths; other sizes
 * interpolate between two source samples per axis with weights in 256ths. Rows are written from
 * the top down, which a caller that shrinks only the height in place depends on. Source and
 * destination must share format and bit depth, since nothing is converted.
 */
#include "picture/resample.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tw {
namespace {

uint8_t Saturate(int32_t value) { return uint8_t(std::clamp(value, 0, 255)); }

}  // namespace

// Maps destination index j to the source position (j * (s - 1) - 1) / (d - 1), split into an index
// and 256ths. For j = 3, d = 5 and s = 9 that is 23 / 4: index 5, fraction 192. At j = 0 with d =
// 5 the fraction is -64, so the first sample is extrapolated and the result has to be saturated.
ResamplePosition MapResamplePosition(int32_t j, int32_t d, int32_t s) {
  // A single destination sample takes the first source sample, and Next stays inside a source of
  // one.
  if (d <= 1 || s <= 1) return {0, s > 1 ? 1 : 0, 0};
  const int64_t span = int64_t(j) * (s - 1);
  int64_t index = (span - 1) / (d - 1);
  int64_t fraction = (256 * span - 256) / (d - 1) - 256 * index;
  if (index < 0) index = 0, fraction = 0;  // two destination rows: the first maps before the source
  if (index > s - 2) index = s - 2, fraction = 256;
  return {int32_t(index), int32_t(index + 1), int32_t(fraction)};
}

bool ResamplePlane(uint8_t* dst, int32_t dstStep, int32_t dstStride, int32_t dw, int32_t dh,
                   const uint8_t* src, int32_t srcStep, int32_t srcStride, int32_t sw, int32_t sh) {
  if (!dst || !src || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return false;
  if (dw > kMaxPictureSide || dh > kMaxPictureSide || sw > kMaxPictureSide || sh > kMaxPictureSide) return false;
  auto at = [&](int32_t x, int32_t y) -> int32_t { return src[ptrdiff_t(y) * srcStride + ptrdiff_t(x) * srcStep]; };
  auto out = [&](int32_t i, int32_t j) -> uint8_t& { return dst[ptrdiff_t(j) * dstStride + ptrdiff_t(i) * dstStep]; };

  // The general mapping would not give a plain copy: with d = s = 5, j = 2 maps to 1.75. The later
  // paths with one equal side likewise leave that axis unmapped.
  if (sw == dw && sh == dh) {
    for (int32_t j = 0; j < dh; ++j)
      for (int32_t i = 0; i < dw; ++i) out(i, j) = uint8_t(at(i, j));
    return true;
  }
  if (sw == 2 * dw && sh == 2 * dh) {
    for (int32_t j = 0; j < dh; ++j)
      for (int32_t i = 0; i < dw; ++i)
        out(i, j) = uint8_t((at(2 * i, 2 * j) + at(2 * i + 1, 2 * j) + at(2 * i, 2 * j + 1) +
                             at(2 * i + 1, 2 * j + 1)) >> 2);
    return true;
  }
  if (sw == dw && sh == 2 * dh) {
    for (int32_t j = 0; j < dh; ++j)
      for (int32_t i = 0; i < dw; ++i) out(i, j) = uint8_t((at(i, 2 * j) + at(i, 2 * j + 1)) >> 1);
    return true;
  }
  if (sw == dw) {
    for (int32_t j = 0; j < dh; ++j) {
      const ResamplePosition p = MapResamplePosition(j, dh, sh);
      for (int32_t i = 0; i < dw; ++i) {
        const int32_t a = at(i, p.Index), c = at(i, p.Next);
        out(i, j) = Saturate(a + (((c - a) * p.Fraction) >> 8));
      }
    }
    return true;
  }
  std::vector<ResamplePosition> columns(static_cast<size_t>(dw));
  for (int32_t i = 0; i < dw; ++i) columns[size_t(i)] = MapResamplePosition(i, dw, sw);
  if (sh == dh) {
    for (int32_t j = 0; j < dh; ++j)
      for (int32_t i = 0; i < dw; ++i) {
        const ResamplePosition& q = columns[size_t(i)];
        const int32_t a = at(q.Index, j), b = at(q.Next, j);
        out(i, j) = Saturate(a + (((b - a) * q.Fraction) >> 8));
      }
    return true;
  }
  for (int32_t j = 0; j < dh; ++j) {
    const ResamplePosition p = MapResamplePosition(j, dh, sh);
    for (int32_t i = 0; i < dw; ++i) {
      const ResamplePosition& q = columns[size_t(i)];
      const int32_t a = at(q.Index, p.Index), b = at(q.Next, p.Index);
      const int32_t c = at(q.Index, p.Next), d = at(q.Next, p.Next);
      const int32_t fx = q.Fraction, fy = p.Fraction;
      // The cross term is scaled down once first, so that all three terms are in 256ths. With a, b
      // and c at 0, d at 200 and both fractions 128, it is 12800 and the result is 50.
      out(i, j) = Saturate(a + (((((a - b - c + d) * fx * fy) >> 8) + (b - a) * fx + (c - a) * fy) >> 8));
    }
  }
  return true;
}

bool ResamplePicture(const VideoPicture& d, const VideoPicture& s) {
  if (!d.Plane[0] || !s.Plane[0] || d.Width <= 0 || d.Height <= 0 || s.Width <= 0 || s.Height <= 0) return false;
  if (d.FourCC != s.FourCC || d.BitCount != s.BitCount) return false;
  const int32_t sw = s.Width, sh = s.Height, dw = d.Width, dh = d.Height;
  // The source counts whole chroma pairs only, while the destination rounds up: a width of 7 gives
  // 3 source columns but 4 destination columns.
  const int32_t sCw = sw / 2, sCh = sh / 2, dCw = (dw + 1) / 2, dCh = (dh + 1) / 2;
  auto plane = [&](uint8_t* dp, int32_t dStep, int32_t dStride, int32_t w, int32_t h, const uint8_t* sp,
                   int32_t sStep, int32_t sStride, int32_t sW, int32_t sH) {
    return ResamplePlane(dp, dStep, dStride, w, h, sp, sStep, sStride, sW, sH);
  };
  switch (s.FourCC) {
    case fourcc::RGB: {
      if (s.BitCount != 24 && s.BitCount != 32) return false;
      const int32_t dStep = s.BitCount / 8;
      const int32_t sStep = s.PixelStep[0] != 0 ? s.PixelStep[0] : dStep;
      bool ok = true;
      // Three channels only: the fourth byte of a 32-bit RGB destination pixel is left as it was.
      for (int k = 0; k < 3; ++k)
        ok &= plane(d.Plane[0] + k, dStep, d.Stride[0], dw, dh, s.Plane[0] + k, sStep, s.Stride[0], sw, sh);
      return ok;
    }
    case fourcc::RGBA: {
      bool ok = true;
      for (int k = 0; k < 4; ++k)
        ok &= plane(d.Plane[0] + k, 4, d.Stride[0], dw, dh, s.Plane[0] + k, 4, s.Stride[0], sw, sh);
      return ok;
    }
    case fourcc::YUY2:
    case fourcc::UYVY:
    case fourcc::HDYC: {
      const bool yuy2 = s.FourCC == fourcc::YUY2;
      const int y = yuy2 ? 0 : 1, u = yuy2 ? 1 : 0, v = yuy2 ? 3 : 2;
      bool ok = plane(d.Plane[0] + y, 2, d.Stride[0], dw, dh, s.Plane[0] + y, 2, s.Stride[0], sw, sh);
      if (sCw > 0) {
        ok &= plane(d.Plane[0] + u, 4, d.Stride[0], dCw, dh, s.Plane[0] + u, 4, s.Stride[0], sCw, sh);
        if (dw % 2 == 0) {
          ok &= plane(d.Plane[0] + v, 4, d.Stride[0], dCw, dh, s.Plane[0] + v, 4, s.Stride[0], sCw, sh);
        } else {
          // An odd width ends on half a macropixel: its row holds the first luma and the first chroma
          // byte only (Y0 U, or U Y0). V is resampled at the same positions as U, and its last column,
          // which lies past the row's end, is not written.
          std::vector<uint8_t> column(size_t(dCw) * size_t(dh));
          ok &= plane(column.data(), 1, dCw, dCw, dh, s.Plane[0] + v, 4, s.Stride[0], sCw, sh);
          for (int32_t j = 0; ok && j < dh; ++j) {
            uint8_t* row = d.Plane[0] + ptrdiff_t(j) * d.Stride[0] + v;
            // At width 5 a YUY2 row is 10 bytes long, and V of the last chroma column would be
            // byte 11.
            for (int32_t i = 0; i < dCw - 1; ++i) row[ptrdiff_t(i) * 4] = column[size_t(j) * size_t(dCw) + size_t(i)];
          }
        }
      }
      return ok;
    }
    case fourcc::I420:
    case fourcc::IYUV:
    case fourcc::YV12:
    case fourcc::P420:
    case fourcc::P422: {
      if (!d.Plane[1] || !d.Plane[2] || !s.Plane[1] || !s.Plane[2]) return false;
      const bool full = s.FourCC == fourcc::P422;
      const int32_t sH2 = full ? sh : sCh, dH2 = full ? dh : dCh;
      bool ok = plane(d.Plane[0], 1, d.Stride[0], dw, dh, s.Plane[0], 1, s.Stride[0], sw, sh);
      // A source one pixel wide, or one row high with halved chroma, has no chroma samples to
      // read, so the destination's chroma planes stay as they were.
      if (sCw > 0 && sH2 > 0)
        for (int k = 1; k <= 2; ++k)
          ok &= plane(d.Plane[k], 1, d.Stride[k], dCw, dH2, s.Plane[k], 1, s.Stride[k], sCw, sH2);
      return ok;
    }
    default:
      return false;
  }
}

}  // namespace tw
