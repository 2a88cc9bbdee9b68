// Levels and sharpening of packed 4:2:2 pictures (UYVY, YUY2, HDYC): decode to
// RGB at four times the 8-bit scale, look every channel up in the levels curve,
// encode back to studio-range YUV.
#pragma once

#include <cstdint>

#include "picture/levels_table.h"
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
// nothing, for pictures that do not match.
bool ApplyLevels(const LevelsTable& table, const LevelsOptions& options, const VideoPicture& source,
                 const VideoPicture& destination);

// ApplyLevels with the luma sharpened first from its four neighbours (those
// inside the picture). The destination must not overlap the source.
bool SharpenAndApplyLevels(const LevelsTable& table, const LevelsOptions& options,
                           const VideoPicture& source, const VideoPicture& destination);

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
}  // namespace detail

}  // namespace tw
