// The scalar flips, one unit at a time: the reference that the fast forms are checked against byte
// for byte, and the tails of their rows.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "picture/flip.h"

namespace tw {
namespace {

// Byte positions of the two lumas of a macropixel (equal for RGB: no exchange).
void LumaPositions(FlipUnit unit, int* first, int* second) {
  *first = *second = 0;
  // Without a match both positions stay 0, so callers can swap the two bytes unconditionally: for
  // RGB the swap exchanges a byte with itself.
  if (unit == FlipUnit::MacropixelYUY2) *first = 0, *second = 2;
  if (unit == FlipUnit::MacropixelUYVY) *first = 1, *second = 3;
}

// Number of bytes of a unit that move.
int MovedBytes(FlipUnit unit) { return unit == FlipUnit::Rgb32 ? 3 : FlipUnitBytes(unit); }

// Exchanges unit a and unit b, mirroring each (its lumas exchanged).
void SwapUnitsMirrored(uint8_t* a, uint8_t* b, FlipUnit unit) {
  // Three bytes for RGB32, so neither the reads nor the writes below touch the fourth byte of
  // either unit.
  const int moved = MovedBytes(unit);
  uint8_t ta[4], tb[4];
  std::memcpy(ta, a, moved);
  std::memcpy(tb, b, moved);
  int y0, y1;
  LumaPositions(unit, &y0, &y1);
  std::swap(ta[y0], ta[y1]);
  std::swap(tb[y0], tb[y1]);
  std::memcpy(a, tb, moved);
  std::memcpy(b, ta, moved);
}

// For a unit that is its own mirror partner: a macropixel still needs its lumas exchanged, while
// an RGB pixel is left as it is.
void MirrorUnitInPlace(uint8_t* a, FlipUnit unit) {
  int y0, y1;
  LumaPositions(unit, &y0, &y1);
  std::swap(a[y0], a[y1]);
}

}  // namespace

int FlipUnitBytes(FlipUnit unit) {
  switch (unit) {
    case FlipUnit::Rgb24: return 3;
    case FlipUnit::Rgb32:
    case FlipUnit::MacropixelYUY2:
    case FlipUnit::MacropixelUYVY: return 4;
    default: return 0;
  }
}

FlipUnit FlipUnitOf(const VideoPicture& p) {
  switch (p.FourCC) {
    case fourcc::RGB:
      // RGB alone does not tell the pixel size, so the step decides between 3 and 4 bytes; with
      // another step the flips leave the picture untouched.
      if (p.PixelStep[0] == 3) return FlipUnit::Rgb24;
      if (p.PixelStep[0] == 4) return FlipUnit::Rgb32;
      return FlipUnit::None;
    case fourcc::YUY2: return FlipUnit::MacropixelYUY2;
    // HDYC has the same byte order as UYVY, and a mirror depends on nothing else.
    case fourcc::UYVY:
    case fourcc::HDYC: return FlipUnit::MacropixelUYVY;
    default: return FlipUnit::None;
  }
}

int32_t FlipUnitsPerRow(const VideoPicture& p, FlipUnit unit) {
  // A macropixel spans two pixels, so a row 720 pixels wide has 360 units.
  if (unit == FlipUnit::MacropixelYUY2 || unit == FlipUnit::MacropixelUYVY) return p.Width / 2;
  return unit == FlipUnit::None ? 0 : p.Width;
}

namespace reference {

void MirrorRow(uint8_t* row, int32_t units, FlipUnit unit) {
  const int bytes = FlipUnitBytes(unit);
  if (bytes == 0) return;
  // Pairs are exchanged from the ends inward over half the row. Five units give the pairs 0-4 and
  // 1-3, and the odd-count case below handles unit 2.
  for (int32_t k = 0; k < units / 2; ++k)
    SwapUnitsMirrored(row + ptrdiff_t(k) * bytes, row + ptrdiff_t(units - 1 - k) * bytes, unit);
  if (units % 2) MirrorUnitInPlace(row + ptrdiff_t(units / 2) * bytes, unit);
}

void ExchangeRows(uint8_t* a, uint8_t* b, int32_t units, FlipUnit unit) {
  if (unit != FlipUnit::Rgb32) {
    std::swap_ranges(a, a + ptrdiff_t(units) * FlipUnitBytes(unit), b);
    return;
  }
  // Swaps three bytes of every four, leaving the fourth in its own row.
  for (int32_t k = 0; k < units; ++k) std::swap_ranges(a + 4 * k, a + 4 * k + 3, b + 4 * k);
}

void ExchangeRowsMirrored(uint8_t* a, uint8_t* b, int32_t units, FlipUnit unit) {
  const int bytes = FlipUnitBytes(unit);
  if (bytes == 0) return;
  // Runs over all units, not half, because the partner lies in the other row: with 3 units, a0-b2,
  // a1-b1 and a2-b0.
  for (int32_t k = 0; k < units; ++k)
    SwapUnitsMirrored(a + ptrdiff_t(k) * bytes, b + ptrdiff_t(units - 1 - k) * bytes, unit);
}

void CopyRowFlipped(uint8_t* dst, const uint8_t* source, const uint8_t* own, int32_t units, FlipUnit unit,
                    bool horizontal) {
  const int bytes = FlipUnitBytes(unit);
  if (bytes == 0) return;
  int y0, y1;
  LumaPositions(unit, &y0, &y1);
  for (int32_t k = 0; k < units; ++k) {
    const uint8_t* from = source + ptrdiff_t(horizontal ? units - 1 - k : k) * bytes;
    uint8_t* to = dst + ptrdiff_t(k) * bytes;
    // The order of these steps matters. The whole unit is copied first, including the source's
    // fourth byte for RGB32, which is then replaced by the one from `own` at the unmirrored
    // position k.
    std::memcpy(to, from, bytes);
    if (horizontal) std::swap(to[y0], to[y1]);
    if (unit == FlipUnit::Rgb32) to[3] = own[ptrdiff_t(k) * 4 + 3];
  }
}

void FlipPicture(const VideoPicture& p, bool horizontal, bool vertical) {
  if (!horizontal && !vertical) return;
  const FlipUnit unit = FlipUnitOf(p);
  if (unit == FlipUnit::None || !p.Plane[0] || p.Width <= 0 || p.Height <= 0) return;
  const int32_t units = FlipUnitsPerRow(p, unit);
  auto row = [&](int32_t r) { return p.Plane[0] + ptrdiff_t(r) * p.Stride[0]; };
  if (!vertical) {
    // The `reference::` prefix is needed here and below: FlipUnit belongs to tw, so an unqualified
    // call would also find tw::MirrorRow through its argument and be ambiguous.
    for (int32_t r = 0; r < p.Height; ++r) reference::MirrorRow(row(r), units, unit);
    return;
  }
  for (int32_t r = 0; r < p.Height / 2; ++r) {
    if (horizontal)
      reference::ExchangeRowsMirrored(row(r), row(p.Height - 1 - r), units, unit);
    else
      reference::ExchangeRows(row(r), row(p.Height - 1 - r), units, unit);
  }
  if (horizontal && p.Height % 2) reference::MirrorRow(row(p.Height / 2), units, unit);
}

}  // namespace reference
}  // namespace tw
