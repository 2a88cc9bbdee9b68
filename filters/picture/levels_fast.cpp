// Levels kernels with SSE2 arithmetic and scalar curve lookups, four
// macropixels a step; the bytes are those of the reference kernels.
#include <algorithm>
#include <cstddef>

#include "picture/bt601.h"
#include "picture/levels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tw {
namespace {

using bt601::MacropixelOrder;

struct Rows {
  const uint8_t* Source;
  ptrdiff_t SourceStride;
  int32_t Width;   // even
  int32_t Height;
};

// One macropixel of the levels curve, scalar, from two luma terms.
[[maybe_unused]] inline void StoreMacropixel(const LevelsTable& t, int32_t luma0, int32_t luma1, int32_t u, int32_t v, bool full,
                            const MacropixelOrder& o, uint8_t* out) {
  const bt601::ChromaTerms c = bt601::Chroma(u, v, full);
  const int32_t r0 = t.Lookup(luma0 + c.Red), g0 = t.Lookup(luma0 + c.Green), b0 = t.Lookup(luma0 + c.Blue);
  const int32_t r1 = t.Lookup(luma1 + c.Red), g1 = t.Lookup(luma1 + c.Green), b1 = t.Lookup(luma1 + c.Blue);
  out[o.Y0] = uint8_t(bt601::EncodeY(r0, g0, b0));
  out[o.Y1] = uint8_t(bt601::EncodeY(r1, g1, b1));
  out[o.U] = uint8_t(bt601::EncodeU(r0 + r1, g0 + g1, b0 + b1, 18));
  out[o.V] = uint8_t(bt601::EncodeV(r0 + r1, g0 + g1, b0 + b1, 18));
}

// Sharpened macropixels [begin, end) of one row, with the picture's borders.
[[maybe_unused]] void SharpenSpan(const LevelsTable& t, const MacropixelOrder& o, bool full, int32_t sharpness, const Rows& p,
                 int32_t row, int32_t begin, int32_t end, uint8_t* dstRow) {
  auto luma = [&](int32_t x, int32_t y) -> int32_t {
    return p.Source[ptrdiff_t(y) * p.SourceStride + (x >> 1) * 4 + ((x & 1) ? o.Y1 : o.Y0)];
  };
  auto term = [&](int32_t x) {
    const int32_t value = luma(x, row);
    int32_t sum = 0, count = 0;
    if (x > 0) sum += luma(x - 1, row), ++count;
    if (x + 1 < p.Width) sum += luma(x + 1, row), ++count;
    if (row > 0) sum += luma(x, row - 1), ++count;
    if (row + 1 < p.Height) sum += luma(x, row + 1), ++count;
    return bt601::SharpenedLumaTerm(4 * value + (((count * value - sum) * sharpness) >> 6), full);
  };
  const uint8_t* s = p.Source + ptrdiff_t(row) * p.SourceStride;
  for (int32_t m = begin; m < end; ++m)
    StoreMacropixel(t, term(2 * m), term(2 * m + 1), s[4 * m + o.U], s[4 * m + o.V], full, o, dstRow + 4 * m);
}

#if defined(__SSE2__)

inline __m128i Pair16(__m128i low, __m128i high) {
  return _mm_or_si128(_mm_and_si128(low, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(high, 16));
}

inline __m128i Byte(__m128i m, int index) {
  return _mm_and_si128(_mm_srli_epi32(m, 8 * index), _mm_set1_epi32(0xFF));
}

struct Samples {
  __m128i Y0, U, Y1, V;
};

template <bool kYuy2>
inline Samples Split(__m128i m) {
  if (kYuy2) return {Byte(m, 0), Byte(m, 1), Byte(m, 2), _mm_srli_epi32(m, 24)};
  return {Byte(m, 1), Byte(m, 0), _mm_srli_epi32(m, 24), Byte(m, 2)};
}

template <bool kYuy2>
inline __m128i LoadLuma0(const uint8_t* p) {
  return Byte(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), kYuy2 ? 0 : 1);
}
template <bool kYuy2>
inline __m128i LoadLuma1(const uint8_t* p) {
  const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return kYuy2 ? Byte(m, 2) : _mm_srli_epi32(m, 24);
}

template <bool kFull>
inline __m128i StudioOrFullLuma(__m128i y) {
  if (kFull) return _mm_slli_epi32(y, 2);
  const __m128i d = _mm_sub_epi32(y, _mm_set1_epi32(16));
  return _mm_srai_epi32(_mm_madd_epi16(Pair16(d, d), _mm_set1_epi32(19078 | (19077 << 16))), 13);
}

template <bool kFull>
inline __m128i SharpenedTerm(__m128i luma4) {
  if (kFull) return luma4;
  const __m128i d = _mm_sub_epi32(luma4, _mm_set1_epi32(64));
  return _mm_srai_epi32(_mm_madd_epi16(Pair16(d, d), _mm_set1_epi32(19078 | (19077 << 16))), 15);
}

inline __m128i Constant16(int16_t low, int16_t high) {
  return _mm_set1_epi32(int32_t(uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16));
}

// Eight table entries at once: the indexes go out through a store, the
// entries come in lane by lane (lookups stay scalar; wider stores and loads
// in between would stall store forwarding).
inline __m128i Lookup8(const int16_t* compact, __m128i indexes) {
  alignas(16) uint16_t idx[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(idx), indexes);
  __m128i v = _mm_cvtsi32_si128(compact[idx[0]]);
  v = _mm_insert_epi16(v, compact[idx[1]], 1);
  v = _mm_insert_epi16(v, compact[idx[2]], 2);
  v = _mm_insert_epi16(v, compact[idx[3]], 3);
  v = _mm_insert_epi16(v, compact[idx[4]], 4);
  v = _mm_insert_epi16(v, compact[idx[5]], 5);
  v = _mm_insert_epi16(v, compact[idx[6]], 6);
  v = _mm_insert_epi16(v, compact[idx[7]], 7);
  return v;
}

// Looks up, encodes and stores four macropixels from their luma terms.
template <bool kYuy2, bool kFull, bool kIdentity>
inline void EncodeBlock(const int16_t* compact, __m128i luma0, __m128i luma1, __m128i u, __m128i v, uint8_t* out) {
  const __m128i du = _mm_sub_epi32(u, _mm_set1_epi32(128));
  const __m128i dv = _mm_sub_epi32(v, _mm_set1_epi32(128));
  __m128i red, green, blue;
  if (kFull) {
    red = _mm_madd_epi16(Pair16(dv, dv), Constant16(22971, 22970));
    green = _mm_madd_epi16(Pair16(du, dv), Constant16(-11277, -23401));
    blue = _mm_madd_epi16(Pair16(du, du), Constant16(29033, 29032));
  } else {
    red = _mm_madd_epi16(Pair16(dv, dv), Constant16(26150, 26149));
    green = _mm_madd_epi16(Pair16(du, dv), Constant16(-12837, -26639));
    blue = _mm_madd_epi16(Pair16(_mm_add_epi32(du, du), du), Constant16(32767, 567));
  }
  red = _mm_srai_epi32(red, 13);
  green = _mm_srai_epi32(green, 13);
  blue = _mm_srai_epi32(blue, 13);
  const __m128i low = _mm_set1_epi16(-1), high = _mm_set1_epi16(kChannelMax), one = _mm_set1_epi16(1);
  auto index = [&](__m128i a, __m128i b) {
    return _mm_add_epi16(_mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(a, b), low), high), one);
  };
  // Channel indexes, R (G, B) of pixel 0 of the four macropixels, then of pixel 1.
  const __m128i ri = index(_mm_add_epi32(luma0, red), _mm_add_epi32(luma1, red));
  const __m128i gi = index(_mm_add_epi32(luma0, green), _mm_add_epi32(luma1, green));
  const __m128i bi = index(_mm_add_epi32(luma0, blue), _mm_add_epi32(luma1, blue));
  __m128i r, g, b;
  if (kIdentity) {
    // The neutral curve: entry i is i, so the lookup is the clamp itself.
    const __m128i zero16 = _mm_setzero_si128();
    r = _mm_max_epi16(_mm_sub_epi16(ri, one), zero16);
    g = _mm_max_epi16(_mm_sub_epi16(gi, one), zero16);
    b = _mm_max_epi16(_mm_sub_epi16(bi, one), zero16);
  } else {
    r = Lookup8(compact, ri);
    g = Lookup8(compact, gi);
    b = Lookup8(compact, bi);
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i rg = Constant16(8414, 16519), b0 = Constant16(3208, 0);
  const __m128i y0 = _mm_add_epi32(
      _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(r, g), rg),
                                   _mm_madd_epi16(_mm_unpacklo_epi16(b, zero), b0)), 17),
      _mm_set1_epi32(16));
  const __m128i y1 = _mm_add_epi32(
      _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(r, g), rg),
                                   _mm_madd_epi16(_mm_unpackhi_epi16(b, zero), b0)), 17),
      _mm_set1_epi32(16));
  const __m128i rs = _mm_add_epi16(r, _mm_srli_si128(r, 8));
  const __m128i gs = _mm_add_epi16(g, _mm_srli_si128(g, 8));
  const __m128i bs = _mm_add_epi16(b, _mm_srli_si128(b, 8));
  const __m128i uOut = _mm_add_epi32(
      _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(bs, gs), Constant16(14392, -9535)),
                                   _mm_madd_epi16(_mm_unpacklo_epi16(rs, zero), Constant16(-4857, 0))), 18),
      _mm_set1_epi32(128));
  const __m128i vOut = _mm_add_epi32(
      _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(rs, gs), Constant16(14392, -12052)),
                                   _mm_madd_epi16(_mm_unpacklo_epi16(bs, zero), Constant16(-2341, 0))), 18),
      _mm_set1_epi32(128));
  __m128i packed;
  if (kYuy2)
    packed = _mm_or_si128(_mm_or_si128(y0, _mm_slli_epi32(uOut, 8)),
                          _mm_or_si128(_mm_slli_epi32(y1, 16), _mm_slli_epi32(vOut, 24)));
  else
    packed = _mm_or_si128(_mm_or_si128(uOut, _mm_slli_epi32(y0, 8)),
                          _mm_or_si128(_mm_slli_epi32(vOut, 16), _mm_slli_epi32(y1, 24)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
}

template <bool kYuy2, bool kFull, bool kIdentity>
void LevelsRows(const LevelsTable& t, const VideoPicture& s, const VideoPicture& d) {
  const MacropixelOrder o = kYuy2 ? bt601::kOrderYUY2 : bt601::kOrderUYVY;
  const int32_t macropixels = s.Width / 2;
  for (int32_t row = 0; row < s.Height; ++row) {
    const uint8_t* in = s.Plane[0] + ptrdiff_t(row) * s.Stride[0];
    uint8_t* out = d.Plane[0] + ptrdiff_t(row) * d.Stride[0];
    int32_t m = 0;
    for (; m + 4 <= macropixels; m += 4) {
      const Samples x = Split<kYuy2>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * m)));
      EncodeBlock<kYuy2, kFull, kIdentity>(t.Compact, StudioOrFullLuma<kFull>(x.Y0), StudioOrFullLuma<kFull>(x.Y1), x.U, x.V,
                                out + 4 * m);
    }
    for (; m < macropixels; ++m) {
      const uint8_t* p = in + 4 * m;
      StoreMacropixel(t, bt601::LumaTerm(p[o.Y0], kFull), bt601::LumaTerm(p[o.Y1], kFull), p[o.U], p[o.V], kFull, o,
                      out + 4 * m);
    }
  }
}

