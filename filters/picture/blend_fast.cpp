// BlendPicture for RGB32 and packed 4:2:2 destinations: the row kernels of the
// processor's instruction set (kernel_level.h), over the rows of a slicer when
// one is given; the bytes are those of the reference. Other destinations use
// the reference directly. The SSE2 kernels live here, the AVX2 ones in blend_avx2.cpp.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "picture/blend.h"
#include "picture/blend_kernels.h"
#include "picture/bt601.h"
#include "picture/kernel_level.h"
#include "picture/levels_table.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "picture/simd_sse2.h"
#include "picture/blend_simd.h"
#endif

namespace tw {

#if defined(__SSE2__)
namespace detail {
const BlendRowKernels& BlendKernelsSse2() { return blend_simd::Table<Sse2, Sse2>::kKernels; }
}  // namespace detail
#endif

bool BlendPicture(VideoPicture source, const VideoPicture& destination, int32_t x, int32_t y, RowSlicer* slicer) {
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
    const detail::BlendRowKernels& k =
        ActiveKernelLevel() == KernelLevel::AVX2 ? detail::BlendKernelsAvx2() : detail::BlendKernelsSse2();
    const detail::BlendRowKernels::Rows rows = rgb32 ? k.Rgb32 : f == fourcc::YUY2 ? k.Yuy2 : k.Uyvy;
    const size_t rowBytes = size_t(area.Source.Width) * (rgb32 ? 4 : 2);
    ForRowSlices(slicer, area.Source.Height, rowBytes, [&](int32_t first, int32_t last) {
      rows(area.Source, destination, area.X, area.Y, first, last);
    });
    return true;
  }
#endif
  return reference::BlendPicture(source, destination, x, y);
}

}  // namespace tw
