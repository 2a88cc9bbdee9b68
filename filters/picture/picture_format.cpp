/*
 * Turns the fields of a video format block and a sample buffer into a picture descriptor with
 * plane pointers, strides and pixel steps. Empty fields are filled first, then planes are laid out
 * by format, sizes made even, bottom-up pictures flipped, and the result checked against the
 * buffer. The order matters, since plane offsets need the unrounded height and the final check
 * needs the flipped stride. The work is done on a copy, so a refusal leaves the caller's
 * descriptor unchanged.
 */
#include "picture/picture_format.h"

namespace tw {
namespace {

// Checks that a described plane lies within [buffer, buffer + bufferSize).
bool PlaneFits(const VideoPicture& p, int plane, const uint8_t* buffer, size_t bufferSize) {
  int64_t low = 0;
  uint64_t bytes = 0;
  if (!GetPlaneExtent(p, plane, &low, &bytes)) return false;
  if (bytes > kMaxPictureBytes) return false;
  if (bufferSize == 0) return true;
  // With a negative stride the plane pointer sits on the last row in memory, so the range starts
  // low bytes away from it and not at the pointer itself.
  const int64_t start = int64_t(p.Plane[plane] - buffer) + low;
  return start >= 0 && uint64_t(start) + bytes <= bufferSize;
}

}  // namespace

bool ReadFormatFields(FormatKind kind, const uint8_t* block, size_t blockSize, FormatFields* fields) {
  VideoFormatFields format;
  if (!fields || !ReadVideoFormat(kind, block, blockSize, &format)) return false;
  fields->SourceRight = format.SourceRight;
  fields->BitmapWidth = format.Bitmap.Width;
  fields->BitmapHeight = format.Bitmap.Height;
  fields->BitCount = format.Bitmap.BitCount;
  fields->Compression = format.Bitmap.Compression;
  return true;
}

bool DescribePictureFromFields(VideoPicture* picture, const FormatFields& f, uint8_t* buffer,
                               size_t bufferSize) {
  if (!picture) return false;
  VideoPicture p = *picture;
  if (p.Width == 0) p.Width = f.SourceRight != 0 ? f.SourceRight : f.BitmapWidth;
  if (p.Height == 0) p.Height = f.BitmapHeight;
  if (p.BitCount == 0) p.BitCount = f.BitCount;
  if (p.FourCC == 0) p.FourCC = f.Compression;
  // Rows are as long as the bitmap even when the visible width comes from SourceRight: 1920
  // visible pixels in a bitmap 2048 wide still give strides based on 2048.
  const int64_t rowLength = f.BitmapWidth;

  // The buffer bounds apply only to planes laid over the sample's own buffer.
  const bool fromBuffer = p.Plane[0] == nullptr;
  if (fromBuffer) p.Plane[0] = buffer;
  if (!p.Plane[0]) return false;
  const uint64_t bound = fromBuffer && bufferSize != 0 ? uint64_t(bufferSize) : 2 * kMaxPictureBytes;

  // Sizes in 64 bits before any pointer moves.
  const int64_t absHeight = p.Height < 0 ? -int64_t(p.Height) : int64_t(p.Height);
  if (p.Width <= 0 || absHeight == 0 || p.Width > kMaxPictureSide || absHeight > kMaxPictureSide) return false;
  if (p.BitCount <= 0 || p.BitCount > 32) return false;
  if (rowLength < 0 || rowLength > 4 * int64_t(kMaxPictureSide)) return false;

  auto setStride0 = [&](int64_t value) {
    if (p.Stride[0] == 0) p.Stride[0] = int32_t(value);
  };
  switch (p.FourCC) {
    case fourcc::I420:
    case fourcc::IYUV:
    case fourcc::YV12: {
      setStride0(rowLength);
      p.Stride[1] = p.Stride[2] = p.Stride[0] >> 1;
      // 640 x 480 with a stride of 640 gives 307200 luma bytes and 76800 for each chroma plane, so
      // the second chroma plane starts at 384000.
      const int64_t lumaBytes = int64_t(p.Stride[0]) * absHeight;
      const int64_t chromaBytes = absHeight * int64_t(p.Stride[1]) / 2;
      if (lumaBytes < 0 || chromaBytes < 0) return false;
      // YV12 stores V before U; choosing the references this way keeps U in Plane[1] and V in
      // Plane[2] for both layouts.
      uint8_t*& first = p.FourCC == fourcc::YV12 ? p.Plane[2] : p.Plane[1];
      uint8_t*& second = p.FourCC == fourcc::YV12 ? p.Plane[1] : p.Plane[2];
      if (uint64_t(lumaBytes + 2 * chromaBytes) > bound) return false;
      first = p.Plane[0] + lumaBytes;
      second = first + chromaBytes;
      break;
    }
    case fourcc::NV12: {
      setStride0(rowLength);
      p.Stride[1] = p.Stride[2] = p.Stride[0];
      const int64_t lumaBytes = int64_t(p.Stride[0]) * absHeight;
      if (lumaBytes < 0 || uint64_t(lumaBytes) + 1 > bound) return false;
      p.Plane[1] = p.Plane[0] + lumaBytes;
      p.Plane[2] = p.Plane[1] + 1;
      p.PixelStep[0] = 1;
      p.PixelStep[1] = 2;
      p.PixelStep[2] = 2;
      break;
    }
    case fourcc::P420:
    case fourcc::P422:
    case fourcc::P444:
      p.PixelStep[0] = p.PixelStep[1] = p.PixelStep[2] = 1;
      break;
    default: {
      int64_t stride = int64_t(p.BitCount) * rowLength / 8;
      // RGB rows are padded to four bytes: 639 pixels of 24 bits take 1917 bytes, so the stride is
      // 1920.
      if (p.FourCC == fourcc::RGB) stride = (stride + 3) & ~int64_t(3);
      setStride0(stride);
      break;
    }
  }

  if (p.BitCount <= 16) p.Width &= ~1;
  // The bit is cleared on the magnitude: -481 rows become -480, not -482.
  if (p.BitCount <= 12) p.Height = p.Height < 0 ? -(-p.Height & ~1) : p.Height & ~1;
  // Rounding can bring a side of 1 down to 0, so the sizes are tested again.
  if (p.Width <= 0 || p.Height == 0) return false;

  // A positive height in these formats means that the bottom row comes first in memory. The
  // pointer moves to the last stored row and the stride is negated, so that row 0 is the top: with
  // 480 rows of 1920 bytes it moves by 919680.
  if (p.Height > 0 && (p.FourCC == fourcc::RGB || p.FourCC == fourcc::BitFields)) {
    const int64_t offset = int64_t(p.Stride[0]) * (p.Height - 1);
    if (offset < 0 || uint64_t(offset) >= bound) return false;
    p.Plane[0] += offset;
    p.Stride[0] = -p.Stride[0];
  } else if (p.Height < 0) {
    p.Height = -p.Height;
  }

  if (p.PixelStep[0] < 1) p.PixelStep[0] = p.BitCount == 12 ? 1 : p.BitCount / 8;
  if (p.PixelStep[0] < 1) p.PixelStep[0] = 1;
  if (p.PixelStep[1] == 0) p.PixelStep[1] = 1;
  if (p.PixelStep[2] == 0) p.PixelStep[2] = 1;

  const size_t checkedSize = fromBuffer ? bufferSize : 0;
  if (!PlaneFits(p, 0, buffer, checkedSize)) return false;
  const bool planesFromBuffer = p.FourCC == fourcc::I420 || p.FourCC == fourcc::IYUV ||
                                p.FourCC == fourcc::YV12 || p.FourCC == fourcc::NV12;
  if (planesFromBuffer && (!PlaneFits(p, 1, buffer, checkedSize) || !PlaneFits(p, 2, buffer, checkedSize)))
    return false;
  *picture = p;
  return true;
}

bool DescribePictureFromFormat(VideoPicture* picture, FormatKind kind, const uint8_t* block,
                               size_t blockSize, uint8_t* buffer, size_t bufferSize) {
  FormatFields fields;
  if (!ReadFormatFields(kind, block, blockSize, &fields)) return false;
  return DescribePictureFromFields(picture, fields, buffer, bufferSize);
}

}  // namespace tw
