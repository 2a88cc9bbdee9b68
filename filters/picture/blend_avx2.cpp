// The blend kernels with 256-bit vectors; compiled for AVX2 whatever the
// build's own flags, and run only where the processor has it.
#include "picture/blend_kernels.h"

#if defined(__i386__) || defined(__x86_64__)
// Every header with code of its own comes before the region: only what follows
// takes the AVX2 target, and all of it has internal linkage.
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "picture/bt601.h"
#include "picture/levels_table.h"
#include "picture/video_picture.h"

#include "picture/avx2_target_begin.h"
#include "picture/blend_simd.h"
#include "picture/avx2_target_end.h"

namespace tw::detail {
const BlendRowKernels& BlendKernelsAvx2() { return blend_simd::Table<Avx2, Sse2>::kKernels; }
}  // namespace tw::detail

#else
namespace tw::detail {
const BlendRowKernels& BlendKernelsAvx2() { return BlendKernelsSse2(); }
}  // namespace tw::detail
#endif
