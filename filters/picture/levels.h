// Levels and sharpening of packed 4:2:2 pictures (UYVY, YUY2, HDYC): decode to
// RGB at four times the 8-bit scale, look every channel up in the levels curve,
// encode back to studio-range YUV.
#pragma once

#include <cstdint>

#include "picture/bt601.h"
#include "picture/levels_table.h"
#include "picture/row_slices.h"
#include "picture/video_picture.h"

namespace tw {

// Byte order of a macropixel: U Y0 V Y1 (UYVY, HDYC) or Y0 U Y1 V (YUY2).
enum class PixelOrder { UYVY, YUY2 };

// Sharpness is held within -kMaxSharpness..kMaxSharpness (the settings page
// offers 0..256).
constexpr int32_t kMaxSharpness = 512;

struct LevelsOptions {
  PixelOrder Order = PixelOrder::UYVY;
  bool FullRangeInput = false;  // ConvertToITU: read the input as full range
  int32_t Sharpness = 0;        // SharpenAndApplyLevels only
};

// Writes every macropixel of the destination from the source. Both pictures
// must have the same Width and Height; the destination may be the source
// itself (every macropixel is read before it is written). False, writing
// nothing, for pictures that do not match. With a slicer, a large picture's
// rows are shared among its threads.
bool ApplyLevels(const LevelsTable& table, const LevelsOptions& options, const VideoPicture& source,
                 const VideoPicture& destination, RowSlicer* slicer = nullptr);

// ApplyLevels with the luma sharpened first from its four neighbours (those
// inside the picture). The destination must not overlap the source.
bool SharpenAndApplyLevels(const LevelsTable& table, const LevelsOptions& options,
                           const VideoPicture& source, const VideoPicture& destination,
                           RowSlicer* slicer = nullptr);

namespace reference {
// Plain scalar versions, the measure of the fast ones.
bool ApplyLevels(const LevelsTable& table, const LevelsOptions& options, const VideoPicture& source,
                 const VideoPicture& destination);
bool SharpenAndApplyLevels(const LevelsTable& table, const LevelsOptions& options,
                           const VideoPicture& source, const VideoPicture& destination);
}  // namespace reference

namespace detail {
bool LevelsPicturesMatch(const VideoPicture& source, const VideoPicture& destination);
int32_t ClampSharpness(int32_t sharpness);

// Looks up, encodes and stores one macropixel from its two luma terms.
inline void EncodeMacropixel(const LevelsTable& t, int32_t luma0, int32_t luma1, const bt601::ChromaTerms& c,
                             const bt601::MacropixelOrder& o, uint8_t* out) {
  const int32_t r0 = t.Lookup(luma0 + c.Red), g0 = t.Lookup(luma0 + c.Green), b0 = t.Lookup(luma0 + c.Blue);
  const int32_t r1 = t.Lookup(luma1 + c.Red), g1 = t.Lookup(luma1 + c.Green), b1 = t.Lookup(luma1 + c.Blue);
  out[o.Y0] = uint8_t(bt601::EncodeY(r0, g0, b0));
  out[o.Y1] = uint8_t(bt601::EncodeY(r1, g1, b1));
  out[o.U] = uint8_t(bt601::EncodeU(r0 + r1, g0 + g1, b0 + b1, 18));
  out[o.V] = uint8_t(bt601::EncodeV(r0 + r1, g0 + g1, b0 + b1, 18));
}
}  // namespace detail

}  // namespace tw
