// Builds a LevelsRowKernels table from the kernel templates of levels_simd.h
// for one pair of wide and narrow operations. Included by the kernel files
// after levels_simd.h, inside their instruction set's region.
#pragma once

#include "picture/levels_kernels.h"
#include "picture/levels_simd.h"

namespace tw {
namespace {
namespace levels_simd {

// Turns three run-time choices (byte order, input range, identity curve) into template arguments,
// so each combination gets its own row loop and the tests are made once per row range instead of
// per macropixel. The enclosing unnamed namespace gives each including file its own copy, which
// keeps code built for a wider instruction set from being merged with the baseline's.
template <class W, class N>
struct Table {
  // The options parameter is unnamed because Key has already turned what matters here into the
  // template flags; the sharpening variant gets its strength as a separate argument.
  template <bool kYuy2, bool kFull, bool kIdentity>
  static void Levels(const LevelsTable& t, const LevelsOptions&, const VideoPicture& s, const VideoPicture& d,
                     int32_t first, int32_t last) {
    LevelsRows<W, N, kYuy2, kFull, kIdentity>(t, s, d, first, last);
  }
  template <bool kYuy2, bool kFull, bool kIdentity>
  static void Sharpen(const LevelsTable& t, const LevelsOptions&, int32_t sharpness, const VideoPicture& s,
                      const VideoPicture& d, int32_t first, int32_t last) {
    SharpenRows<W, N, kYuy2, kFull, kIdentity>(t, sharpness, s, d, first, last);
  }

  static void AnyLevels(const LevelsTable& t, const LevelsOptions& o, const VideoPicture& s, const VideoPicture& d,
                        int32_t first, int32_t last) {
    // The cases spell out Key's bits in the order YUY2, full range, identity. A change to the bit
    // values in Key has to be matched in both switches, or the wrong loop would run without any
    // error.
    switch (Key(t, o)) {
      case 0: return Levels<false, false, false>(t, o, s, d, first, last);
      case 1: return Levels<false, false, true>(t, o, s, d, first, last);
      case 2: return Levels<false, true, false>(t, o, s, d, first, last);
      case 3: return Levels<false, true, true>(t, o, s, d, first, last);
      case 4: return Levels<true, false, false>(t, o, s, d, first, last);
      case 5: return Levels<true, false, true>(t, o, s, d, first, last);
      case 6: return Levels<true, true, false>(t, o, s, d, first, last);
      // Stands for key 7, the only value left; as `default` it also gives every path a return.
      default: return Levels<true, true, true>(t, o, s, d, first, last);
    }
  }
  static void AnySharpen(const LevelsTable& t, const LevelsOptions& o, int32_t k, const VideoPicture& s,
                         const VideoPicture& d, int32_t first, int32_t last) {
    switch (Key(t, o)) {
      case 0: return Sharpen<false, false, false>(t, o, k, s, d, first, last);
      case 1: return Sharpen<false, false, true>(t, o, k, s, d, first, last);
      case 2: return Sharpen<false, true, false>(t, o, k, s, d, first, last);
      case 3: return Sharpen<false, true, true>(t, o, k, s, d, first, last);
      case 4: return Sharpen<true, false, false>(t, o, k, s, d, first, last);
      case 5: return Sharpen<true, false, true>(t, o, k, s, d, first, last);
      case 6: return Sharpen<true, true, false>(t, o, k, s, d, first, last);
      default: return Sharpen<true, true, true>(t, o, k, s, d, first, last);
    }
  }
  // Packs the choices into 0..7. YUY2 with studio-range input and an identity curve gives 4 | 0 |
  // 1 = 5, which selects <true, false, true>.
  static int Key(const LevelsTable& t, const LevelsOptions& o) {
    return (o.Order == PixelOrder::YUY2 ? 4 : 0) | (o.FullRangeInput ? 2 : 0) | (t.Identity ? 1 : 0);
  }
  // A compile-time constant, so the table is ready before any code runs and can be handed out by
  // reference. The initialisers follow the member order of LevelsRowKernels: Levels, then Sharpen.
  static constexpr detail::LevelsRowKernels kKernels{&AnyLevels, &AnySharpen};
};

}  // namespace levels_simd
}  // namespace
}  // namespace tw
