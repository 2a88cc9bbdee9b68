// The fast flips: SSE2 for the 4-byte units (RGB32 and the 4:2:2 macropixels), four units a step;
// RGB24 and the rest of each row go through the scalar reference (flip_reference.cpp).
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "picture/flip.h"

namespace tw {
namespace {

#if defined(__SSE2__)

// Four 4-byte units reversed, with their lumas exchanged for 4:2:2.
inline __m128i MirrorBlock(__m128i v, FlipUnit unit) {
  // Selector (0, 1, 2, 3) puts the last 32-bit lane first, so units A B C D become D C B A while
  // the bytes inside each unit keep their order. For RGB32 that is already the whole mirror.
  v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
  if (unit == FlipUnit::Rgb32) return v;
  // In little-endian lanes this mask picks bytes 0 and 2 of each unit. Those are the lumas of YUY2
  // and the chroma of UYVY, so the same mask serves both orders with the two roles exchanged.
  const __m128i lowMask = _mm_set1_epi32(0x00FF00FF);
  const bool lumasEven = unit == FlipUnit::MacropixelYUY2;
  const __m128i lumas = lumasEven ? _mm_and_si128(v, lowMask) : _mm_andnot_si128(lowMask, v);
  const __m128i chroma = lumasEven ? _mm_andnot_si128(lowMask, v) : _mm_and_si128(v, lowMask);
  // Each 16-bit lane of `lumas` holds just one luma, so swapping neighbouring lanes exchanges the
  // two lumas of a unit without changing their byte position within the lane. The YUY2 unit 10 80
  // 20 90 has lumas 10 00 20 00, which become 20 00 10 00; joined with the chroma 00 80 00 90 this
  // gives 20 80 10 90.
  const __m128i swapped =
      _mm_shufflehi_epi16(_mm_shufflelo_epi16(lumas, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_or_si128(chroma, swapped);
}

// The fourth byte of an RGB32 pixel stays where it was.
inline __m128i KeepAlpha(__m128i moved, __m128i old, FlipUnit unit) {
  if (unit != FlipUnit::Rgb32) return moved;
  // The top byte of a little-endian 32-bit lane is byte 3 in memory, the one taken from `old`; the
  // three colour bytes come from `moved`.
  const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  return _mm_or_si128(_mm_andnot_si128(alpha, moved), _mm_and_si128(alpha, old));
}

// The unaligned forms are required: a block starts at any multiple of four bytes from the row
// pointer, and the right-hand block moves with the row's length.
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// The fast forms of the three row operations for 4-byte units; they return the
// first unit they left to the scalar code.
int32_t MirrorRowFast(uint8_t* row, int32_t units, FlipUnit unit) {
  int32_t k = 0;
  // A step needs the left block to end before the right block begins, or the two stores would
  // overwrite each other. With 10 units, k = 0 passes (4 <= 6) and exchanges units 0..3 with 6..9;
  // k = 4 fails (8 <= 2), so 4 is returned and units 4 and 5 remain in the middle.
  for (; k + 4 <= units - 4 - k; k += 4) {
    uint8_t* a = row + ptrdiff_t(k) * 4;
    uint8_t* b = row + ptrdiff_t(units - 4 - k) * 4;
    // Both blocks are read before either is stored, because each one's old bytes are needed for
    // the other's place and for its own fourth bytes.
    const __m128i va = Load(a), vb = Load(b);
    Store(a, KeepAlpha(MirrorBlock(vb, unit), va, unit));
    Store(b, KeepAlpha(MirrorBlock(va, unit), vb, unit));
  }
  return k;
}

int32_t SwapRowsMirroredFast(uint8_t* rowA, uint8_t* rowB, int32_t units, FlipUnit unit) {
  int32_t k = 0;
  // Two separate rows cannot meet in the middle, so this walks the full width where MirrorRowFast
  // stops halfway. With 10 units, a's 0..3 pair with b's 6..9, then a's 4..7 with b's 2..5, and 8
  // is returned.
  for (; k + 4 <= units; k += 4) {
    uint8_t* a = rowA + ptrdiff_t(k) * 4;
    uint8_t* b = rowB + ptrdiff_t(units - 4 - k) * 4;
    const __m128i va = Load(a), vb = Load(b);
    Store(a, KeepAlpha(MirrorBlock(vb, unit), va, unit));
    Store(b, KeepAlpha(MirrorBlock(va, unit), vb, unit));
  }
  return k;
}

// Straight exchange with no mirroring, so both blocks sit at the same offset; KeepAlpha leaves
// each row its own fourth bytes.
int32_t SwapRowsRgb32Fast(uint8_t* rowA, uint8_t* rowB, int32_t units) {
  int32_t k = 0;
  for (; k + 4 <= units; k += 4) {
    uint8_t* a = rowA + ptrdiff_t(k) * 4;
    uint8_t* b = rowB + ptrdiff_t(k) * 4;
    const __m128i va = Load(a), vb = Load(b);
    Store(a, KeepAlpha(vb, va, FlipUnit::Rgb32));
    Store(b, KeepAlpha(va, vb, FlipUnit::Rgb32));
  }
  return k;
}

#endif  // __SSE2__

bool FourByteUnit(FlipUnit unit) { return unit != FlipUnit::Rgb24 && unit != FlipUnit::None; }

}  // namespace

void MirrorRow(uint8_t* row, int32_t units, FlipUnit unit) {
#if defined(__SSE2__)
  if (FourByteUnit(unit)) {
    const int32_t done = MirrorRowFast(row, units, unit);
    // `done` units are finished at each end of the row, hence the doubled subtraction: 10 units
    // with done = 4 leave 2, starting at unit 4.
    reference::MirrorRow(row + ptrdiff_t(done) * 4, units - 2 * done, unit);
    return;
  }
#endif
  reference::MirrorRow(row, units, unit);
}

void ExchangeRowsMirrored(uint8_t* a, uint8_t* b, int32_t units, FlipUnit unit) {
#if defined(__SSE2__)
  if (FourByteUnit(unit)) {
    // Units done..units-1 of a pair with units units-1-done..0 of b.
    const int32_t done = SwapRowsMirroredFast(a, b, units, unit);
    // b is passed without an offset because the scalar code counts back from the end of the
    // shortened row. With 10 units and done = 8 it pairs a's unit 8 with b's unit 1, and 9 with 0.
    reference::ExchangeRowsMirrored(a + ptrdiff_t(done) * 4, b, units - done, unit);
    return;
  }
#endif
  reference::ExchangeRowsMirrored(a, b, units, unit);
}

void ExchangeRows(uint8_t* a, uint8_t* b, int32_t units, FlipUnit unit) {
#if defined(__SSE2__)
  // Only RGB32 has bytes that must stay behind. The other units are exchanged whole, which the
  // scalar version does as one run of bytes.
  if (unit == FlipUnit::Rgb32) {
    const int32_t done = SwapRowsRgb32Fast(a, b, units);
    reference::ExchangeRows(a + ptrdiff_t(done) * 4, b + ptrdiff_t(done) * 4, units - done, unit);
    return;
  }
#endif
  reference::ExchangeRows(a, b, units, unit);
}

void FlipPicture(const VideoPicture& p, bool horizontal, bool vertical) {
  if (!horizontal && !vertical) return;
  const FlipUnit unit = FlipUnitOf(p);
  if (unit == FlipUnit::None || !p.Plane[0] || p.Width <= 0 || p.Height <= 0) return;
  const int32_t units = FlipUnitsPerRow(p, unit);
  auto row = [&](int32_t r) { return p.Plane[0] + ptrdiff_t(r) * p.Stride[0]; };
  if (!vertical) {
    for (int32_t r = 0; r < p.Height; ++r) MirrorRow(row(r), units, unit);
    return;
  }
  // Stopping at half the height matters: going on would exchange each pair a second time and undo
  // the flip.
  for (int32_t r = 0; r < p.Height / 2; ++r) {
    if (horizontal)
      ExchangeRowsMirrored(row(r), row(p.Height - 1 - r), units, unit);
    else
      ExchangeRows(row(r), row(p.Height - 1 - r), units, unit);
  }
  // With an odd height the middle row has no partner. A height of 5 pairs rows 0-4 and 1-3; row 2
  // is already in place vertically but still has to be mirrored for a half turn.
  if (horizontal && p.Height % 2) MirrorRow(row(p.Height / 2), units, unit);
}

void CopyRowFlipped(uint8_t* dst, const uint8_t* source, const uint8_t* own, int32_t units, FlipUnit unit,
                    bool horizontal) {
  // RGB32 is kept out of the plain copy even without mirroring, since its fourth byte comes from
  // `own` and not from `source`.
  if (!horizontal && unit != FlipUnit::Rgb32) {
    std::memcpy(dst, source, size_t(units) * FlipUnitBytes(unit));
    return;
  }
#if defined(__SSE2__)
  if (unit != FlipUnit::Rgb24) {
    // Four 4-byte units per step, mirrored as a block of 16 bytes.
    const __m128i alphaMask = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i lowMask = _mm_set1_epi32(0x00FF00FF);
    int32_t k = 0;
    for (; k + 4 <= units; k += 4) {
      __m128i v;
      if (horizontal) {
        // Mirrored blocks are read backwards from the row's end: with 10 units, destination units
        // 0..3 come from source units 6..9, and 4..7 from 2..5.
        v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + ptrdiff_t(units - 4 - k) * 4));
        v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
        if (unit == FlipUnit::MacropixelYUY2) {
          // Y0 U Y1 V -> Y1 U Y0 V: exchange the 16-bit halves of the even bytes.
          const __m128i even = _mm_and_si128(v, lowMask);
          const __m128i odd = _mm_andnot_si128(lowMask, v);
          v = _mm_or_si128(
              odd, _mm_shufflehi_epi16(_mm_shufflelo_epi16(even, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1)));
        } else if (unit == FlipUnit::MacropixelUYVY) {
          const __m128i even = _mm_and_si128(v, lowMask);
          const __m128i odd = _mm_andnot_si128(lowMask, v);
          v = _mm_or_si128(
              even, _mm_shufflehi_epi16(_mm_shufflelo_epi16(odd, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1)));
        }
      } else {
        v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + ptrdiff_t(k) * 4));
      }
      if (unit == FlipUnit::Rgb32) {
        // `own` is read at the destination's position k, not at the mirrored one, because the
        // fourth byte does not move.
        const __m128i mine = _mm_loadu_si128(reinterpret_cast<const __m128i*>(own + ptrdiff_t(k) * 4));
        v = _mm_or_si128(_mm_andnot_si128(alphaMask, v), _mm_and_si128(alphaMask, mine));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + ptrdiff_t(k) * 4), v);
    }
    if (k < units) {
      // The rest: units k..units-1 come from source units 0..units-1-k when mirrored.
      const uint8_t* rest = horizontal ? source : source + ptrdiff_t(k) * 4;
      reference::CopyRowFlipped(dst + ptrdiff_t(k) * 4, rest, own + ptrdiff_t(k) * 4, units - k, unit, horizontal);
    }
    return;
  }
#endif
  reference::CopyRowFlipped(dst, source, own, units, unit, horizontal);
}

}  // namespace tw
