// BT.601 fixed-point conversions between 8-bit YUV and RGB at four times the
// 8-bit scale. ">>" on signed values is an arithmetic shift.
#pragma once

#include <cstdint>

namespace tw::bt601 {

struct ChromaTerms {
  int32_t Red;
  int32_t Green;
  int32_t Blue;
};

// Luma term of an 8-bit luma sample.
inline int32_t LumaTerm(int32_t y, bool fullRange) {
  return fullRange ? 4 * y : ((y - 16) * 38155) >> 13;
}

// Luma term of a sharpened luma already at the 4x scale.
inline int32_t SharpenedLumaTerm(int32_t luma4, bool fullRange) {
  return fullRange ? luma4 : ((luma4 - 64) * 38155) >> 15;
}

inline ChromaTerms Chroma(int32_t u, int32_t v, bool fullRange) {
  const int32_t du = u - 128;
  const int32_t dv = v - 128;
  if (fullRange) return {(dv * 45941) >> 13, (-du * 11277 - dv * 23401) >> 13, (du * 58065) >> 13};
  return {(dv * 52299) >> 13, (-du * 12837 - dv * 26639) >> 13, (du * 66101) >> 13};
}

// Studio-range encoding; channels within 0..1020 give results within 16..240.
inline int32_t EncodeY(int32_t r, int32_t g, int32_t b) { return ((8414 * r + 16519 * g + 3208 * b) >> 17) + 16; }

// U and V from channel sums over the pixels that share them; shift 18 for two
// pixels, 19 for four.
inline int32_t EncodeU(int32_t rSum, int32_t gSum, int32_t bSum, int shift) {
  return ((14392 * bSum - 9535 * gSum - 4857 * rSum) >> shift) + 128;
}
inline int32_t EncodeV(int32_t rSum, int32_t gSum, int32_t bSum, int shift) {
  return ((14392 * rSum - 12052 * gSum - 2341 * bSum) >> shift) + 128;
}

// Byte positions of the samples of one 4:2:2 macropixel.
struct MacropixelOrder {
  int Y0;
  int U;
  int Y1;
  int V;
};
constexpr MacropixelOrder kOrderYUY2{0, 1, 2, 3};
constexpr MacropixelOrder kOrderUYVY{1, 0, 3, 2};

}  // namespace tw::bt601
