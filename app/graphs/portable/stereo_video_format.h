// The multi-view format block of other stereo filters (FORMAT_StereoVideo), read from raw bytes: it
// comes from filters outside this system, so every read is bounded by the block's size.
//
// Layout: a VIDEOINFOHEADER2 (112 bytes), a 32-bit view count, a 32-bit plane count, then the
// BITMAPINFOHEADER of one view (40 bytes): 160 bytes at least.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace twgraphs {

struct StereoVideoFormat {
  int32_t aspectX = 0;  // dwPictAspectRatioX, dwPictAspectRatioY of the leading header
  int32_t aspectY = 0;
  uint32_t viewCount = 0;
  uint32_t planeCount = 0;
  int32_t width = 0;  // of the view header after the counts
  int32_t height = 0;
  uint16_t bitCount = 0;
  uint32_t fourCC = 0;
};

inline constexpr size_t kStereoVideoFormatMinSize = 160;

// Nothing when the block is missing or shorter than the layout.
std::optional<StereoVideoFormat> ReadStereoVideoFormat(const uint8_t* block, size_t size);

// "RGB" for 0, else the four bytes, lowest first, each as the character of that code.
std::wstring FourCCText(uint32_t fourCC);

// Reduces a picture aspect ratio when both parts are above 0: each divisor from 2 is divided out as
// often as it goes into both; the search ends when the divisor reaches either part, and after 101.
void ReduceAspectRatio(int32_t* x, int32_t* y);

// "YUY2, 16 bpp, 2 x 1920 x 1080, 16:9".
std::wstring StereoVideoFormatText(const StereoVideoFormat& format);

}  // namespace twgraphs
