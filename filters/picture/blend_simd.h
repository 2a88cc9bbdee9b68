// The RGB32 and packed 4:2:2 blend kernels over a vector width (simd_sse2.h,
// simd_avx2.h), and the row kernel tables built from them. A kernel file
// includes this after its other headers, inside the region of its instruction
// set; all of it has internal linkage.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "picture/blend_kernels.h"
#include "picture/bt601.h"
#include "picture/video_picture.h"

namespace tw {
namespace {
namespace blend_simd {

inline uint8_t SaturateByte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

// One pair of source pixels over one macropixel, scalar.
inline void BlendPair(const uint8_t* p0, const uint8_t* p1, uint8_t* out, const bt601::MacropixelOrder& o) {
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

template <class O>
struct Kernels {
  using V = typename O::V;
  static constexpr int kPixels = O::kBytes / 2;  // source pixels a 4:2:2 block (two vectors)

  static V Pair16(V low, V high) { return O::Pair16(low, high); }
  static V Constant16(int16_t low, int16_t high) {
    return O::Set32(int32_t(uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16));
  }
  static V Byte(V m, int index) { return O::Byte(m, index); }

  // Blends one vector of macropixels: `even` and `odd` hold the source pixels over Y0 and Y1.
  template <bool kYuy2>
  static V BlendBlock(V dest, V even, V odd) {
    const V y0 = kYuy2 ? Byte(dest, 0) : Byte(dest, 1);
    const V y1 = kYuy2 ? Byte(dest, 2) : O::Srli32(dest, 24);
    const V du = O::Sub32(kYuy2 ? Byte(dest, 1) : Byte(dest, 0), O::Set32(128));
    const V dv = O::Sub32(kYuy2 ? O::Srli32(dest, 24) : Byte(dest, 2), O::Set32(128));
    const V redTerm = O::Madd16(Pair16(dv, dv), Constant16(26150, 26149));
    const V greenTerm = O::Madd16(Pair16(du, dv), Constant16(-12837, -26639));
    const V blueTerm = O::Madd16(Pair16(O::Add32(du, du), du), Constant16(32767, 567));
    const V lumaK = Constant16(19078, 19077);
    V r[2], g[2], b[2];
    const V ys[2] = {y0, y1};
    const V px[2] = {even, odd};
    for (int k = 0; k < 2; ++k) {
      const V d16 = O::Sub32(ys[k], O::Set32(16));
      const V luma = O::Madd16(Pair16(d16, d16), lumaK);
      const V a = O::Srli32(px[k], 24);
      // (c (256 - a) + s (4 a + 1)) >> 8 as one multiply-add of 16-bit pairs.
      const V weights = Pair16(O::Sub32(O::Set32(256), a), O::Add32(O::Slli32(a, 2), O::Set32(1)));
      auto mix = [&](V term, int channel) {
        const V c = O::Srai32(O::Add32(luma, term), 13);
        return O::Srai32(O::Madd16(O::PairWithByte(c, px[k], channel), weights), 8);
      };
      r[k] = mix(redTerm, 2);
      g[k] = mix(greenTerm, 1);
      b[k] = mix(blueTerm, 0);
    }
    auto encodeY = [&](int k) {
      return O::Add32(O::Srai32(O::Add32(O::Madd16(Pair16(r[k], g[k]), Constant16(8414, 16519)),
                                         O::Madd16(b[k], Constant16(3208, 0))),
                                17),
                      O::Set32(16));
    };
    const V outY0 = encodeY(0), outY1 = encodeY(1);
    const V rs = O::Add32(r[0], r[1]), gs = O::Add32(g[0], g[1]), bs = O::Add32(b[0], b[1]);
    const V outU = O::Add32(O::Srai32(O::Add32(O::Madd16(Pair16(bs, gs), Constant16(14392, -9535)),
                                               O::Madd16(Pair16(rs, O::Zero()), Constant16(-4857, 0))),
                                      18),
                            O::Set32(128));
    const V outV = O::Add32(O::Srai32(O::Add32(O::Madd16(Pair16(rs, gs), Constant16(14392, -12052)),
                                               O::Madd16(Pair16(bs, O::Zero()), Constant16(-2341, 0))),
                                      18),
                            O::Set32(128));
    // Saturate to bytes and interleave into macropixels.
    const V bytes = kYuy2 ? O::PackUS16(O::PackS32(outY0, outY1), O::PackS32(outU, outV))
                          : O::PackUS16(O::PackS32(outU, outV), O::PackS32(outY0, outY1));
    const V pairs = O::UnpackLo8(bytes, O::HighBytesDown(bytes));
    const V blended = O::UnpackLo16(pairs, O::HighBytesDown(pairs));
    // Pairs whose two alphas are 0 keep their bytes.
    const V alphaMask = O::Set32(int32_t(0xFF000000u));
    const V clear = O::CmpEq32(O::And(O::Or(even, odd), alphaMask), O::Zero());
    return O::Or(O::And(clear, dest), O::AndNot(clear, blended));
  }

  // Macropixel pairs from k on of one row, a block at a time; returns where it stopped.
  template <bool kYuy2>
  static int32_t Packed422Blocks(const uint8_t* in, uint8_t* out, int32_t k, int32_t pairs) {
    const V alphaMask = O::Set32(int32_t(0xFF000000u));
    constexpr int32_t kPairs = kPixels / 2;
    for (; k + kPairs <= pairs; k += kPairs) {
      V lo = O::Load(in + 8 * k), hi = O::Load(in + 8 * k + O::kBytes);
      if (O::AllEqual(O::And(O::Or(lo, hi), alphaMask), O::Zero()))
        continue;  // only transparent pixels: the destination is not touched
      O::PixelsOverMacropixels(&lo, &hi);
      const V a = O::EvenOddDwords(lo), b = O::EvenOddDwords(hi);
      const V even = O::UnpackLo64(a, b), odd = O::UnpackHi64(a, b);
      uint8_t* at = out + 4 * k;
      O::Store(at, BlendBlock<kYuy2>(O::Load(at), even, odd));
    }
    return k;
  }

  // RGB32 pixels from c on of one row; returns where it stopped.
  static int32_t Rgb32Blocks(const uint8_t* in, uint8_t* out, int32_t c, int32_t width) {
    const V zero = O::Zero();
    const V keep = O::Set32(int32_t(0xFF000000u));
    const V full = O::Set16(256);
    constexpr int32_t kStep = O::kBytes / 4;
    for (; c + kStep <= width; c += kStep) {
      const V src = O::Load(in + 4 * c);
      const V dst = O::Load(out + 4 * c);
      auto half = [&](V s16, V d16) {
        const V a = O::BroadcastWord3(s16);
        return O::Srli16(O::Add16(O::Mullo16(s16, a), O::Mullo16(d16, O::Sub16(full, a))), 8);
      };
      const V lo = half(O::UnpackLo8(src, zero), O::UnpackLo8(dst, zero));
      const V hi = half(O::UnpackHi8(src, zero), O::UnpackHi8(dst, zero));
      const V mixed = O::PackUS16(lo, hi);
      O::Store(out + 4 * c, O::Or(O::AndNot(keep, mixed), O::And(keep, dst)));
    }
    return c;
  }
};

// Rows [first, last) of the clipped source at (x, y): wide blocks, narrow blocks, then single pairs.
template <class W, class N, bool kYuy2>
void Packed422Rows(const VideoPicture& s, const VideoPicture& d, int32_t x, int32_t y, int32_t first, int32_t last) {
  const bt601::MacropixelOrder o = kYuy2 ? bt601::kOrderYUY2 : bt601::kOrderUYVY;
  const int32_t pairs = s.Width / 2;
  for (int32_t r = first; r < last; ++r) {
    const uint8_t* in = s.Plane[0] + ptrdiff_t(r) * s.Stride[0];
    uint8_t* out = d.Plane[0] + ptrdiff_t(y + r) * d.Stride[0] + ptrdiff_t(x) * 2;
    int32_t k = Kernels<W>::template Packed422Blocks<kYuy2>(in, out, 0, pairs);
    k = Kernels<N>::template Packed422Blocks<kYuy2>(in, out, k, pairs);
    for (; k < pairs; ++k) BlendPair(in + 8 * k, in + 8 * k + 4, out + 4 * k, o);
  }
}

template <class W, class N>
void Rgb32Rows(const VideoPicture& s, const VideoPicture& d, int32_t x, int32_t y, int32_t first, int32_t last) {
  for (int32_t r = first; r < last; ++r) {
    const uint8_t* in = s.Plane[0] + ptrdiff_t(r) * s.Stride[0];
    uint8_t* out = d.Plane[0] + ptrdiff_t(y + r) * d.Stride[0] + ptrdiff_t(x) * 4;
    int32_t c = Kernels<W>::Rgb32Blocks(in, out, 0, s.Width);
    c = Kernels<N>::Rgb32Blocks(in, out, c, s.Width);
    for (; c < s.Width; ++c) {
      const uint8_t* p = in + 4 * c;
      uint8_t* q = out + 4 * c;
      const int32_t a = p[3];
      for (int i = 0; i < 3; ++i) q[i] = uint8_t((p[i] * a + q[i] * (256 - a)) >> 8);
    }
  }
}

template <class W, class N>
struct Table {
  static constexpr detail::BlendRowKernels kKernels{&Rgb32Rows<W, N>, &Packed422Rows<W, N, true>,
                                                    &Packed422Rows<W, N, false>};
};

}  // namespace blend_simd
}  // namespace
}  // namespace tw
