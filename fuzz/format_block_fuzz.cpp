// The format-block checks of the capture filter's pins at any bytes: the block is read only inside
// its size, and the checks, image sizes and aspect ratio never overflow.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/aspect_ratio.h"
#include "formats/format_rules.h"
#include "formats/video_format_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The head is as long as the describe target's, so that the driver's format blocks line up.
  if (size < 5) return 0;
  const tw::FormatKind kind = (data[0] & 1) ? tw::FormatKind::VideoInfo2 : tw::FormatKind::VideoInfo;
  const int subtype = int(data[1] % 7) - 1;  // kNoColorspace and the five colour spaces, and one past
  const int layout = int(data[2] % 7) - 1;
  const bool deinterlace = data[3] & 1;
  std::vector<uint8_t> block(data + 5, data + size);  // an allocation of the block's exact size
  tw::VideoFormatFields f;
  if (!tw::ReadVideoFormat(kind, block.data(), block.size(), &f)) return 0;

  const tw::EyeFormat eye{f.Bitmap.Width, f.Bitmap.Height, subtype, f.Bitmap.BitCount};
  if (!tw::InputFormatAccepted(f.Bitmap, subtype, eye) && subtype != tw::kNoColorspace) __builtin_trap();
  const int64_t height = f.Bitmap.Height < 0 ? -int64_t{f.Bitmap.Height} : f.Bitmap.Height;
  if (height <= INT32_MAX) {
    const bool accepted = tw::OutputFormatAccepted(f.Bitmap, subtype, subtype, f.Bitmap.BitCount, int(height));
    if (accepted &&
        uint64_t(tw::DibImageBytes(f.Bitmap.Width, f.Bitmap.Height, f.Bitmap.BitCount)) > tw::kMaxImageBytes)
      __builtin_trap();
  }
  volatile uint64_t sink = uint64_t(tw::ImageBytes(f.Bitmap));
  if (tw::OutputFormatFits(f.Bitmap.Width, f.Bitmap.Height, subtype, f.Bitmap.BitCount, layout)) sink = sink + 1;

  const tw::AspectRatio shape = tw::AspectOfFormat(f);
  const tw::AspectRatio r = tw::OutputAspectRatio(shape, layout, deinterlace);
  // From a format block both numbers are magnitudes; reducing never makes them larger.
  const int64_t x = shape.X * (deinterlace ? 2 : 1) * tw::LayoutWidthFactor(layout);
  const int64_t y = shape.Y * tw::LayoutHeightFactor(layout);
  if (r.X < 0 || r.Y < 0 || r.X > x || r.Y > y) __builtin_trap();
  if (r.X != 0 && r.Y != 0 && (x % r.X != 0 || y % r.Y != 0 || x / r.X != y / r.Y)) __builtin_trap();
  sink = sink + uint64_t(r.X) + uint64_t(r.Y);
  uint8_t copy[tw::kVideoInfoHeader2Size] = {};
  std::memcpy(copy, block.data(), std::min(block.size(), sizeof copy));
  tw::WriteVideoInfo2Flags(copy, std::min(block.size(), sizeof copy), {uint32_t(r.X), uint32_t(r.Y), 0, 0});
  return 0;
}
