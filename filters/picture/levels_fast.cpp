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
  detail::EncodeMacropixel(t, luma0, luma1, bt601::Chroma(u, v, full), o, out);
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

// Eight macropixels a step, every sample in a 16-bit lane. Products that need
// more than 16 bits are split exactly: (x * (8192 k + c)) >> 13 is
// k x + ((8 x * c) >> 16), the high half of a 16-bit multiply.

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Low and high 16-bit halves of the 32-bit lanes of two vectors, as eight lanes.
inline __m128i LowHalves(__m128i a, __m128i b) {
  const __m128i mask = _mm_set1_epi32(0xFFFF);
  return _mm_packs_epi32(_mm_and_si128(a, mask), _mm_and_si128(b, mask));
}
inline __m128i HighHalves(__m128i a, __m128i b) { return _mm_packs_epi32(_mm_srli_epi32(a, 16), _mm_srli_epi32(b, 16)); }

// The lumas (Y0, Y1 as 16-bit words) of four macropixels.
template <bool kYuy2>
inline __m128i LumaWords(__m128i m) {
  return kYuy2 ? _mm_and_si128(m, _mm_set1_epi16(0xFF)) : _mm_srli_epi16(m, 8);
}
template <bool kYuy2>
inline __m128i ChromaWords(__m128i m) {
  return kYuy2 ? _mm_srli_epi16(m, 8) : _mm_and_si128(m, _mm_set1_epi16(0xFF));
}

struct Block {
  __m128i Y0, Y1, U, V;  // eight macropixels
};

template <bool kYuy2>
inline Block LoadBlock(const uint8_t* p) {
  const __m128i a = Load(p), b = Load(p + 16);
  const __m128i la = LumaWords<kYuy2>(a), lb = LumaWords<kYuy2>(b);
  const __m128i ca = ChromaWords<kYuy2>(a), cb = ChromaWords<kYuy2>(b);
  return {LowHalves(la, lb), HighHalves(la, lb), LowHalves(ca, cb), HighHalves(ca, cb)};
}

template <bool kYuy2>
inline void LoadLumas(const uint8_t* p, __m128i* y0, __m128i* y1) {
  const __m128i la = LumaWords<kYuy2>(Load(p)), lb = LumaWords<kYuy2>(Load(p + 16));
  *y0 = LowHalves(la, lb);
  *y1 = HighHalves(la, lb);
}

// (x * (8192 k + c)) >> 13 for |8 x| below 32768.
inline __m128i MulShift13(__m128i x, __m128i k, int16_t c) {
  return _mm_add_epi16(_mm_mullo_epi16(x, k), _mm_mulhi_epi16(_mm_slli_epi16(x, 3), _mm_set1_epi16(c)));
}

template <bool kFull>
inline __m128i LumaTerm(__m128i y) {
  if (kFull) return _mm_slli_epi16(y, 2);
  const __m128i x = _mm_sub_epi16(y, _mm_set1_epi16(16));
  return MulShift13(x, _mm_set1_epi16(4), 5387);  // 38155 = 4 * 8192 + 5387
}

// The sharpened luma (4x scale, |d| below 16384 once Sharpness is held) to its term.
template <bool kFull>
inline __m128i SharpenedTerm(__m128i luma4) {
  if (kFull) return luma4;
  const __m128i d = _mm_sub_epi16(luma4, _mm_set1_epi16(64));
  // (d * 38155) >> 15 = d + ((2 d * 5387) >> 16)
  return _mm_add_epi16(d, _mm_mulhi_epi16(_mm_slli_epi16(d, 1), _mm_set1_epi16(5387)));
}

// 4 Y + (((4 Y - sum) * S) >> 6), the product taken in full 32 bits.
inline __m128i Sharpen(__m128i y, __m128i sum, __m128i strength) {
  const __m128i four = _mm_slli_epi16(y, 2);
  const __m128i diff = _mm_sub_epi16(four, sum);
  const __m128i lo = _mm_mullo_epi16(diff, strength), hi = _mm_mulhi_epi16(diff, strength);
  return _mm_add_epi16(four, _mm_or_si128(_mm_slli_epi16(hi, 10), _mm_srli_epi16(lo, 6)));
}

