// Mirroring pictures: in place, or folded into a row copy.
#pragma once

#include <cstdint>

#include "picture/video_picture.h"

namespace tw {

// What one step of a mirror moves, by FourCC: an RGB pixel (its first three
// bytes), a 4:2:2 macropixel (whose two lumas are exchanged as it moves), or
// nothing for formats the mirror does not handle.
enum class FlipUnit { None, Rgb24, Rgb32, MacropixelYUY2, MacropixelUYVY };

FlipUnit FlipUnitOf(const VideoPicture& picture);

// Units per row of plane 0 for the given flip unit.
int32_t FlipUnitsPerRow(const VideoPicture& picture, FlipUnit unit);

// Mirrors plane 0 in place: horizontally, vertically, or both (a half turn).
void FlipPicture(const VideoPicture& picture, bool horizontal, bool vertical);

// Writes one destination row of a flipped copy. `source` is the row that the
// flipped picture shows here (the mirrored row for a vertical flip), `own` the
// row at the same place of the unflipped picture: the fourth byte of an RGB32
// pixel never moves, so it comes from `own`. The rows must not overlap `dst`.
void CopyRowFlipped(uint8_t* dst, const uint8_t* source, const uint8_t* own, int32_t units, FlipUnit unit,
                    bool horizontal);

namespace reference {
void CopyRowFlipped(uint8_t* dst, const uint8_t* source, const uint8_t* own, int32_t units, FlipUnit unit,
                    bool horizontal);
}  // namespace reference

}  // namespace tw
