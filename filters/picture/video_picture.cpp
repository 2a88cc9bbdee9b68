/*
 * Works out how a picture's planes lie in one memory block, and allocates, frees and measures such
 * blocks. The size query and the plane setup both go through ComputeOwnLayout, so they agree as
 * long as Width, Height, BitCount and FourCC stay unchanged between them. A new picture is sized,
 * allocated, then laid out: allocation sets only Plane[0], the layout adds strides, pixel steps
 * and chroma planes. GetPlaneExtent reads the strides already in the descriptor instead, so it
 * also serves memory laid out elsewhere.
 */
#include "picture/video_picture.h"

#include <cstdlib>
#include <new>

namespace tw {
namespace {

int64_t RoundUp(int64_t value, int64_t multiple) { return (value + multiple - 1) / multiple * multiple; }

bool IsPlanar420(uint32_t fourCC) {
  return fourCC == fourcc::I420 || fourCC == fourcc::IYUV || fourCC == fourcc::YV12 ||
         fourCC == fourcc::P420 || fourCC == fourcc::NV12;
}

struct OwnLayout {
  int64_t stride0 = 0;
  int64_t chromaStride = 0;
  int64_t plane1Offset = 0;
  int64_t plane2Offset = 0;
  int64_t size = 0;
  bool planar = false;
};

bool ComputeOwnLayout(const VideoPicture& p, OwnLayout* layout) {
  const int64_t width = p.Width;
  const int64_t height = p.Height;
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
  // Luma rows are twice the padded chroma row, which keeps both at multiples of 16: width 33 has
  // 17 chroma samples, so the chroma stride is 32 and the luma stride 64.
  const int64_t chroma = RoundUp((width + 1) / 2, 16);
  OwnLayout l;
  switch (p.FourCC) {
    case fourcc::RGB:
    case fourcc::YUY2:
    case fourcc::UYVY:
    case fourcc::HDYC:
      if (p.BitCount <= 0 || p.BitCount > 64) return false;
      // An odd width is rounded up so that the last 4:2:2 macropixel is whole: 9 pixels at 16 bits
      // count as 10, which is 20 bytes and a stride of 32.
      l.stride0 = RoundUp(RoundUp(width, 2) * p.BitCount / 8, 16);
      l.size = l.stride0 * height;
      break;
    case fourcc::RGBA:
      if (p.BitCount <= 0 || p.BitCount > 64) return false;
      l.stride0 = RoundUp((p.BitCount * width + 7) / 8, 16);
      l.size = l.stride0 * height;
      break;
    case fourcc::I420:
    case fourcc::IYUV:
    case fourcc::YV12:
    case fourcc::P420:
      l.planar = true;
      l.stride0 = 2 * chroma;
      l.chromaStride = chroma;
      l.plane1Offset = 2 * chroma * height;
      l.plane2Offset = l.plane1Offset + chroma * ((height + 1) / 2);
      // Luma plus two chroma planes of (height + 1) / 2 rows, counted in chroma rows: height 5
      // gives 10 + 3 + 3 = 16, height 4 gives 8 + 2 + 2 = 12.
      l.size = chroma * ((3 * height + 1) & ~int64_t(1));
      break;
    case fourcc::P422:
      l.planar = true;
      l.stride0 = 2 * chroma;
      l.chromaStride = chroma;
      l.plane1Offset = 2 * chroma * height;
      l.plane2Offset = 3 * chroma * height;
      l.size = 4 * chroma * height;
      break;
    default:
      return false;
  }
  if (l.size <= 0 || !IsPictureSizeAllowed(width, height, uint64_t(l.size))) return false;
  *layout = l;
  return true;
}

}  // namespace

bool IsPictureSizeAllowed(int64_t width, int64_t height, uint64_t bytes) {
  return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         bytes <= kMaxPictureBytes;
}

bool IsPacked422(uint32_t fourCC) {
  return fourCC == fourcc::YUY2 || fourCC == fourcc::UYVY || fourCC == fourcc::HDYC;
}

bool GetVideoPictureBufferSize(const VideoPicture* picture, size_t* size) {
  OwnLayout layout;
  if (!picture || !size || !ComputeOwnLayout(*picture, &layout)) return false;
  *size = size_t(layout.size);
  return true;
}

bool SetVideoPictureBuffer(uint8_t* buffer, VideoPicture* picture) {
  OwnLayout layout;
  if (!buffer || !picture || !ComputeOwnLayout(*picture, &layout)) return false;
  picture->Plane[0] = buffer;
  picture->Stride[0] = int32_t(layout.stride0);
  if (layout.planar) {
    picture->PixelStep[0] = 1;
    picture->PixelStep[1] = 1;
    picture->PixelStep[2] = 1;
    picture->Plane[1] = buffer + layout.plane1Offset;
    picture->Plane[2] = buffer + layout.plane2Offset;
    picture->Stride[1] = int32_t(layout.chromaStride);
    picture->Stride[2] = int32_t(layout.chromaStride);
  } else {
    // A BitCount below 8 gives 0 here, which makes GetPlaneExtent compute the row from BitCount
    // instead.
    picture->PixelStep[0] = picture->BitCount / 8;
  }
  return true;
}

bool AllocVideoPicture(VideoPicture* picture, size_t size) {
  if (!picture || size == 0 || size > kMaxPictureBytes) return false;
  const size_t rounded = (size + 15) & ~size_t(15);
  void* block = ::operator new(rounded, std::align_val_t(16), std::nothrow);
  if (!block) return false;
  picture->Plane[0] = static_cast<uint8_t*>(block);
  return true;
}

// Only for blocks from the matching 16-byte aligned operator new. Chroma pointers into the block
// are not cleared and must not be used afterwards.
void FreeVideoPicture(VideoPicture* picture) {
  if (!picture || !picture->Plane[0]) return;
  ::operator delete(picture->Plane[0], std::align_val_t(16));
  picture->Plane[0] = nullptr;
}

bool GetPlaneExtent(const VideoPicture& p, int plane, int64_t* lowestOffset, uint64_t* bytes) {
  if (plane < 0 || plane > 2 || p.Width <= 0 || p.Height <= 0) return false;
  int64_t samples = p.Width;
  int64_t rows = p.Height;
  int64_t step = p.PixelStep[plane] > 0 ? p.PixelStep[plane] : 1;
  int64_t rowBytes = 0;
  const bool planar = p.Plane[1] != nullptr && plane > 0;
  if (plane == 0) {
    rowBytes = p.PixelStep[0] > 0 ? int64_t(p.PixelStep[0]) * samples
                                   : (int64_t(p.BitCount) * samples + 7) / 8;
  } else {
    if (!planar) return false;
    if (p.FourCC != fourcc::P444) samples = (samples + 1) / 2;
    if (IsPlanar420(p.FourCC)) rows = (rows + 1) / 2;
    // The last sample ends the row after one byte, not a full step: 3 samples at step 2 span 5
    // bytes.
    rowBytes = step * (samples - 1) + 1;
  }
  const int64_t stride = p.Stride[plane];
  const int64_t lastRow = stride * (rows - 1);
  // With a negative stride the last row is the lowest: 4 rows, stride -32 and 20-byte rows give
  // low -96, high 20 and 116 bytes.
  const int64_t low = lastRow < 0 ? lastRow : 0;
  const int64_t high = (lastRow > 0 ? lastRow : 0) + rowBytes;
  *lowestOffset = low;
  *bytes = uint64_t(high - low);
  return true;
}

}  // namespace tw
