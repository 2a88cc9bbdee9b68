// The row kernels of one instruction set behind ApplyLevels and
// SharpenAndApplyLevels (levels_fast.cpp chooses among them).
#pragma once

#include <cstdint>

#include "picture/levels.h"
#include "picture/levels_table.h"
#include "picture/video_picture.h"

namespace tw::detail {

struct LevelsRowKernels {
  // Rows [first, last) of matching pictures; `sharpness` already held.
  void (*Levels)(const LevelsTable& table, const LevelsOptions& options, const VideoPicture& source,
                 const VideoPicture& destination, int32_t first, int32_t last);
  void (*Sharpen)(const LevelsTable& table, const LevelsOptions& options, int32_t sharpness,
                  const VideoPicture& source, const VideoPicture& destination, int32_t first, int32_t last);
};

const LevelsRowKernels& LevelsKernelsSse2();
const LevelsRowKernels& LevelsKernelsAvx2();

}  // namespace tw::detail
