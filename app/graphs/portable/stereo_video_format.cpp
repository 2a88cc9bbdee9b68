/*
 * Decodes a raw multi-view format block into plain fields and words them as one line of text.
 * ReadStereoVideoFormat checks the size once, and the fixed offsets it then reads all lie within
 * that minimum. The text function builds on the FourCC and aspect ratio helpers.
 */
#include "stereo_video_format.h"

#include <cstring>

namespace twgraphs {
namespace {

// Offsets inside the block.
constexpr size_t kAspectX = 56;
constexpr size_t kAspectY = 60;
constexpr size_t kViewCount = 112;
constexpr size_t kPlaneCount = 116;
constexpr size_t kViewHeader = 120;  // BITMAPINFOHEADER: biSize, biWidth, biHeight, biPlanes, biBitCount, ...

template <class T>
T ReadAt(const uint8_t* block, size_t offset) {
  T value;
  // Copying the bytes avoids a misaligned read, as the block may start at any address.
  std::memcpy(&value, block + offset, sizeof(T));
  return value;
}

}  // namespace

std::optional<StereoVideoFormat> ReadStereoVideoFormat(const uint8_t* block, size_t size) {
  if (!block || size < kStereoVideoFormatMinSize) return std::nullopt;
  StereoVideoFormat f;
  f.aspectX = ReadAt<int32_t>(block, kAspectX);
  f.aspectY = ReadAt<int32_t>(block, kAspectY);
  f.viewCount = ReadAt<uint32_t>(block, kViewCount);
  f.planeCount = ReadAt<uint32_t>(block, kPlaneCount);
  f.width = ReadAt<int32_t>(block, kViewHeader + 4);
  f.height = ReadAt<int32_t>(block, kViewHeader + 8);
  f.bitCount = ReadAt<uint16_t>(block, kViewHeader + 14);
  f.fourCC = ReadAt<uint32_t>(block, kViewHeader + 16);
  return f;
}

std::wstring FourCCText(uint32_t fourCC) {
  if (fourCC == 0) return L"RGB";
  std::wstring text;
  for (int i = 0; i < 4; ++i) text.push_back(static_cast<wchar_t>((fourCC >> (8 * i)) & 0xFF));
  return text;
}

void ReduceAspectRatio(int32_t* x, int32_t* y) {
  if (*x <= 0 || *y <= 0) return;
  for (int32_t i = 2; i <= 101;) {
    if (*x % i == 0 && *y % i == 0) {
      *x /= i;
      *y /= i;
      // The same divisor is tried again: 1920:1080 goes through 960:540 and 480:270 to 240:135 by
      // 2, to 80:45 by 3 and to 16:9 by 5.
      continue;
    }
    if (i >= *x || i >= *y) return;
    ++i;
  }
}

std::wstring StereoVideoFormatText(const StereoVideoFormat& f) {
  // Copies are reduced, so the caller's format keeps its original ratio.
  int32_t x = f.aspectX, y = f.aspectY;
  ReduceAspectRatio(&x, &y);
  return FourCCText(f.fourCC) + L", " + std::to_wstring(f.bitCount) + L" bpp, " + std::to_wstring(f.viewCount) +
         L" x " + std::to_wstring(f.width) + L" x " + std::to_wstring(f.height) + L", " + std::to_wstring(x) + L":" +
         std::to_wstring(y);
}

}  // namespace twgraphs