template <bool kYuy2, bool kFull, bool kIdentity>
void SharpenRows(const LevelsTable& t, int32_t sharpness, const VideoPicture& s, const VideoPicture& d) {
  const MacropixelOrder o = kYuy2 ? bt601::kOrderYUY2 : bt601::kOrderUYVY;
  const Rows p{s.Plane[0], s.Stride[0], s.Width & ~1, s.Height};
  const int32_t macropixels = p.Width / 2;
  const __m128i strength = _mm_set1_epi32(sharpness & 0xFFFF);
  for (int32_t row = 0; row < p.Height; ++row) {
    uint8_t* out = d.Plane[0] + ptrdiff_t(row) * d.Stride[0];
    if (row == 0 || row + 1 == p.Height || macropixels < 3) {
      SharpenSpan(t, o, kFull, sharpness, p, row, 0, macropixels, out);
      continue;
    }
    const uint8_t* in = p.Source + ptrdiff_t(row) * p.SourceStride;
    SharpenSpan(t, o, kFull, sharpness, p, row, 0, 1, out);
    int32_t m = 1;
    for (; m + 4 < macropixels; m += 4) {
      const uint8_t* at = in + 4 * m;
      const Samples x = Split<kYuy2>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
      const __m128i left1 = LoadLuma1<kYuy2>(at - 4);   // previous macropixel's Y1
      const __m128i right0 = LoadLuma0<kYuy2>(at + 4);  // next macropixel's Y0
      const __m128i up0 = LoadLuma0<kYuy2>(at - p.SourceStride), up1 = LoadLuma1<kYuy2>(at - p.SourceStride);
      const __m128i dn0 = LoadLuma0<kYuy2>(at + p.SourceStride), dn1 = LoadLuma1<kYuy2>(at + p.SourceStride);
      const __m128i four0 = _mm_slli_epi32(x.Y0, 2), four1 = _mm_slli_epi32(x.Y1, 2);
      const __m128i diff0 = _mm_sub_epi32(four0, _mm_add_epi32(_mm_add_epi32(left1, x.Y1), _mm_add_epi32(up0, dn0)));
      const __m128i diff1 = _mm_sub_epi32(four1, _mm_add_epi32(_mm_add_epi32(x.Y0, right0), _mm_add_epi32(up1, dn1)));
      const __m128i mask = _mm_set1_epi32(0xFFFF);
      const __m128i l0 = _mm_add_epi32(four0, _mm_srai_epi32(_mm_madd_epi16(_mm_and_si128(diff0, mask), strength), 6));
      const __m128i l1 = _mm_add_epi32(four1, _mm_srai_epi32(_mm_madd_epi16(_mm_and_si128(diff1, mask), strength), 6));
      EncodeBlock<kYuy2, kFull, kIdentity>(t.Compact, SharpenedTerm<kFull>(l0), SharpenedTerm<kFull>(l1), x.U, x.V, out + 4 * m);
    }
    SharpenSpan(t, o, kFull, sharpness, p, row, m, macropixels, out);
  }
}

