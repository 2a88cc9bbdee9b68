/*
 * Reads and patches video format blocks as raw bytes at fixed offsets. Readers and writers first
 * go through BitmapHeaderOffset, whose length check covers the offsets used afterwards. The bytes
 * are copied in the machine's own order.
 */
#include "formats/video_format_block.h"

#include <cstring>

namespace tw {
namespace {

// Copying instead of casting the pointer avoids any demand on the block's alignment.
template <typename T>
T Read(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

template <typename T>
void Write(uint8_t* p, T value) {
  std::memcpy(p, &value, sizeof value);
}

}  // namespace

bool BitmapHeaderOffset(FormatKind kind, const uint8_t* block, size_t blockSize, size_t* offset) {
  // A whole block ends with its 40-byte bitmap header: 48 + 40 = 88 and 72 + 40 = 112.
  if (!block || blockSize < VideoFormatBlockSize(kind)) return false;
  *offset = kind == FormatKind::VideoInfo2 ? kVideoInfo2BitmapOffset : kVideoInfoBitmapOffset;
  return true;
}

bool ReadVideoFormat(FormatKind kind, const uint8_t* block, size_t blockSize, VideoFormatFields* fields) {
  size_t bitmap = 0;
  if (!fields || !BitmapHeaderOffset(kind, block, blockSize, &bitmap)) return false;
  VideoFormatFields f;
  f.Kind = kind;
  f.SourceRight = Read<int32_t>(block + 8);
  f.AvgTimePerFrame = Read<int64_t>(block + kAvgTimePerFrameOffset);
  // In a VideoInfo block the bitmap header already starts at 48, so these offsets would pick up
  // its fields instead.
  if (kind == FormatKind::VideoInfo2) {
    f.InterlaceFlags = Read<uint32_t>(block + kInterlaceFlagsOffset);
    f.CopyProtectFlags = Read<uint32_t>(block + kCopyProtectFlagsOffset);
    f.AspectRatioX = Read<uint32_t>(block + kAspectRatioXOffset);
    f.AspectRatioY = Read<uint32_t>(block + kAspectRatioYOffset);
  }
  // Offsets from here on count from the bitmap header, whose first four bytes hold its own size
  // and are not read.
  const uint8_t* b = block + bitmap;
  f.Bitmap.Width = Read<int32_t>(b + 4);
  f.Bitmap.Height = Read<int32_t>(b + 8);
  f.Bitmap.Planes = Read<uint16_t>(b + 12);
  f.Bitmap.BitCount = Read<uint16_t>(b + 14);
  f.Bitmap.Compression = Read<uint32_t>(b + 16);
  f.Bitmap.SizeImage = Read<uint32_t>(b + 20);
  *fields = f;
  return true;
}

bool WriteAvgTimePerFrame(FormatKind kind, uint8_t* block, size_t blockSize, int64_t frameTime) {
  size_t bitmap = 0;
  // The offset itself goes unused; the call is made for its length check.
  if (!BitmapHeaderOffset(kind, block, blockSize, &bitmap)) return false;
  Write(block + kAvgTimePerFrameOffset, frameTime);
  return true;
}

bool WriteVideoInfo2Flags(uint8_t* block, size_t blockSize, const VideoInfo2Flags& flags) {
  size_t bitmap = 0;
  // The kind is assumed, not detected, so the caller must know that this is a VideoInfo2 block.
  if (!BitmapHeaderOffset(FormatKind::VideoInfo2, block, blockSize, &bitmap)) return false;
  Write(block + kInterlaceFlagsOffset, flags.InterlaceFlags);
  Write(block + kCopyProtectFlagsOffset, flags.CopyProtectFlags);
  Write(block + kAspectRatioXOffset, flags.AspectRatioX);
  Write(block + kAspectRatioYOffset, flags.AspectRatioY);
  return true;
}

}  // namespace tw
