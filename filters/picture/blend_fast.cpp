// Blending with SSE2 for RGB32 and packed 4:2:2 destinations; the bytes are
// those of the reference. Other destinations use the reference directly.
#include <algorithm>
#include <cstddef>

#include "picture/blend.h"
#include "picture/bt601.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tw {
namespace {

#if defined(__SSE2__)

inline uint8_t SaturateByte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

// One pair of source pixels over one macropixel, scalar.
void BlendPair(const uint8_t* p0, const uint8_t* p1, uint8_t* out, const bt601::MacropixelOrder& o) {
  if (p0[3] == 0 && p1[3] == 0) return;
  const int32_t du = out[o.U] - 128, dv = out[o.V] - 128;
  int32_t rs = 0, gs = 0, bs = 0;
  const uint8_t* src[2] = {p0, p1};
  const int ys[2] = {o.Y0, o.Y1};
  for (int k = 0; k < 2; ++k) {
    const int32_t luma = (out[ys[k]] - 16) * 38155;
    const int32_t a = src[k][3];
    auto mix = [a](int32_t c, int32_t s) { return (c * (256 - a) + s * (4 * a + 1)) >> 8; };
    const int32_t r = mix((luma + dv * 52299) >> 13, src[k][2]);
    const int32_t g = mix((luma - du * 12837 - dv * 26639) >> 13, src[k][1]);
    const int32_t b = mix((luma + du * 66101) >> 13, src[k][0]);
    out[ys[k]] = SaturateByte(bt601::EncodeY(r, g, b));
    rs += r, gs += g, bs += b;
  }
  out[o.U] = SaturateByte(bt601::EncodeU(rs, gs, bs, 18));
  out[o.V] = SaturateByte(bt601::EncodeV(rs, gs, bs, 18));
}

inline __m128i Pair16(__m128i low, __m128i high) {
  return _mm_or_si128(_mm_and_si128(low, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(high, 16));
}
inline __m128i Constant16(int16_t low, int16_t high) {
  return _mm_set1_epi32(int32_t(uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16));
}
inline __m128i Byte(__m128i m, int index) { return _mm_and_si128(_mm_srli_epi32(m, 8 * index), _mm_set1_epi32(0xFF)); }

// Blends four macropixels: `even` and `odd` hold the source pixels over Y0 and Y1.
template <bool kYuy2>
inline __m128i BlendBlock(__m128i dest, __m128i even, __m128i odd) {
  const __m128i y0 = kYuy2 ? Byte(dest, 0) : Byte(dest, 1);
  const __m128i y1 = kYuy2 ? Byte(dest, 2) : _mm_srli_epi32(dest, 24);
  const __m128i du = _mm_sub_epi32(kYuy2 ? Byte(dest, 1) : Byte(dest, 0), _mm_set1_epi32(128));
  const __m128i dv = _mm_sub_epi32(kYuy2 ? _mm_srli_epi32(dest, 24) : Byte(dest, 2), _mm_set1_epi32(128));
  const __m128i redTerm = _mm_madd_epi16(Pair16(dv, dv), Constant16(26150, 26149));
  const __m128i greenTerm = _mm_madd_epi16(Pair16(du, dv), Constant16(-12837, -26639));
  const __m128i blueTerm = _mm_madd_epi16(Pair16(_mm_add_epi32(du, du), du), Constant16(32767, 567));
  const __m128i lumaK = Constant16(19078, 19077);
  __m128i r[2], g[2], b[2];
  const __m128i ys[2] = {y0, y1};
  const __m128i px[2] = {even, odd};
  for (int k = 0; k < 2; ++k) {
    const __m128i d16 = _mm_sub_epi32(ys[k], _mm_set1_epi32(16));
    const __m128i luma = _mm_madd_epi16(Pair16(d16, d16), lumaK);
    const __m128i a = _mm_srli_epi32(px[k], 24);
    // (c (256 - a) + s (4 a + 1)) >> 8 as one multiply-add of 16-bit pairs.
    const __m128i weights = Pair16(_mm_sub_epi32(_mm_set1_epi32(256), a),
                                   _mm_add_epi32(_mm_slli_epi32(a, 2), _mm_set1_epi32(1)));
    auto mix = [&](__m128i term, int channel) {
      const __m128i c = _mm_srai_epi32(_mm_add_epi32(luma, term), 13);
      return _mm_srai_epi32(_mm_madd_epi16(Pair16(c, Byte(px[k], channel)), weights), 8);
    };
    r[k] = mix(redTerm, 2);
    g[k] = mix(greenTerm, 1);
    b[k] = mix(blueTerm, 0);
  }
  auto encodeY = [&](int k) {
    return _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(Pair16(r[k], g[k]), Constant16(8414, 16519)),
                                                      _mm_madd_epi16(b[k], Constant16(3208, 0))), 17),
                         _mm_set1_epi32(16));
  };
  const __m128i outY0 = encodeY(0), outY1 = encodeY(1);
  const __m128i rs = _mm_add_epi32(r[0], r[1]), gs = _mm_add_epi32(g[0], g[1]), bs = _mm_add_epi32(b[0], b[1]);
  const __m128i outU = _mm_add_epi32(
      _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(Pair16(bs, gs), Constant16(14392, -9535)),
                                   _mm_madd_epi16(Pair16(rs, _mm_setzero_si128()), Constant16(-4857, 0))), 18),
      _mm_set1_epi32(128));
  const __m128i outV = _mm_add_epi32(
      _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(Pair16(rs, gs), Constant16(14392, -12052)),
                                   _mm_madd_epi16(Pair16(bs, _mm_setzero_si128()), Constant16(-2341, 0))), 18),
      _mm_set1_epi32(128));
  // Saturate to bytes and interleave into macropixels.
  const __m128i bytes = kYuy2 ? _mm_packus_epi16(_mm_packs_epi32(outY0, outY1), _mm_packs_epi32(outU, outV))
                              : _mm_packus_epi16(_mm_packs_epi32(outU, outV), _mm_packs_epi32(outY0, outY1));
  const __m128i pairs = _mm_unpacklo_epi8(bytes, _mm_srli_si128(bytes, 8));
  const __m128i blended = _mm_unpacklo_epi16(pairs, _mm_srli_si128(pairs, 8));
  // Pairs whose two alphas are 0 keep their bytes.
  const __m128i alphaMask = _mm_set1_epi32(int32_t(0xFF000000u));
  const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(even, odd), alphaMask), _mm_setzero_si128());
  return _mm_or_si128(_mm_and_si128(clear, dest), _mm_andnot_si128(clear, blended));
}

