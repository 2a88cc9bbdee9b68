/*
 * Compares a proposed media type with the configured numbers, exactly for the input and more
 * loosely for the output.
 */
#include "formats/format_rules.h"

namespace tw {

bool InputFormatAccepted(const BitmapFields& bitmap, int subtypeColorspace, const EyeFormat& eye) {
  if (bitmap.BitCount != eye.BitsPerPixel || bitmap.Width != eye.Width || bitmap.Height != eye.Height) return false;
  return subtypeColorspace != kNoColorspace && subtypeColorspace == eye.Colorspace;
}

bool OutputFormatAccepted(const BitmapFields& bitmap, int subtypeColorspace, int colorspace, int bitsPerPixel,
                          int outputHeight) {
  // Widened before negating, since the negative of INT32_MIN does not fit 32 bits. A height of
  // -1080 passes for 1080.
  const int64_t height = bitmap.Height < 0 ? -int64_t{bitmap.Height} : bitmap.Height;
  if (bitmap.BitCount != bitsPerPixel || height != outputHeight) return false;
  if (!ImageFitsLimits(bitmap.Width, bitmap.Height, bitmap.BitCount)) return false;
  if (subtypeColorspace == kNoColorspace) return false;
  // The exception runs one way: a UYVY output refuses an HDYC subtype.
  return subtypeColorspace == colorspace || (colorspace == TWColorspace_HDYC && subtypeColorspace == TWColorspace_UYVY);
}

}  // namespace tw
