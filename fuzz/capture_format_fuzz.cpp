// The capture format choice over any offered types: each block is read only inside its own size,
// and the frame time is written only into a block that was chosen whole.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/capture_format_choice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  tw::EyeFormat eye;
  eye.Width = int32_t(data[0]) * 8 - 8;
  eye.Height = int32_t(int8_t(data[1])) * 8;
  eye.Colorspace = int(data[2] % 7) - 1;
  eye.BitsPerPixel = TWBitsPerPixel(eye.Colorspace);
  // The rest: offered types, each a head byte (kind, video, format kind, subtype, length) and its block.
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<tw::OfferedFormat> offered;
  std::vector<tw::FormatKind> kinds;
  size_t at = 3;
  while (at + 2 <= size && offered.size() < 16) {
    const uint8_t head = data[at], length = data[at + 1];
    at += 2;
    const size_t n = std::min<size_t>(length, size - at);
    blocks.emplace_back(data + at, data + at + n);
    at += n;
    const tw::FormatKind kind = (head & 1) ? tw::FormatKind::VideoInfo2 : tw::FormatKind::VideoInfo;
    kinds.push_back(kind);
    offered.push_back(tw::ReadOfferedFormat(head & 2, head & 4, kind, blocks.back().data(), blocks.back().size(),
                                            int((head >> 3) % 7) - 1));
  }
  const int chosen = tw::ChooseCaptureFormat(offered.data(), offered.size(), eye);
  if (chosen < -1 || chosen >= int(offered.size())) __builtin_trap();
  if (chosen >= 0) {
    const tw::OfferedFormat& o = offered[size_t(chosen)];
    if (!o.Readable || o.Format.Bitmap.Width != eye.Width || o.Format.Bitmap.Height != eye.Height) __builtin_trap();
    std::vector<uint8_t>& block = blocks[size_t(chosen)];
    if (!tw::WriteAvgTimePerFrame(kinds[size_t(chosen)], block.data(), block.size(), 333667)) __builtin_trap();
  }
  return 0;
}