template <bool kYuy2>
void BlendPacked422(const VideoPicture& s, const VideoPicture& d, int32_t x, int32_t y) {
  const bt601::MacropixelOrder o = kYuy2 ? bt601::kOrderYUY2 : bt601::kOrderUYVY;
  const int32_t pairs = s.Width / 2;
  const __m128i alphaMask = _mm_set1_epi32(int32_t(0xFF000000u));
  for (int32_t r = 0; r < s.Height; ++r) {
    const uint8_t* in = s.Plane[0] + ptrdiff_t(r) * s.Stride[0];
    uint8_t* out = d.Plane[0] + ptrdiff_t(y + r) * d.Stride[0] + ptrdiff_t(x) * 2;
    int32_t k = 0;
    for (; k + 4 <= pairs; k += 4) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * k));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * k + 16));
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(lo, hi), alphaMask), _mm_setzero_si128())) ==
          0xFFFF)
        continue;  // eight transparent pixels: the destination is not touched
      const __m128i a = _mm_shuffle_epi32(lo, _MM_SHUFFLE(3, 1, 2, 0));
      const __m128i b = _mm_shuffle_epi32(hi, _MM_SHUFFLE(3, 1, 2, 0));
      const __m128i even = _mm_unpacklo_epi64(a, b), odd = _mm_unpackhi_epi64(a, b);
      uint8_t* at = out + 4 * k;
      const __m128i dest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), BlendBlock<kYuy2>(dest, even, odd));
    }
    for (; k < pairs; ++k) BlendPair(in + 8 * k, in + 8 * k + 4, out + 4 * k, o);
  }
}

void BlendRgb32(const VideoPicture& s, const VideoPicture& d, int32_t x, int32_t y) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i keep = _mm_set1_epi32(int32_t(0xFF000000u));
  const __m128i full = _mm_set1_epi16(256);
  for (int32_t r = 0; r < s.Height; ++r) {
    const uint8_t* in = s.Plane[0] + ptrdiff_t(r) * s.Stride[0];
    uint8_t* out = d.Plane[0] + ptrdiff_t(y + r) * d.Stride[0] + ptrdiff_t(x) * 4;
    int32_t c = 0;
    for (; c + 4 <= s.Width; c += 4) {
      const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * c));
      const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + 4 * c));
      auto half = [&](__m128i s16, __m128i d16) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, _mm_sub_epi16(full, a))), 8);
      };
      const __m128i lo = half(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
      const __m128i hi = half(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
      const __m128i mixed = _mm_packus_epi16(lo, hi);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * c),
                       _mm_or_si128(_mm_andnot_si128(keep, mixed), _mm_and_si128(keep, dst)));
    }
    for (; c < s.Width; ++c) {
      const uint8_t* p = in + 4 * c;
      uint8_t* q = out + 4 * c;
      const int32_t a = p[3];
      for (int k = 0; k < 3; ++k) q[k] = uint8_t((p[k] * a + q[k] * (256 - a)) >> 8);
    }
  }
}

#endif  // __SSE2__

}  // namespace

bool BlendPicture(VideoPicture source, const VideoPicture& destination, int32_t x, int32_t y) {
#if defined(__SSE2__)
  const uint32_t f = destination.FourCC;
  const bool rgb32 = f == fourcc::RGB && destination.BitCount == 32;
  if (rgb32 || IsPacked422(f)) {
    detail::BlendArea area;
    switch (detail::ClipBlend(source, destination, x, y, &area)) {
      case detail::BlendCheck::Refused: return false;
      case detail::BlendCheck::Nothing: return true;
      case detail::BlendCheck::Draw: break;
    }
    if (rgb32) BlendRgb32(area.Source, destination, area.X, area.Y);
    else if (f == fourcc::YUY2) BlendPacked422<true>(area.Source, destination, area.X, area.Y);
    else BlendPacked422<false>(area.Source, destination, area.X, area.Y);
    return true;
  }
#endif
  return reference::BlendPicture(source, destination, x, y);
}

}  // namespace tw
