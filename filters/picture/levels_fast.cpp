// ApplyLevels and SharpenAndApplyLevels: the row kernels of the processor's
// instruction set (kernel_level.h), over the rows of a slicer when one is
// given; the bytes are those of the reference kernels. The SSE2 kernels live
// here, the AVX2 ones in levels_avx2.cpp.
#include <cstddef>
#include <cstdint>

#include "picture/bt601.h"
#include "picture/kernel_level.h"
#include "picture/levels.h"
#include "picture/levels_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "picture/simd_sse2.h"
#include "picture/levels_kernel_table.h"
#endif

namespace tw {
namespace detail {

#if defined(__SSE2__)
// The baseline has no wider vectors, so the same operations fill both the wide and the narrow
// role.
const LevelsRowKernels& LevelsKernelsSse2() { return levels_simd::Table<Sse2, Sse2>::kKernels; }

namespace {

// Relies on ActiveKernelLevel naming a level this machine can run; SSE2 is the fallthrough, so the
// function returns a table for any value.
const LevelsRowKernels& ActiveKernels() {
  switch (ActiveKernelLevel()) {
    case KernelLevel::AVX2: return LevelsKernelsAvx2();
    case KernelLevel::SSE2: break;
  }
  return LevelsKernelsSse2();
}

// Packed 4:2:2 takes four bytes for two pixels, so a row of 720 pixels has 1440 bytes. This is the
// picture content, without stride padding.
size_t RowBytes(const VideoPicture& p) { return size_t(p.Width) * 2; }

}  // namespace
#endif
}  // namespace detail

#if defined(__SSE2__)

bool ApplyLevels(const LevelsTable& table, const LevelsOptions& options, const VideoPicture& source,
                 const VideoPicture& destination, RowSlicer* slicer) {
  if (!detail::LevelsPicturesMatch(source, destination)) return false;
  // The table is fetched once, before the rows are divided, so all slices of a picture run the
  // same kernels even if the active level changes meanwhile.
  const detail::LevelsRowKernels& k = detail::ActiveKernels();
  // The lambda refers to locals of this call, so every slice must be finished by the time
  // ForRowSlices returns.
  ForRowSlices(slicer, source.Height, detail::RowBytes(source),
               [&](int32_t first, int32_t last) { k.Levels(table, options, source, destination, first, last); });
  return true;
}

bool SharpenAndApplyLevels(const LevelsTable& table, const LevelsOptions& options, const VideoPicture& source,
                           const VideoPicture& destination, RowSlicer* slicer) {
  if (!detail::LevelsPicturesMatch(source, destination)) return false;
  const detail::LevelsRowKernels& k = detail::ActiveKernels();
  // Held to its range once here and passed separately; the kernels expect this value and not the
  // raw `options.Sharpness`.
  const int32_t sharpness = detail::ClampSharpness(options.Sharpness);
  ForRowSlices(slicer, source.Height, detail::RowBytes(source), [&](int32_t first, int32_t last) {
    k.Sharpen(table, options, sharpness, source, destination, first, last);
  });
  return true;
}

#else

// Without SSE2 the slicer is ignored and the reference handles all rows on the calling thread.
bool ApplyLevels(const LevelsTable& table, const LevelsOptions& options, const VideoPicture& source,
                 const VideoPicture& destination, RowSlicer*) {
  return reference::ApplyLevels(table, options, source, destination);
}

bool SharpenAndApplyLevels(const LevelsTable& table, const LevelsOptions& options, const VideoPicture& source,
                           const VideoPicture& destination, RowSlicer*) {
  return reference::SharpenAndApplyLevels(table, options, source, destination);
}

#endif  // __SSE2__

}  // namespace tw