template <template <bool, bool, bool> class Kernel, typename... Args>
void Dispatch(bool yuy2, bool full, bool identity, Args&&... args) {
  const int key = (yuy2 ? 4 : 0) | (full ? 2 : 0) | (identity ? 1 : 0);
  switch (key) {
    case 0: Kernel<false, false, false>::Run(args...); break;
    case 1: Kernel<false, false, true>::Run(args...); break;
    case 2: Kernel<false, true, false>::Run(args...); break;
    case 3: Kernel<false, true, true>::Run(args...); break;
    case 4: Kernel<true, false, false>::Run(args...); break;
    case 5: Kernel<true, false, true>::Run(args...); break;
    case 6: Kernel<true, true, false>::Run(args...); break;
    default: Kernel<true, true, true>::Run(args...); break;
  }
}

template <bool kYuy2, bool kFull, bool kIdentity>
struct LevelsKernel {
  static void Run(const LevelsTable& t, const VideoPicture& s, const VideoPicture& d) {
    LevelsRows<kYuy2, kFull, kIdentity>(t, s, d);
  }
};

template <bool kYuy2, bool kFull, bool kIdentity>
struct SharpenKernel {
  static void Run(const LevelsTable& t, int32_t sharpness, const VideoPicture& s, const VideoPicture& d) {
    SharpenRows<kYuy2, kFull, kIdentity>(t, sharpness, s, d);
  }
};

#endif  // __SSE2__

}  // namespace

bool ApplyLevels(const LevelsTable& table, const LevelsOptions& options, const VideoPicture& source,
                 const VideoPicture& destination) {
#if defined(__SSE2__)
  if (!detail::LevelsPicturesMatch(source, destination)) return false;
  Dispatch<LevelsKernel>(options.Order == PixelOrder::YUY2, options.FullRangeInput, table.Identity, table, source,
                         destination);
  return true;
#else
  return reference::ApplyLevels(table, options, source, destination);
#endif
}

bool SharpenAndApplyLevels(const LevelsTable& table, const LevelsOptions& options, const VideoPicture& source,
                           const VideoPicture& destination) {
#if defined(__SSE2__)
  if (!detail::LevelsPicturesMatch(source, destination)) return false;
  Dispatch<SharpenKernel>(options.Order == PixelOrder::YUY2, options.FullRangeInput, table.Identity, table,
                          detail::ClampSharpness(options.Sharpness), source, destination);
  return true;
#else
  return reference::SharpenAndApplyLevels(table, options, source, destination);
#endif
}

}  // namespace tw
