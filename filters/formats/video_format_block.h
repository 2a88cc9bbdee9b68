// Reading a VideoInfo or VideoInfo2 format block from its bytes and size: the one place that
// knows where its fields lie and whether the block is long enough to hold them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tw {

enum class FormatKind { VideoInfo, VideoInfo2 };

// Byte layout of the two video format blocks and of their bitmap header (32-bit and 64-bit alike).
inline constexpr size_t kVideoInfoHeaderSize = 88;
inline constexpr size_t kVideoInfoHeader2Size = 112;
inline constexpr size_t kVideoInfoBitmapOffset = 48;
inline constexpr size_t kVideoInfo2BitmapOffset = 72;
inline constexpr size_t kBitmapInfoHeaderSize = 40;
inline constexpr size_t kAvgTimePerFrameOffset = 40;  // the same in both blocks
inline constexpr size_t kInterlaceFlagsOffset = 48;   // VideoInfo2 only, as the three below
inline constexpr size_t kCopyProtectFlagsOffset = 52;
inline constexpr size_t kAspectRatioXOffset = 56;
inline constexpr size_t kAspectRatioYOffset = 60;

// The fields of the bitmap header.
struct BitmapFields {
  int32_t Width = 0;
  int32_t Height = 0;  // negative: top-down
  uint16_t Planes = 0;
  uint16_t BitCount = 0;
  uint32_t Compression = 0;
  uint32_t SizeImage = 0;
};

// What the filter reads from a video format block.
struct VideoFormatFields {
  FormatKind Kind = FormatKind::VideoInfo;
  int32_t SourceRight = 0;  // rcSource.right
  int64_t AvgTimePerFrame = 0;
  // VideoInfo2 only; 0 in a VideoInfo block.
  uint32_t InterlaceFlags = 0;
  uint32_t CopyProtectFlags = 0;
  uint32_t AspectRatioX = 0;
  uint32_t AspectRatioY = 0;
  BitmapFields Bitmap;
};

// Size of the whole block of the kind, bitmap header included.
constexpr size_t VideoFormatBlockSize(FormatKind kind) {
  return kind == FormatKind::VideoInfo2 ? kVideoInfoHeader2Size : kVideoInfoHeaderSize;
}

// Offset of the bitmap header in a block of the kind and size; false for a missing block or one
// shorter than its whole header.
bool BitmapHeaderOffset(FormatKind kind, const uint8_t* block, size_t blockSize, size_t* offset);

// Reads the fields; false (nothing written) when BitmapHeaderOffset refuses the block.
bool ReadVideoFormat(FormatKind kind, const uint8_t* block, size_t blockSize, VideoFormatFields* fields);

// Writes AvgTimePerFrame into a block that ReadVideoFormat accepts; false otherwise.
bool WriteAvgTimePerFrame(FormatKind kind, uint8_t* block, size_t blockSize, int64_t frameTime);

// Writes the picture aspect ratio and the copy-protection and interlace flags into a VideoInfo2
// block that ReadVideoFormat accepts; false for anything else.
struct VideoInfo2Flags {
  uint32_t AspectRatioX = 0;
  uint32_t AspectRatioY = 0;
  uint32_t CopyProtectFlags = 0;
  uint32_t InterlaceFlags = 0;
};
bool WriteVideoInfo2Flags(uint8_t* block, size_t blockSize, const VideoInfo2Flags& flags);

// Bytes of an image of |width| x |height| (32-bit sides) at the bit count, rows rounded up to 4
// bytes, in 64 bits; INT64_MAX for an image past that.
constexpr int64_t DibImageBytes(int64_t width, int64_t height, int bitCount) {
  const int64_t w = width < 0 ? -width : width;
  const int64_t h = height < 0 ? -height : height;
  const int64_t bits = bitCount < 0 ? -int64_t{bitCount} : bitCount;
  if (w > INT64_MAX / 0x10000 / 0x10000 || bits > 0xFFFF) return INT64_MAX;  // outside 32-bit fields
  const int64_t stride = (w * bits + 31) / 32 * 4;
  if (h != 0 && stride > INT64_MAX / h) return INT64_MAX;
  return stride * h;
}

// SizeImage when given, else the DIB size of the header.
constexpr int64_t ImageBytes(const BitmapFields& bitmap) {
  return bitmap.SizeImage ? int64_t{bitmap.SizeImage} : DibImageBytes(bitmap.Width, bitmap.Height, bitmap.BitCount);
}

}  // namespace tw
