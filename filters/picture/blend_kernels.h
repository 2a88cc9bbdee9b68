// The row kernels of one instruction set behind BlendPicture (blend_fast.cpp
// chooses among them).
#pragma once

#include <cstdint>

#include "picture/video_picture.h"

namespace tw::detail {

struct BlendRowKernels {
  // Rows [first, last) of the clipped source, drawn at (x, y) of the destination.
  using Rows = void (*)(const VideoPicture& source, const VideoPicture& destination, int32_t x, int32_t y,
                        int32_t first, int32_t last);
  Rows Rgb32;
  Rows Yuy2;
  Rows Uyvy;  // and HDYC
};

const BlendRowKernels& BlendKernelsSse2();
const BlendRowKernels& BlendKernelsAvx2();

}  // namespace tw::detail