inline __m128i Constant16(int16_t low, int16_t high) {
  return _mm_set1_epi32(int32_t(uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16));
}

// (a * ka + b * kb) >> shift over eight lanes, the sums in 32 bits.
inline __m128i MaddShift(__m128i a, __m128i b, int16_t ka, int16_t kb, int shift) {
  const __m128i k = Constant16(ka, kb);
  const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), k), hi = _mm_madd_epi16(_mm_unpackhi_epi16(a, b), k);
  return _mm_packs_epi32(_mm_srai_epi32(lo, shift), _mm_srai_epi32(hi, shift));
}

// (8414 r + 16519 g + 3208 b) >> 17 + 16.
inline __m128i EncodeY(__m128i r, __m128i g, __m128i b) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i rg = Constant16(8414, 16519), bk = Constant16(3208, 0);
  const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(r, g), rg), _mm_madd_epi16(_mm_unpacklo_epi16(b, zero), bk));
  const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(r, g), rg), _mm_madd_epi16(_mm_unpackhi_epi16(b, zero), bk));
  return _mm_add_epi16(_mm_packs_epi32(_mm_srai_epi32(lo, 17), _mm_srai_epi32(hi, 17)), _mm_set1_epi16(16));
}

// (k1 x + k2 y + k3 z) >> 18 + 128.
inline __m128i EncodeChroma(__m128i x, __m128i y, __m128i z, int16_t k1, int16_t k2, int16_t k3) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i kxy = Constant16(k1, k2), kz = Constant16(k3, 0);
  const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(x, y), kxy), _mm_madd_epi16(_mm_unpacklo_epi16(z, zero), kz));
  const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(x, y), kxy), _mm_madd_epi16(_mm_unpackhi_epi16(z, zero), kz));
  return _mm_add_epi16(_mm_packs_epi32(_mm_srai_epi32(lo, 18), _mm_srai_epi32(hi, 18)), _mm_set1_epi16(128));
}

// Eight table entries at once; the lookups stay scalar.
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

template <bool kIdentity>
inline __m128i Curve(const int16_t* compact, __m128i index) {
  if (kIdentity)  // entry i is i: the lookup is the clamp to 0..1020
    return _mm_min_epi16(_mm_max_epi16(index, _mm_setzero_si128()), _mm_set1_epi16(kChannelMax));
  const __m128i clamped = _mm_min_epi16(_mm_max_epi16(index, _mm_set1_epi16(-1)), _mm_set1_epi16(kChannelMax));
  return Lookup8(compact, _mm_add_epi16(clamped, _mm_set1_epi16(1)));
}

// Looks up, encodes and stores eight macropixels from their luma terms.
template <bool kYuy2, bool kFull, bool kIdentity>
inline void EncodeBlock(const int16_t* compact, __m128i luma0, __m128i luma1, __m128i u, __m128i v, uint8_t* out) {
  const __m128i du = _mm_sub_epi16(u, _mm_set1_epi16(128));
  const __m128i dv = _mm_sub_epi16(v, _mm_set1_epi16(128));
  __m128i red, green, blue;
  if (kFull) {
    red = MulShift13(dv, _mm_set1_epi16(5), 4981);    // 45941 = 5 * 8192 + 4981
    blue = MulShift13(du, _mm_set1_epi16(7), 721);    // 58065 = 7 * 8192 + 721
    green = MaddShift(du, dv, -11277, -23401, 13);
  } else {
    red = MulShift13(dv, _mm_set1_epi16(6), 3147);    // 52299 = 6 * 8192 + 3147
    blue = MulShift13(du, _mm_set1_epi16(8), 565);    // 66101 = 8 * 8192 + 565
    green = MaddShift(du, dv, -12837, -26639, 13);
  }
  const __m128i r0 = Curve<kIdentity>(compact, _mm_add_epi16(luma0, red));
  const __m128i g0 = Curve<kIdentity>(compact, _mm_add_epi16(luma0, green));
  const __m128i b0 = Curve<kIdentity>(compact, _mm_add_epi16(luma0, blue));
  const __m128i r1 = Curve<kIdentity>(compact, _mm_add_epi16(luma1, red));
  const __m128i g1 = Curve<kIdentity>(compact, _mm_add_epi16(luma1, green));
  const __m128i b1 = Curve<kIdentity>(compact, _mm_add_epi16(luma1, blue));
  const __m128i y0 = EncodeY(r0, g0, b0), y1 = EncodeY(r1, g1, b1);
  const __m128i rs = _mm_add_epi16(r0, r1), gs = _mm_add_epi16(g0, g1), bs = _mm_add_epi16(b0, b1);
  const __m128i uo = EncodeChroma(bs, gs, rs, 14392, -9535, -4857);
  const __m128i vo = EncodeChroma(rs, gs, bs, 14392, -12052, -2341);
  // Bytes in the format's order (every value is within 15..240).
  __m128i first, second;
  if (kYuy2) {
    first = _mm_or_si128(y0, _mm_slli_epi16(uo, 8));
    second = _mm_or_si128(y1, _mm_slli_epi16(vo, 8));
  } else {
    first = _mm_or_si128(uo, _mm_slli_epi16(y0, 8));
    second = _mm_or_si128(vo, _mm_slli_epi16(y1, 8));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(first, second));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(first, second));
}

