// Picture description from raw format blocks: whatever the fields say, a
// described picture lies inside the sample's buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "picture/picture_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const tw::FormatKind kind = (data[0] & 1) ? tw::FormatKind::VideoInfo2 : tw::FormatKind::VideoInfo;
  uint32_t bufferSize;
  std::memcpy(&bufferSize, data + 1, 4);
  bufferSize = 1 + bufferSize % (1u << 20);
  const uint8_t* block = data + 5;
  const size_t blockSize = size - 5;
  // The block and the buffer each in an allocation of their exact size.
  std::vector<uint8_t> ownBlock(block, block + blockSize);
  std::vector<uint8_t> buffer(bufferSize);
  tw::VideoPicture picture{};
  if (!tw::DescribePictureFromFormat(&picture, kind, ownBlock.data(), ownBlock.size(), buffer.data(), buffer.size()))
    return 0;
  // Touch the first and last byte of every row of plane 0 (and of the chroma
  // planes laid over the buffer): a description outside the buffer is caught.
  volatile uint8_t sink = 0;
  const int planes = picture.Plane[1] ? 3 : 1;
  for (int p = 0; p < planes; ++p) {
    int64_t low = 0;
    uint64_t bytes = 0;
    if (!tw::GetPlaneExtent(picture, p, &low, &bytes)) continue;
    const uint8_t* first = picture.Plane[p] + low;
    if (first < buffer.data() || first + bytes > buffer.data() + buffer.size()) __builtin_trap();
    sink = sink + first[0] + first[bytes - 1];
  }
  const size_t rowBytes = size_t(picture.PixelStep[0]) * size_t(picture.Width);
  for (int32_t r = 0; r < picture.Height; ++r) {
    const uint8_t* row = picture.Plane[0] + ptrdiff_t(r) * picture.Stride[0];
    sink = sink + row[0] + row[rowBytes - 1];
  }
  return 0;
}
