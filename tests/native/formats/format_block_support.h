// Raw format blocks as a media type carries them, for the format tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/video_format_block.h"

namespace tw::test {

// Defaults describe a 640x480 UYVY picture at 16 bits. Tests initialise it by position as well, so
// the order of the members matters.
struct BlockSpec {
  FormatKind kind = FormatKind::VideoInfo2;
  int32_t width = 640, height = 480;
  uint16_t bitCount = 16;
  uint32_t compression = 0x59565955;  // UYVY
  uint32_t sizeImage = 0;
  int64_t frameTime = 400000;
  uint32_t aspectX = 0, aspectY = 0, copyProtect = 0, interlace = 0;
};

inline std::vector<uint8_t> MakeBlock(const BlockSpec& s) {
  std::vector<uint8_t> block(VideoFormatBlockSize(s.kind), 0);
  const size_t bmi = s.kind == FormatKind::VideoInfo2 ? kVideoInfo2BitmapOffset : kVideoInfoBitmapOffset;
  // Copies as many bytes as the value's type has, which is why the literals below carry explicit
  // widths.
  auto put = [&](size_t at, const auto& value) { std::memcpy(&block[at], &value, sizeof value); };
  put(kAvgTimePerFrameOffset, s.frameTime);
  // VideoInfo has its bitmap header where these fields begin, so writing them there would overlap
  // it.
  if (s.kind == FormatKind::VideoInfo2) {
    put(kInterlaceFlagsOffset, s.interlace);
    put(kCopyProtectFlagsOffset, s.copyProtect);
    put(kAspectRatioXOffset, s.aspectX);
    put(kAspectRatioYOffset, s.aspectY);
  }
  // BITMAPINFOHEADER fields at their own offsets; 40 is the header's size and the 1 below is its
  // plane count.
  put(bmi, uint32_t{40});
  put(bmi + 4, s.width);
  put(bmi + 8, s.height);
  put(bmi + 12, uint16_t{1});
  put(bmi + 14, s.bitCount);
  put(bmi + 16, s.compression);
  put(bmi + 20, s.sizeImage);
  return block;
}

// Returns what the reader sees, not what the spec says: an aspect ratio set on a VideoInfo spec
// comes back as 0.
inline VideoFormatFields Fields(const BlockSpec& s) {
  const std::vector<uint8_t> block = MakeBlock(s);
  VideoFormatFields f;
  ReadVideoFormat(s.kind, block.data(), block.size(), &f);
  return f;
}

}  // namespace tw::test
