// Mirroring pictures: in place, or folded into a row copy. The fast forms (flip_fast.cpp, SSE2 for
// the 4-byte units) give the same bytes as their scalar reference twins (flip_reference.cpp).
#pragma once

#include <cstdint>

#include "picture/video_picture.h"

namespace tw {

// What one step of a mirror moves, by FourCC: an RGB pixel (its first three
// bytes), a 4:2:2 macropixel (whose two lumas are exchanged as it moves), or
// nothing for formats the mirror does not handle.
enum class FlipUnit { None, Rgb24, Rgb32, MacropixelYUY2, MacropixelUYVY };

FlipUnit FlipUnitOf(const VideoPicture& picture);

// Bytes of one unit (0 for None).
int FlipUnitBytes(FlipUnit unit);

// Units per row of plane 0 for the given flip unit.
int32_t FlipUnitsPerRow(const VideoPicture& picture, FlipUnit unit);

// Mirrors plane 0 in place: horizontally, vertically, or both (a half turn).
void FlipPicture(const VideoPicture& picture, bool horizontal, bool vertical);

// The row operations of a flip in place, on `units` units of the unit: one row mirrored; rows a and
// b exchanged; rows a and b exchanged and both mirrored. The fourth byte of an RGB32 pixel never
// moves. Rows a and b must not overlap.
void MirrorRow(uint8_t* row, int32_t units, FlipUnit unit);
void ExchangeRows(uint8_t* a, uint8_t* b, int32_t units, FlipUnit unit);
void ExchangeRowsMirrored(uint8_t* a, uint8_t* b, int32_t units, FlipUnit unit);

// Writes one destination row of a flipped copy. `source` is the row that the
// flipped picture shows here (the mirrored row for a vertical flip), `own` the
// row at the same place of the unflipped picture: the fourth byte of an RGB32
// pixel never moves, so it comes from `own`. The rows must not overlap `dst`.
void CopyRowFlipped(uint8_t* dst, const uint8_t* source, const uint8_t* own, int32_t units, FlipUnit unit,
                    bool horizontal);

// The scalar twins, one unit at a time; the fast forms finish their rows with them.
namespace reference {
void FlipPicture(const VideoPicture& picture, bool horizontal, bool vertical);
void MirrorRow(uint8_t* row, int32_t units, FlipUnit unit);
void ExchangeRows(uint8_t* a, uint8_t* b, int32_t units, FlipUnit unit);
void ExchangeRowsMirrored(uint8_t* a, uint8_t* b, int32_t units, FlipUnit unit);
void CopyRowFlipped(uint8_t* dst, const uint8_t* source, const uint8_t* own, int32_t units, FlipUnit unit,
                    bool horizontal);
}  // namespace reference

}  // namespace tw
