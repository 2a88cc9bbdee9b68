// The levels and sharpening kernels over a vector width (simd_sse2.h,
// simd_avx2.h): every sample in a 16-bit lane, two vectors of input a block.
// A kernel file includes this after its other headers, inside the region of its
// instruction set; all of it has internal linkage.
//
// Products that need more than 16 bits are split exactly:
// (x * (8192 k + c)) >> 13 is k x + ((8 x * c) >> 16), the high half of a
// 16-bit multiply.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/bt601.h"
#include "picture/levels.h"
#include "picture/video_picture.h"

namespace tw {
namespace {
namespace levels_simd {

using bt601::MacropixelOrder;

struct Rows {
  const uint8_t* Source;
  ptrdiff_t SourceStride;
  int32_t Width;  // even
  int32_t Height;
};

// Sharpened macropixels [begin, end) of one row, scalar, with the picture's borders.
inline void SharpenSpan(const LevelsTable& t, const MacropixelOrder& o, bool full, int32_t sharpness, const Rows& p,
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
    detail::EncodeMacropixel(t, term(2 * m), term(2 * m + 1), bt601::Chroma(s[4 * m + o.U], s[4 * m + o.V], full), o,
                             dstRow + 4 * m);
}

template <class O>
struct Kernels {
  using V = typename O::V;
  static constexpr int kBlock = O::kBytes / 2;  // macropixels a block

  // Low and high 16-bit halves of the 32-bit lanes of two vectors.
  static V LowHalves(V a, V b) {
    const V mask = O::Set32(0xFFFF);
    return O::PackS32(O::And(a, mask), O::And(b, mask));
  }
  static V HighHalves(V a, V b) { return O::PackS32(O::Srli32(a, 16), O::Srli32(b, 16)); }

  template <bool kYuy2>
  static V LumaWords(V m) {
    return kYuy2 ? O::And(m, O::Set16(0xFF)) : O::Srli16(m, 8);
  }
  template <bool kYuy2>
  static V ChromaWords(V m) {
    return kYuy2 ? O::Srli16(m, 8) : O::And(m, O::Set16(0xFF));
  }

  struct Block {
    V Y0, Y1, Cb, Cr;
  };

  template <bool kYuy2>
  static Block LoadBlock(const uint8_t* p) {
    const V a = O::Load(p), b = O::Load(p + O::kBytes);
    const V la = LumaWords<kYuy2>(a), lb = LumaWords<kYuy2>(b);
    const V ca = ChromaWords<kYuy2>(a), cb = ChromaWords<kYuy2>(b);
    return {LowHalves(la, lb), HighHalves(la, lb), LowHalves(ca, cb), HighHalves(ca, cb)};
  }

  template <bool kYuy2>
  static void LoadLumas(const uint8_t* p, V* y0, V* y1) {
    const V la = LumaWords<kYuy2>(O::Load(p)), lb = LumaWords<kYuy2>(O::Load(p + O::kBytes));
    *y0 = LowHalves(la, lb);
    *y1 = HighHalves(la, lb);
  }

  // (x * (8192 k + c)) >> 13 for |8 x| below 32768.
  static V MulShift13(V x, int16_t k, int16_t c) {
    return O::Add16(O::Mullo16(x, O::Set16(k)), O::Mulhi16(O::Slli16(x, 3), O::Set16(c)));
  }

  template <bool kFull>
  static V LumaTerm(V y) {
    if (kFull) return O::Slli16(y, 2);
    return MulShift13(O::Sub16(y, O::Set16(16)), 4, 5387);  // 38155 = 4 * 8192 + 5387
  }

  // The sharpened luma (4x scale, |d| below 16384 once Sharpness is held) to its term.
  template <bool kFull>
  static V SharpenedTerm(V luma4) {
    if (kFull) return luma4;
    const V d = O::Sub16(luma4, O::Set16(64));
    // (d * 38155) >> 15 = d + ((2 d * 5387) >> 16)
    return O::Add16(d, O::Mulhi16(O::Slli16(d, 1), O::Set16(5387)));
  }

  // 4 Y + (((4 Y - sum) * S) >> 6), the product taken in full 32 bits.
  static V Sharpen(V y, V sum, V strength) {
    const V four = O::Slli16(y, 2);
    const V diff = O::Sub16(four, sum);
    const V lo = O::Mullo16(diff, strength), hi = O::Mulhi16(diff, strength);
    return O::Add16(four, O::Or(O::Slli16(hi, 10), O::Srli16(lo, 6)));
  }

  static V Constant16(int16_t low, int16_t high) {
    return O::Set32(int32_t(uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16));
  }

