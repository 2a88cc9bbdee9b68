// The largest picture the filter takes: the output format check refuses a format past these
// limits where the format is accepted, and the picture module refuses to describe or allocate one.
#pragma once

#include <cstdint>

namespace tw {

inline constexpr int32_t kMaxImageSide = 16384;                  // pixels, each side
inline constexpr uint64_t kMaxImageBytes = uint64_t(256) << 20;  // bytes of one plane

}  // namespace tw
