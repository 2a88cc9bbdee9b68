// The picture aspect ratio that the capture filter reports: from the left camera's format block or
// from the configured size, scaled by the layout, reduced.
#pragma once

#include <cstdint>

#include "formats/video_format_block.h"

namespace tw {

struct AspectRatio {
  int64_t X = 0;
  int64_t Y = 0;
};

// The shape of the left camera's picture: a VideoInfo2 block's picture aspect ratio when both of its
// numbers are given, else the bitmap's width and height by their absolute values.
AspectRatio AspectOfFormat(const VideoFormatFields& format);

// The shape of a configured eye (Width x Height; deinterlaced, the height is halved).
AspectRatio AspectOfSize(int32_t width, int32_t height, bool deinterlace);

// Scales by the layout (side by side doubles X, over/under Y) and reduces the ratio. Common factors
// are divided out, except that a last prime factor equal to the smaller number stays: 4 : 2 stays
// 4 : 2, 1440 : 480 becomes 15 : 5 (the ratio the filter has always reported). Euclid's algorithm in
// 64 bits; numbers below 2 are kept as they are. `deinterlacedInput` doubles X of a camera shape
// (one field per frame keeps the full width).
AspectRatio ReduceAspectRatio(AspectRatio ratio);
AspectRatio OutputAspectRatio(AspectRatio shape, int layout, bool deinterlacedInput);

// Both numbers of the ratio fit a 32-bit int (what the interface hands out). From a format block
// they are never negative; a configured size has no range check.
constexpr bool AspectFitsInt32(const AspectRatio& r) {
  return r.X >= INT32_MIN && r.Y >= INT32_MIN && r.X <= INT32_MAX && r.Y <= INT32_MAX;
}

}  // namespace tw
