// Opens a region compiled for AVX2 whatever the build's own flags, with the
// 128- and 256-bit vector types; avx2_target_end.h closes it. Only headers
// whose code all has internal linkage belong inside: everything else comes
// before the region, so that no inline function of another unit is built for
// AVX2 here. Included once per region, so no include guard.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "picture/simd_sse2.h"
#include "picture/simd_avx2.h"
