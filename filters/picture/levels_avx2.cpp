// The levels kernels with 256-bit vectors and gathered curve lookups, sixteen
// macropixels a block; compiled for AVX2 whatever the build's own flags, and
// run only where the processor has it.
#include "picture/levels_kernels.h"

#if defined(__i386__) || defined(__x86_64__)
// Every header with code of its own comes before the region: only what follows
// takes the AVX2 target, and all of it has internal linkage.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "picture/bt601.h"
#include "picture/levels.h"

#include "picture/avx2_target_begin.h"
#include "picture/levels_kernel_table.h"
#include "picture/avx2_target_end.h"

namespace tw::detail {
const LevelsRowKernels& LevelsKernelsAvx2() { return levels_simd::Table<Avx2, Sse2>::kKernels; }
}  // namespace tw::detail

#else
namespace tw::detail {
const LevelsRowKernels& LevelsKernelsAvx2() { return LevelsKernelsSse2(); }
}  // namespace tw::detail
#endif
