/*
 * Reduces the types a pin offers to small records and searches them by size and colour space. The
 * caller fills an array through ReadOfferedFormat, and the index returned refers to that array.
 */
#include "formats/capture_format_choice.h"

namespace tw {

OfferedFormat ReadOfferedFormat(bool isVideo, bool hasFormatKind, FormatKind kind, const uint8_t* block,
                                size_t blockSize, int subtypeColorspace) {
  OfferedFormat offered;
  offered.SubtypeColorspace = subtypeColorspace;
  offered.Readable = isVideo && hasFormatKind && ReadVideoFormat(kind, block, blockSize, &offered.Format);
  return offered;
}

bool CaptureColourSpaceFits(int colorspace, int subtypeColorspace, int bitCount) {
  // Zero bits refuses the colour space outright; otherwise a type with bit count 0 could match it.
  const int bits = TWBitsPerPixel(colorspace);
  return bits != 0 && subtypeColorspace == colorspace && bitCount == bits;
}

int ChooseCaptureFormat(const OfferedFormat* offered, size_t count, const EyeFormat& eye) {
  if (!offered) return -1;
  // Pass 0 wants the configured colour space as well; pass 1 takes the first type of the right size.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < count; ++i) {
      const OfferedFormat& o = offered[i];
      if (!o.Readable || o.Format.Bitmap.Width != eye.Width || o.Format.Bitmap.Height != eye.Height) continue;
      // With YUY2 at index 0 and UYVY at 1, both of the eye's size, a UYVY eye gets 1.
      if (pass == 0 && !CaptureColourSpaceFits(eye.Colorspace, o.SubtypeColorspace, o.Format.Bitmap.BitCount)) continue;
      return int(i);
    }
  }
  return -1;
}

}  // namespace tw
