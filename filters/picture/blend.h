// Drawing a 32-bit B, G, R, A picture with its per-pixel alpha into another picture.
#pragma once

#include <cstdint>

#include "picture/row_slices.h"
#include "picture/video_picture.h"

namespace tw {

// Draws the source (32 bits per pixel, FourCC 0, 3 or "RGBA") with its top-left
// pixel at (x, y) of the destination, clipped to the destination. RGB
// destinations blend bytewise; 4:2:2 and planar YUV destinations are decoded to
// RGB (clamped to the channel range), blended and encoded back in studio range.
// False for a source that is not 32-bit or an RGB destination that is not 24 or
// 32 bits; true otherwise, also when nothing is drawn (clipped away, fully
// transparent, or a destination format that is not handled). With a slicer, a
// large overlay's rows are shared among its threads.
bool BlendPicture(VideoPicture source, const VideoPicture& destination, int32_t x, int32_t y,
                  RowSlicer* slicer = nullptr);

namespace reference {
bool BlendPicture(VideoPicture source, const VideoPicture& destination, int32_t x, int32_t y);
}  // namespace reference

namespace detail {
// The clipped source and its position; false when nothing is left to draw.
struct BlendArea {
  VideoPicture Source;
  int32_t X;
  int32_t Y;
};
enum class BlendCheck { Refused, Nothing, Draw };
BlendCheck ClipBlend(const VideoPicture& source, const VideoPicture& destination, int32_t x, int32_t y,
                     BlendArea* area);
}  // namespace detail

}  // namespace tw
