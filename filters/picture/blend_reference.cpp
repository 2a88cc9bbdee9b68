/*
 * Blends a 32-bit picture into RGB, packed 4:2:2 and planar YUV destinations in plain integer
 * arithmetic. ClipBlend runs first and cuts the source to what fits, since the loops after it
 * check no destination bounds. The YUV routines decode each destination pixel to RGB at four times
 * the 8-bit scale, mix in the source and encode again, taking chroma from the sum over the pixels
 * that share it. The kernels in blend_simd.h repeat this arithmetic and must give the same bytes,
 * so rounding and weights have to change in both places.
 */
#include <algorithm>
#include <cstddef>

#include "picture/blend.h"
#include "picture/bt601.h"

namespace tw {
namespace detail {

// Uses 64 bits so that extreme positions cannot overflow when negated. The area is filled only for
// Draw; callers turn Refused into false and Nothing into true.
BlendCheck ClipBlend(const VideoPicture& source, const VideoPicture& d, int32_t x, int32_t y, BlendArea* area) {
  const bool sourceArgb = source.BitCount == 32 &&
      (source.FourCC == fourcc::RGB || source.FourCC == fourcc::BitFields || source.FourCC == fourcc::RGBA);
  if (!sourceArgb) return BlendCheck::Refused;
  if (d.FourCC == fourcc::RGB && d.BitCount != 24 && d.BitCount != 32) return BlendCheck::Refused;
  if (!source.Plane[0] || !d.Plane[0] || d.Width <= 0 || d.Height <= 0) return BlendCheck::Nothing;
  VideoPicture s = source;
  int64_t left = x, top = y, width = s.Width, height = s.Height;
  if (width <= 0 || height <= 0) return BlendCheck::Nothing;
  if (left < 0) {
    if (-left >= width) return BlendCheck::Nothing;
    // Hidden columns are skipped at 4 bytes each: x = -3 with a width of 10 moves the start by 12
    // bytes and leaves 7 columns.
    s.Plane[0] += ptrdiff_t(-left) * 4;
    width += left;
    left = 0;
  }
  if (top < 0) {
    if (-top >= height) return BlendCheck::Nothing;
    s.Plane[0] += ptrdiff_t(-top) * s.Stride[0];
    height += top;
    top = 0;
  }
  if (left >= d.Width || top >= d.Height) return BlendCheck::Nothing;
  width = std::min<int64_t>(width, d.Width - left);
  height = std::min<int64_t>(height, d.Height - top);
  // Pixels share chroma in pairs, so width and position round down to even: x = 5 and width 10 in
  // a 12-pixel row clip to 7 columns, then become 6 columns at 4.
  if (d.FourCC != fourcc::RGB) {
    width &= ~int64_t(1);
    left &= ~int64_t(1);
    if (d.BitCount == 12) {
      // Interlaced chroma is shared within a field, which makes the smallest block four rows
      // instead of two. BlendPlanar420 relies on this alignment.
      const int64_t mask = d.InterlacedChroma ? ~int64_t(3) : ~int64_t(1);
      height &= mask;
      top &= mask;
    }
  }
  if (width <= 0 || height <= 0) return BlendCheck::Nothing;
  s.Width = int32_t(width);
  s.Height = int32_t(height);
  *area = {s, int32_t(left), int32_t(top)};
  return BlendCheck::Draw;
}

}  // namespace detail

namespace reference {
namespace {

struct Rgb4 {
  int32_t R, G, B;
};

// Luma 16 gives 0 and 235 gives 1020 at neutral chroma. Nothing is clamped here: luma 0 gives -75,
// and such values go through the mix as they are.
Rgb4 DecodeStudio(int32_t y, int32_t u, int32_t v) {
  const int32_t luma = (y - 16) * 38155;
  const int32_t du = u - 128, dv = v - 128;
  return {(luma + dv * 52299) >> 13, (luma - du * 12837 - dv * 26639) >> 13, (luma + du * 66101) >> 13};
}

// Encoded values outside a byte (from YUV that no RGB colour gives) saturate
// instead of wrapping.
uint8_t Saturate(int32_t value) { return uint8_t(std::clamp(value, 0, 255)); }

// Blends one decoded pixel with a source pixel B, G, R, A.
Rgb4 BlendPixel(Rgb4 c, const uint8_t* s) {
  const int32_t a = s[3];
  // The weight 4a + 1 lifts the source byte to the 4x scale. Alpha 0 returns the channel
  // unchanged, and at alpha 255 a value of 255 over 1020 gives 261375 >> 8 = 1020.
  auto mix = [a](int32_t channel, int32_t value) { return (channel * (256 - a) + value * (4 * a + 1)) >> 8; };
  return {mix(c.R, s[2]), mix(c.G, s[1]), mix(c.B, s[0])};
}

const uint8_t* SourcePixel(const VideoPicture& s, int32_t row, int32_t column) {
  return s.Plane[0] + ptrdiff_t(row) * s.Stride[0] + ptrdiff_t(column) * 4;
}

void BlendRgb(const VideoPicture& s, const VideoPicture& d, int32_t x, int32_t y) {
  const int step = d.BitCount / 8;
  for (int32_t r = 0; r < s.Height; ++r) {
    uint8_t* out = d.Plane[0] + ptrdiff_t(y + r) * d.Stride[0] + ptrdiff_t(x) * step;
    for (int32_t c = 0; c < s.Width; ++c, out += step) {
      const uint8_t* p = SourcePixel(s, r, c);
      const int32_t a = p[3];
      // The fourth byte of a 32-bit destination is left alone. Alpha 0 keeps a byte exactly, while
      // alpha 255 puts 255 over 0 as 65025 >> 8 = 254.
      for (int k = 0; k < 3; ++k) out[k] = uint8_t((p[k] * a + out[k] * (256 - a)) >> 8);
    }
  }
}

void BlendPacked422(const VideoPicture& s, const VideoPicture& d, int32_t x, int32_t y) {
  const bt601::MacropixelOrder o = d.FourCC == fourcc::YUY2 ? bt601::kOrderYUY2 : bt601::kOrderUYVY;
  for (int32_t r = 0; r < s.Height; ++r) {
    uint8_t* out = d.Plane[0] + ptrdiff_t(y + r) * d.Stride[0] + ptrdiff_t(x) * 2;
    for (int32_t c = 0; c + 1 < s.Width; c += 2, out += 4) {
      const uint8_t* p0 = SourcePixel(s, r, c);
      const uint8_t* p1 = p0 + 4;
      // Skipping keeps the bytes exact, which a rounded trip through RGB might not. If one pixel
      // is visible, both are encoded again because they share U and V.
      if (p0[3] == 0 && p1[3] == 0) continue;
      const Rgb4 c0 = BlendPixel(DecodeStudio(out[o.Y0], out[o.U], out[o.V]), p0);
      const Rgb4 c1 = BlendPixel(DecodeStudio(out[o.Y1], out[o.U], out[o.V]), p1);
      out[o.Y0] = Saturate(bt601::EncodeY(c0.R, c0.G, c0.B));
      out[o.Y1] = Saturate(bt601::EncodeY(c1.R, c1.G, c1.B));
      out[o.U] = Saturate(bt601::EncodeU(c0.R + c1.R, c0.G + c1.G, c0.B + c1.B, 18));
      out[o.V] = Saturate(bt601::EncodeV(c0.R + c1.R, c0.G + c1.G, c0.B + c1.B, 18));
    }
  }
}

// One group of lumas sharing one U and one V: source pixels and luma bytes.
struct ChromaGroup {
  // Source[i] lies over Luma[i]; only the first Count entries are set.
  const uint8_t* Source[4];
  uint8_t* Luma[4];
  int Count;
  uint8_t* U;
  uint8_t* V;
};

void BlendGroup(const ChromaGroup& g) {
  bool any = false;
  for (int i = 0; i < g.Count; ++i) any |= g.Source[i][3] != 0;
  if (!any) return;
  Rgb4 sum{0, 0, 0};
  for (int i = 0; i < g.Count; ++i) {
    // Each pixel needs the old U and V, so the new ones are written after the loop.
    const Rgb4 c = BlendPixel(DecodeStudio(*g.Luma[i], *g.U, *g.V), g.Source[i]);
    *g.Luma[i] = Saturate(bt601::EncodeY(c.R, c.G, c.B));
    sum.R += c.R, sum.G += c.G, sum.B += c.B;
  }
  // The shift also does the averaging: four summed pixels need one bit more than two.
  const int shift = g.Count == 4 ? 19 : 18;
  *g.U = Saturate(bt601::EncodeU(sum.R, sum.G, sum.B, shift));
  *g.V = Saturate(bt601::EncodeV(sum.R, sum.G, sum.B, shift));
}

uint8_t* PlaneByte(const VideoPicture& d, int plane, int32_t row, int32_t column) {
  const int32_t step = d.PixelStep[plane] > 0 ? d.PixelStep[plane] : 1;
  return d.Plane[plane] + ptrdiff_t(row) * d.Stride[plane] + ptrdiff_t(column) * step;
}

// Blends source rows r0, r1 into destination rows y0, y1 sharing chroma row cy.
void BlendRowPair420(const VideoPicture& s, const VideoPicture& d, int32_t x, int32_t r0, int32_t r1,
                     int32_t y0, int32_t y1, int32_t cy) {
  for (int32_t k = 0; 2 * k + 1 < s.Width; ++k) {
    ChromaGroup g;
    g.Count = 4;
    g.Source[0] = SourcePixel(s, r0, 2 * k);
    g.Source[1] = SourcePixel(s, r0, 2 * k + 1);
    g.Source[2] = SourcePixel(s, r1, 2 * k);
    g.Source[3] = SourcePixel(s, r1, 2 * k + 1);
    g.Luma[0] = PlaneByte(d, 0, y0, x + 2 * k);
    g.Luma[1] = PlaneByte(d, 0, y0, x + 2 * k + 1);
    g.Luma[2] = PlaneByte(d, 0, y1, x + 2 * k);
    g.Luma[3] = PlaneByte(d, 0, y1, x + 2 * k + 1);
    // ClipBlend made x even, so lumas x + 2k and x + 2k + 1 both belong to chroma column x / 2 +
    // k.
    g.U = PlaneByte(d, 1, cy, x / 2 + k);
    g.V = PlaneByte(d, 2, cy, x / 2 + k);
    BlendGroup(g);
  }
}

void BlendPlanar420(const VideoPicture& s, const VideoPicture& d, int32_t x, int32_t y) {
  if (!d.InterlacedChroma) {
    for (int32_t j = 0; 2 * j + 1 < s.Height; ++j)
      BlendRowPair420(s, d, x, 2 * j, 2 * j + 1, y + 2 * j, y + 2 * j + 1, (y + 2 * j) / 2);
    return;
  }
  // Rows pair up within a field: at y = 8, rows 8 and 10 share chroma row 4, rows 9 and 11 share
  // chroma row 5.
  for (int32_t m = 0; 4 * m + 3 < s.Height; ++m) {
    BlendRowPair420(s, d, x, 4 * m, 4 * m + 2, y + 4 * m, y + 4 * m + 2, (y + 4 * m) / 2);
    BlendRowPair420(s, d, x, 4 * m + 1, 4 * m + 3, y + 4 * m + 1, y + 4 * m + 3, (y + 4 * m + 2) / 2);
  }
}

void BlendPlanar422(const VideoPicture& s, const VideoPicture& d, int32_t x, int32_t y) {
  for (int32_t r = 0; r < s.Height; ++r) {
    for (int32_t k = 0; 2 * k + 1 < s.Width; ++k) {
      ChromaGroup g;
      g.Count = 2;
      g.Source[0] = SourcePixel(s, r, 2 * k);
      g.Source[1] = SourcePixel(s, r, 2 * k + 1);
      g.Luma[0] = PlaneByte(d, 0, y + r, x + 2 * k);
      g.Luma[1] = PlaneByte(d, 0, y + r, x + 2 * k + 1);
      g.U = PlaneByte(d, 1, y + r, x / 2 + k);
      g.V = PlaneByte(d, 2, y + r, x / 2 + k);
      BlendGroup(g);
    }
  }
}

}  // namespace

bool BlendPicture(VideoPicture source, const VideoPicture& destination, int32_t x, int32_t y) {
  detail::BlendArea area;
  switch (detail::ClipBlend(source, destination, x, y, &area)) {
    case detail::BlendCheck::Refused: return false;
    case detail::BlendCheck::Nothing: return true;
    case detail::BlendCheck::Draw: break;
  }
  const VideoPicture& d = destination;
  // A planar destination without both chroma planes is left untouched, and the result is still
  // true.
  const bool planes = d.Plane[1] && d.Plane[2];
  switch (d.FourCC) {
    case fourcc::RGB: BlendRgb(area.Source, d, area.X, area.Y); break;
    case fourcc::YUY2:
    case fourcc::UYVY:
    case fourcc::HDYC: BlendPacked422(area.Source, d, area.X, area.Y); break;
    case fourcc::I420:
    case fourcc::IYUV:
    case fourcc::YV12:
    case fourcc::P420:
      if (planes) BlendPlanar420(area.Source, d, area.X, area.Y);
      break;
    case fourcc::P422:
      if (planes) BlendPlanar422(area.Source, d, area.X, area.Y);
      break;
    default: break;
  }
  return true;
}

}  // namespace reference
}  // namespace tw
