// Descriptor of one video picture in memory and the module's own picture buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/image_limits.h"

namespace tw {

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

namespace fourcc {
constexpr uint32_t RGB = 0;        // uncompressed RGB (BI_RGB)
constexpr uint32_t BitFields = 3;  // RGB with bit fields (BI_BITFIELDS)
constexpr uint32_t RGBA = MakeFourCC('R', 'G', 'B', 'A');  // the module's 32-bit B, G, R, A pictures
constexpr uint32_t YUY2 = MakeFourCC('Y', 'U', 'Y', '2');
constexpr uint32_t UYVY = MakeFourCC('U', 'Y', 'V', 'Y');
constexpr uint32_t HDYC = MakeFourCC('H', 'D', 'Y', 'C');
constexpr uint32_t I420 = MakeFourCC('I', '4', '2', '0');
constexpr uint32_t IYUV = MakeFourCC('I', 'Y', 'U', 'V');
constexpr uint32_t YV12 = MakeFourCC('Y', 'V', '1', '2');
constexpr uint32_t NV12 = MakeFourCC('N', 'V', '1', '2');
constexpr uint32_t P420 = MakeFourCC('P', '4', '2', '0');
constexpr uint32_t P422 = MakeFourCC('P', '4', '2', '2');
constexpr uint32_t P444 = MakeFourCC('P', '4', '4', '4');
}  // namespace fourcc

// One picture, top row first: a picture stored bottom-up has a negative stride.
// A descriptor is a value; it owns Plane[0] only when AllocVideoPicture (or an
// image loader) allocated it.
struct VideoPicture {
  int32_t Width;
  int32_t Height;
  int32_t BitCount;
  int32_t PixelStep[3];
  uint32_t FourCC;
  uint8_t* Plane[3];
  int32_t Stride[3];
  uint8_t InterlacedChroma;
};

// Limits on every picture the module describes, allocates or loads: the filter's image limits, which
// the output format check applies where a format is accepted.
constexpr int32_t kMaxPictureSide = kMaxImageSide;
constexpr uint64_t kMaxPictureBytes = kMaxImageBytes;

// True when the sides are within 1..kMaxPictureSide and the given byte count
// (computed by the caller in 64 bits) is within kMaxPictureBytes.
bool IsPictureSizeAllowed(int64_t width, int64_t height, uint64_t bytes);

// The picture's format is packed 4:2:2 with byte order Y0 U Y1 V or U Y0 V Y1.
bool IsPacked422(uint32_t fourCC);

// Size of a buffer of the module's own for a picture whose Width, Height,
// BitCount and FourCC are set. False for an unknown FourCC or a picture too large.
bool GetVideoPictureBufferSize(const VideoPicture* picture, size_t* size);

// Lays the picture's planes over a buffer of the module's own (16-byte rows).
bool SetVideoPictureBuffer(uint8_t* buffer, VideoPicture* picture);

// Allocates Plane[0] as one 16-byte aligned block of size bytes.
bool AllocVideoPicture(VideoPicture* picture, size_t size);

// Frees Plane[0] when set and clears it.
void FreeVideoPicture(VideoPicture* picture);

// Bytes between the lowest and the highest byte that plane 0's rows touch
// (first row through last, |Stride| apart, each row PixelStep[0] * Width
// bytes), and the offset of the lowest byte from Plane[0] (negative for a
// bottom-up picture). False for a picture that is not described.
bool GetPlaneExtent(const VideoPicture& picture, int plane, int64_t* lowestOffset, uint64_t* bytes);

}  // namespace tw
