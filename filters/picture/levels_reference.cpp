/*
 * Applies a levels curve to packed 4:2:2 pictures in plain scalar code, one macropixel at a time,
 * with or without sharpening the luma first. Both entry points check the picture pair, turn four
 * bytes into luma and chroma terms, and hand these to the shared encoder, which writes the
 * macropixel. The sharpening path reads neighbours from the source while it writes, so its
 * destination must be a separate buffer.
 */
#include <algorithm>
#include <cstddef>

#include "picture/bt601.h"
#include "picture/levels.h"

namespace tw {
namespace detail {

bool LevelsPicturesMatch(const VideoPicture& s, const VideoPicture& d) {
  // Zero sizes pass: the row loops then do nothing and the entry points still report success.
  return s.Plane[0] && d.Plane[0] && s.Width == d.Width && s.Height == d.Height && s.Width >= 0 &&
         s.Height >= 0 && s.Width <= kMaxPictureSide && s.Height <= kMaxPictureSide;
}

int32_t ClampSharpness(int32_t sharpness) { return std::clamp(sharpness, -kMaxSharpness, kMaxSharpness); }

}  // namespace detail

namespace reference {
namespace {

using bt601::MacropixelOrder;

MacropixelOrder OrderOf(PixelOrder order) {
  return order == PixelOrder::YUY2 ? bt601::kOrderYUY2 : bt601::kOrderUYVY;
}

}  // namespace

bool ApplyLevels(const LevelsTable& table, const LevelsOptions& options, const VideoPicture& source,
                 const VideoPicture& destination) {
  if (!detail::LevelsPicturesMatch(source, destination)) return false;
  const MacropixelOrder o = OrderOf(options.Order);
  const bool full = options.FullRangeInput;
  const int macropixels = source.Width / 2;
  for (int32_t row = 0; row < source.Height; ++row) {
    const uint8_t* s = source.Plane[0] + ptrdiff_t(row) * source.Stride[0];
    uint8_t* d = destination.Plane[0] + ptrdiff_t(row) * destination.Stride[0];
    for (int m = 0; m < macropixels; ++m, s += 4, d += 4) {
      // All four bytes are copied before the encoder writes, so source and destination may be the
      // same picture.
      const uint8_t in[4] = {s[0], s[1], s[2], s[3]};
      const bt601::ChromaTerms c = bt601::Chroma(in[o.U], in[o.V], full);
      detail::EncodeMacropixel(table, bt601::LumaTerm(in[o.Y0], full), bt601::LumaTerm(in[o.Y1], full), c, o, d);
    }
  }
  return true;
}

bool SharpenAndApplyLevels(const LevelsTable& table, const LevelsOptions& options,
                           const VideoPicture& source, const VideoPicture& destination) {
  if (!detail::LevelsPicturesMatch(source, destination)) return false;
  const MacropixelOrder o = OrderOf(options.Order);
  const bool full = options.FullRangeInput;
  const int32_t sharpness = detail::ClampSharpness(options.Sharpness);
  // An odd last column is neither written nor used as a neighbour, as it has no complete
  // macropixel.
  const int32_t width = source.Width & ~1;
  const int32_t height = source.Height;
  auto lumaAt = [&](int32_t x, int32_t y) -> int32_t {
    return source.Plane[0][ptrdiff_t(y) * source.Stride[0] + (x / 2) * 4 + ((x & 1) ? o.Y1 : o.Y0)];
  };
  auto sharpenedTerm = [&](int32_t x, int32_t y) {
    const int32_t value = lumaAt(x, y);
    int32_t sum = 0, count = 0;
    if (x > 0) sum += lumaAt(x - 1, y), ++count;
    if (x + 1 < width) sum += lumaAt(x + 1, y), ++count;
    if (y > 0) sum += lumaAt(x, y - 1), ++count;
    if (y + 1 < height) sum += lumaAt(x, y + 1), ++count;
    // Scaling by count keeps flat areas unchanged at the borders too, where fewer neighbours are
    // summed. With value 100, four neighbours of 90 and sharpness 16, (400 - 360) * 16 >> 6 is 10,
    // so luma4 is 410 instead of 400.
    const int32_t luma4 = 4 * value + (((count * value - sum) * sharpness) >> 6);
    return bt601::SharpenedLumaTerm(luma4, full);
  };
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* s = source.Plane[0] + ptrdiff_t(row) * source.Stride[0];
    uint8_t* d = destination.Plane[0] + ptrdiff_t(row) * destination.Stride[0];
    for (int32_t x = 0; x < width; x += 2, s += 4, d += 4) {
      const bt601::ChromaTerms c = bt601::Chroma(s[o.U], s[o.V], full);
      detail::EncodeMacropixel(table, sharpenedTerm(x, row), sharpenedTerm(x + 1, row), c, o, d);
    }
  }
  return true;
}

}  // namespace reference
}  // namespace tw
