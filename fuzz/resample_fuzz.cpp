// Resampling at any sizes: every read stays inside the source and every write
// inside the destination, each in an allocation of its exact size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/resample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  const int32_t sw = 1 + data[0] % 80, sh = 1 + data[1] % 80;
  const int32_t dw = 1 + data[2] % 80, dh = 1 + data[3] % 80;
  const int32_t sourceStep = 1 + data[4] % 4, destinationStep = 1 + data[5] % 4;
  const bool inPlace = data[6] & 1;
  const bool bottomUp = data[6] & 2;
  const int32_t sourceStride = sw * sourceStep, destinationStride = dw * destinationStep;
  std::vector<uint8_t> source(size_t(sourceStride) * sh);
  const size_t rest = size - 7;
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t((rest ? data[7 + i % rest] : 0) ^ i);
  const uint8_t* from = bottomUp ? source.data() + size_t(sourceStride) * (sh - 1) : source.data();
  const int32_t fromStride = bottomUp ? -sourceStride : sourceStride;
  if (inPlace && dw <= sw && dh <= sh && destinationStep == sourceStep && !bottomUp) {
    tw::ResamplePlane(source.data(), destinationStep, sourceStride, dw, dh, source.data(), sourceStep, sourceStride, sw,
                      sh);
    return 0;
  }
  std::vector<uint8_t> destination(size_t(destinationStride) * dh);
  tw::ResamplePlane(destination.data(), destinationStep, destinationStride, dw, dh, from, sourceStep, fromStride, sw,
                    sh);
  return 0;
}
