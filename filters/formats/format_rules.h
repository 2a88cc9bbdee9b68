// Rules of the capture filter's formats in the contract's numbers: layout factors, the output
// count, the packed 4:2:2 test, the odd-width rule, the image-size limit, and the checks of the
// media types the pins are offered.
#pragma once

#include <cstdint>

#include "formats/image_limits.h"
#include "formats/video_format_block.h"
#include "shared/tw_types.h"

namespace tw {

// How a layout multiplies the eye's width and height: side by side doubles the width, over/under the
// height, dual stream and any other number change nothing.
constexpr int LayoutWidthFactor(int layout) {
  return layout == TWLayout_SideBySideRF || layout == TWLayout_SideBySideLF ? 2 : 1;
}
constexpr int LayoutHeightFactor(int layout) {
  return layout == TWLayout_OverUnderRT || layout == TWLayout_OverUnderLT ? 2 : 1;
}

// Outputs that carry frames in the layout: dual stream gives each eye its own.
constexpr int OutputCountForLayout(int layout) { return layout == TWLayout_DualStream ? 2 : 1; }

// The colour space stores two pixels in one 4-byte macropixel.
constexpr bool IsPacked422Colorspace(int colorspace) {
  return colorspace == TWColorspace_UYVY || colorspace == TWColorspace_YUY2 || colorspace == TWColorspace_HDYC;
}

// An odd 4:2:2 eye width would split a macropixel (at the half side by side, at the row's end
// otherwise), so it is refused in every layout.
constexpr bool IsEyeWidthAllowed(int colorspace, int64_t width) {
  return !(IsPacked422Colorspace(colorspace) && width % 2 != 0);
}

// Whether a picture of |width| x |height| at the bit count stays inside the limits that the picture
// module describes: each side at most kMaxImageSide, the image at most kMaxImageBytes. Sides of 0
// pass (a filter without a size offers no type at all).
constexpr bool ImageFitsLimits(int64_t width, int64_t height, int bitCount) {
  const int64_t w = width < 0 ? -width : width;
  const int64_t h = height < 0 ? -height : height;
  if (w > kMaxImageSide || h > kMaxImageSide) return false;
  return uint64_t(DibImageBytes(w, h, bitCount)) <= kMaxImageBytes;
}

// True when the output format can be delivered: the eye does not split a macropixel and the output
// picture of the layout stays inside the image limits. Deinterlacing only halves the picture and can
// be switched on later, so it is left out. Nothing else is range-checked.
constexpr bool OutputFormatFits(int width, int height, int colorspace, int bitsPerPixel, int layout) {
  if (!IsEyeWidthAllowed(colorspace, width)) return false;
  const int64_t w = (width < 0 ? -int64_t{width} : width) * LayoutWidthFactor(layout);
  const int64_t h = (height < 0 ? -int64_t{height} : height) * LayoutHeightFactor(layout);
  return ImageFitsLimits(w, h, bitsPerPixel);
}

// A media subtype that names none of the colour spaces.
inline constexpr int kNoColorspace = -1;

// The input's type is exactly the configured eye: size (signed: a top-down picture is refused),
// bit count and the subtype's colour space.
struct EyeFormat {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Colorspace = 0;
  int32_t BitsPerPixel = 0;
};
bool InputFormatAccepted(const BitmapFields& bitmap, int subtypeColorspace, const EyeFormat& eye);

// The output's type has the configured bit count and colour space (UYVY too for HDYC) and the output
// height by its absolute value. The width is free, so that a downstream pin may ask for a larger
// stride, within the image limits.
bool OutputFormatAccepted(const BitmapFields& bitmap, int subtypeColorspace, int colorspace, int bitsPerPixel,
                          int outputHeight);

}  // namespace tw