  // (a * ka + b * kb) >> shift, the sums in 32 bits.
  static V MaddShift(V a, V b, int16_t ka, int16_t kb, int shift) {
    const V k = Constant16(ka, kb);
    const V lo = O::Madd16(O::UnpackLo16(a, b), k), hi = O::Madd16(O::UnpackHi16(a, b), k);
    return O::PackS32(O::Srai32(lo, shift), O::Srai32(hi, shift));
  }

  // (k1 x + k2 y + k3 z) >> shift + offset.
  static V Encode(V x, V y, V z, int16_t k1, int16_t k2, int16_t k3, int shift, int16_t offset) {
    const V zero = O::Zero();
    const V kxy = Constant16(k1, k2), kz = Constant16(k3, 0);
    const V lo = O::Add32(O::Madd16(O::UnpackLo16(x, y), kxy), O::Madd16(O::UnpackLo16(z, zero), kz));
    const V hi = O::Add32(O::Madd16(O::UnpackHi16(x, y), kxy), O::Madd16(O::UnpackHi16(z, zero), kz));
    return O::Add16(O::PackS32(O::Srai32(lo, shift), O::Srai32(hi, shift)), O::Set16(offset));
  }

  template <bool kIdentity>
  static V Curve(const LevelsTable& t, V index) {
    if (kIdentity)  // entry i is i: the lookup is the clamp to 0..1020
      return O::Min16(O::Max16(index, O::Zero()), O::Set16(kChannelMax));
    return O::Lookup(t, O::Min16(O::Max16(index, O::Set16(-1)), O::Set16(kChannelMax)));
  }

  // Looks up, encodes and stores one block of macropixels from their luma terms.
  template <bool kYuy2, bool kFull, bool kIdentity>
  static void EncodeBlock(const LevelsTable& t, V luma0, V luma1, V u, V v, uint8_t* out) {
    const V du = O::Sub16(u, O::Set16(128));
    const V dv = O::Sub16(v, O::Set16(128));
    V red, green, blue;
    if (kFull) {
      red = MulShift13(dv, 5, 4981);    // 45941 = 5 * 8192 + 4981
      blue = MulShift13(du, 7, 721);    // 58065 = 7 * 8192 + 721
      green = MaddShift(du, dv, -11277, -23401, 13);
    } else {
      red = MulShift13(dv, 6, 3147);    // 52299 = 6 * 8192 + 3147
      blue = MulShift13(du, 8, 565);    // 66101 = 8 * 8192 + 565
      green = MaddShift(du, dv, -12837, -26639, 13);
    }
    const V r0 = Curve<kIdentity>(t, O::Add16(luma0, red));
    const V g0 = Curve<kIdentity>(t, O::Add16(luma0, green));
    const V b0 = Curve<kIdentity>(t, O::Add16(luma0, blue));
    const V r1 = Curve<kIdentity>(t, O::Add16(luma1, red));
    const V g1 = Curve<kIdentity>(t, O::Add16(luma1, green));
    const V b1 = Curve<kIdentity>(t, O::Add16(luma1, blue));
    const V y0 = Encode(r0, g0, b0, 8414, 16519, 3208, 17, 16), y1 = Encode(r1, g1, b1, 8414, 16519, 3208, 17, 16);
    const V rs = O::Add16(r0, r1), gs = O::Add16(g0, g1), bs = O::Add16(b0, b1);
    const V uo = Encode(bs, gs, rs, 14392, -9535, -4857, 18, 128);
    const V vo = Encode(rs, gs, bs, 14392, -12052, -2341, 18, 128);
    // Bytes in the format's order (every value is within 15..240).
    V first, second;
    if (kYuy2) {
      first = O::Or(y0, O::Slli16(uo, 8));
      second = O::Or(y1, O::Slli16(vo, 8));
    } else {
      first = O::Or(uo, O::Slli16(y0, 8));
      second = O::Or(vo, O::Slli16(y1, 8));
    }
    O::Store(out, O::UnpackLo16(first, second));
    O::Store(out + O::kBytes, O::UnpackHi16(first, second));
  }

  // Levels of macropixels [m, end) of one row, a block at a time; returns where it stopped.
  template <bool kYuy2, bool kFull, bool kIdentity>
  static int32_t LevelsBlocks(const LevelsTable& t, const uint8_t* in, uint8_t* out, int32_t m, int32_t end) {
    for (; m + kBlock <= end; m += kBlock) {
      const Block x = LoadBlock<kYuy2>(in + 4 * m);
      EncodeBlock<kYuy2, kFull, kIdentity>(t, LumaTerm<kFull>(x.Y0), LumaTerm<kFull>(x.Y1), x.Cb, x.Cr, out + 4 * m);
    }
    return m;
  }