template <bool kYuy2, bool kFull, bool kIdentity>
void LevelsRows(const LevelsTable& t, const VideoPicture& s, const VideoPicture& d) {
  const MacropixelOrder o = kYuy2 ? bt601::kOrderYUY2 : bt601::kOrderUYVY;
  const int32_t macropixels = s.Width / 2;
  for (int32_t row = 0; row < s.Height; ++row) {
    const uint8_t* in = s.Plane[0] + ptrdiff_t(row) * s.Stride[0];
    uint8_t* out = d.Plane[0] + ptrdiff_t(row) * d.Stride[0];
    int32_t m = 0;
    for (; m + 8 <= macropixels; m += 8) {
      const Block x = LoadBlock<kYuy2>(in + 4 * m);
      EncodeBlock<kYuy2, kFull, kIdentity>(t.Compact, LumaTerm<kFull>(x.Y0), LumaTerm<kFull>(x.Y1), x.U, x.V,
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
  const __m128i strength = _mm_set1_epi16(int16_t(sharpness));
  for (int32_t row = 0; row < p.Height; ++row) {
    uint8_t* out = d.Plane[0] + ptrdiff_t(row) * d.Stride[0];
    if (row == 0 || row + 1 == p.Height || macropixels < 3) {
      SharpenSpan(t, o, kFull, sharpness, p, row, 0, macropixels, out);
      continue;
    }
    const uint8_t* in = p.Source + ptrdiff_t(row) * p.SourceStride;
    SharpenSpan(t, o, kFull, sharpness, p, row, 0, 1, out);
    int32_t m = 1;
    for (; m + 8 < macropixels; m += 8) {
      const uint8_t* at = in + 4 * m;
      const Block x = LoadBlock<kYuy2>(at);
      __m128i prev0, prev1, next0, next1, up0, up1, down0, down1;
      LoadLumas<kYuy2>(at - 4, &prev0, &prev1);  // prev1: the previous macropixel's Y1
      LoadLumas<kYuy2>(at + 4, &next0, &next1);  // next0: the next macropixel's Y0
      LoadLumas<kYuy2>(at - p.SourceStride, &up0, &up1);
      LoadLumas<kYuy2>(at + p.SourceStride, &down0, &down1);
      const __m128i sum0 = _mm_add_epi16(_mm_add_epi16(prev1, x.Y1), _mm_add_epi16(up0, down0));
      const __m128i sum1 = _mm_add_epi16(_mm_add_epi16(x.Y0, next0), _mm_add_epi16(up1, down1));
      EncodeBlock<kYuy2, kFull, kIdentity>(t.Compact, SharpenedTerm<kFull>(Sharpen(x.Y0, sum0, strength)),
                                           SharpenedTerm<kFull>(Sharpen(x.Y1, sum1, strength)), x.U, x.V,
                                           out + 4 * m);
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
