// The multi-view format block of outside stereo filters: any bytes, any size, read only within the block;
// the text is built from whatever the fields hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "portable/stereo_video_format.h"

namespace {

void ReadAndDescribe(const std::vector<uint8_t>& block) {
  auto format = twgraphs::ReadStereoVideoFormat(block.data(), block.size());
  if (block.size() < twgraphs::kStereoVideoFormatMinSize) {
    if (format) __builtin_trap();
    return;
  }
  if (!format) __builtin_trap();
  volatile size_t n = twgraphs::StereoVideoFormatText(*format).size();
  (void)n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The block as given, in an allocation of its exact size...
  ReadAndDescribe(std::vector<uint8_t>(data, data + size));
  // ...and the bytes repeated into a block of the full layout, so that short inputs reach every field.
  if (size == 0) return 0;
  std::vector<uint8_t> full(twgraphs::kStereoVideoFormatMinSize + data[0] % 8);
  for (size_t i = 0; i < full.size(); ++i) full[i] = data[i % size];
  ReadAndDescribe(full);
  return 0;
}