  // Sharpened macropixels from m on of an inner row, while a whole block and
  // the macropixel after it lie within the row (m at least 1); returns where it stopped.
  template <bool kYuy2, bool kFull, bool kIdentity>
  static int32_t SharpenBlocks(const LevelsTable& t, V strength, const uint8_t* in, ptrdiff_t stride, uint8_t* out,
                             int32_t m, int32_t macropixels) {
    for (; m + kBlock < macropixels; m += kBlock) {
      const uint8_t* at = in + 4 * m;
      const Block x = LoadBlock<kYuy2>(at);
      V prev0, prev1, next0, next1, up0, up1, down0, down1;
      LoadLumas<kYuy2>(at - 4, &prev0, &prev1);  // prev1: the previous macropixel's Y1
      LoadLumas<kYuy2>(at + 4, &next0, &next1);  // next0: the next macropixel's Y0
      LoadLumas<kYuy2>(at - stride, &up0, &up1);
      LoadLumas<kYuy2>(at + stride, &down0, &down1);
      const V sum0 = O::Add16(O::Add16(prev1, x.Y1), O::Add16(up0, down0));
      const V sum1 = O::Add16(O::Add16(x.Y0, next0), O::Add16(up1, down1));
      EncodeBlock<kYuy2, kFull, kIdentity>(t, SharpenedTerm<kFull>(Sharpen(x.Y0, sum0, strength)),
                                           SharpenedTerm<kFull>(Sharpen(x.Y1, sum1, strength)), x.Cb, x.Cr,
                                           out + 4 * m);
    }
    return m;
  }
};

// Rows [first, last) of a levels picture: blocks of the wide operations W,
// then of the narrow ones N, then single macropixels.
template <class W, class N, bool kYuy2, bool kFull, bool kIdentity>
void LevelsRows(const LevelsTable& t, const VideoPicture& s, const VideoPicture& d, int32_t first, int32_t last) {
  const MacropixelOrder o = kYuy2 ? bt601::kOrderYUY2 : bt601::kOrderUYVY;
  const int32_t macropixels = s.Width / 2;
  for (int32_t row = first; row < last; ++row) {
    const uint8_t* in = s.Plane[0] + ptrdiff_t(row) * s.Stride[0];
    uint8_t* out = d.Plane[0] + ptrdiff_t(row) * d.Stride[0];
    int32_t m = Kernels<W>::template LevelsBlocks<kYuy2, kFull, kIdentity>(t, in, out, 0, macropixels);
    m = Kernels<N>::template LevelsBlocks<kYuy2, kFull, kIdentity>(t, in, out, m, macropixels);
    for (; m < macropixels; ++m) {
      const uint8_t* p = in + 4 * m;
      detail::EncodeMacropixel(t, bt601::LumaTerm(p[o.Y0], kFull), bt601::LumaTerm(p[o.Y1], kFull),
                               bt601::Chroma(p[o.U], p[o.V], kFull), o, out + 4 * m);
    }
  }
}

template <class W, class N, bool kYuy2, bool kFull, bool kIdentity>
void SharpenRows(const LevelsTable& t, int32_t sharpness, const VideoPicture& s, const VideoPicture& d, int32_t first,
                 int32_t last) {
  const MacropixelOrder o = kYuy2 ? bt601::kOrderYUY2 : bt601::kOrderUYVY;
  const Rows p{s.Plane[0], s.Stride[0], s.Width & ~1, s.Height};
  const int32_t macropixels = p.Width / 2;
  const typename W::V wide = W::Set16(int16_t(sharpness));
  const typename N::V narrow = N::Set16(int16_t(sharpness));
  for (int32_t row = first; row < last; ++row) {
    uint8_t* out = d.Plane[0] + ptrdiff_t(row) * d.Stride[0];
    if (row == 0 || row + 1 == p.Height || macropixels < 3) {
      SharpenSpan(t, o, kFull, sharpness, p, row, 0, macropixels, out);
      continue;
    }
    const uint8_t* in = p.Source + ptrdiff_t(row) * p.SourceStride;
    SharpenSpan(t, o, kFull, sharpness, p, row, 0, 1, out);
    int32_t m = Kernels<W>::template SharpenBlocks<kYuy2, kFull, kIdentity>(t, wide, in, p.SourceStride, out, 1,
                                                                          macropixels);
    m = Kernels<N>::template SharpenBlocks<kYuy2, kFull, kIdentity>(t, narrow, in, p.SourceStride, out, m,
                                                                  macropixels);
    SharpenSpan(t, o, kFull, sharpness, p, row, m, macropixels, out);
  }
}

}  // namespace levels_simd
}  // namespace
}  // namespace tw
