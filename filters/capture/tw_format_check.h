// The one check of an output format before the filter takes it: from the registry, the
// configuration interface and the persisted record alike.
#pragma once

#include <cstdint>

#include "shared/tw_types.h"

// Largest image in bytes that media types and allocators describe (ALLOCATOR_PROPERTIES::cbBuffer).
inline constexpr int64_t TWMaxImageBytes = INT32_MAX;

// How a layout multiplies the eye's width and height: side by side doubles the width, over/under the
// height, dual stream and any other number change nothing.
constexpr int TWLayoutWidthFactor(int layout) {
  return layout == TWLayout_SideBySideRF || layout == TWLayout_SideBySideLF ? 2 : 1;
}
constexpr int TWLayoutHeightFactor(int layout) {
  return layout == TWLayout_OverUnderRT || layout == TWLayout_OverUnderLT ? 2 : 1;
}

// Bytes of one output image for an eye of width x height in the layout, rows padded to 4 bytes,
// all in 64 bits. Deinterlacing only halves the image and can be switched on later, so it is left out.
constexpr int64_t TWOutputImageBytes(int width, int height, int bitsPerPixel, int layout) {
  int64_t w = (width < 0 ? -int64_t{width} : width) * TWLayoutWidthFactor(layout);
  int64_t h = (height < 0 ? -int64_t{height} : height) * TWLayoutHeightFactor(layout);
  int64_t bits = bitsPerPixel < 0 ? -int64_t{bitsPerPixel} : bitsPerPixel;
  int64_t stride = (w * bits + 31) / 32 * 4;
  return stride * h;
}

constexpr bool TWIsPacked422(int colorspace) {
  return colorspace == TWColorspace_UYVY || colorspace == TWColorspace_YUY2 || colorspace == TWColorspace_HDYC;
}

// True when the format can be delivered: its output image fits a 32-bit size, and a 4:2:2 eye does
// not split a macropixel. Nothing else is range-checked here.
constexpr bool TWOutputFormatFits(int width, int height, int colorspace, int bitsPerPixel, int layout) {
  if (TWIsPacked422(colorspace) && width % 2 != 0) return false;
  return TWOutputImageBytes(width, height, bitsPerPixel, layout) <= TWMaxImageBytes;
}
