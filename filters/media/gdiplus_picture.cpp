/*
 * Decodes images through GDI+ straight into memory that the picture owns. Loading from a file
 * creates a GDI+ bitmap and hands it to LoadPictureFromBitmap, which checks the size, allocates
 * the plane, has GDI+ write the pixels there and disposes of the bitmap. A GdiplusSession must be
 * alive around these calls.
 */
#include "media/gdiplus_picture.h"

#include <cstdint>
#include <objidl.h>  // PROPID and IStream, which the lean Windows header leaves out
// GDI+ headers need min and max of their own.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

namespace tw {

namespace gp = Gdiplus::DllExports;

bool LoadPictureFromFile(const wchar_t* path, VideoPicture* picture) {
  if (!path || !*path || !picture) return false;
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (gp::GdipCreateBitmapFromFile(path, &bitmap) != Gdiplus::Ok || !bitmap) return false;
  // Ownership of the bitmap passes on here, so it must not be disposed of again.
  return LoadPictureFromBitmap(bitmap, picture);
}

bool LoadPictureFromBitmap(Gdiplus::GpBitmap* bitmap, VideoPicture* picture) {
  if (!bitmap) return false;
  auto release = [bitmap] { gp::GdipDisposeImage(bitmap); };
  if (!picture) {
    release();
    return false;
  }
  UINT width = 0, height = 0;
  if (gp::GdipGetImageWidth(bitmap, &width) != Gdiplus::Ok || gp::GdipGetImageHeight(bitmap, &height) != Gdiplus::Ok) {
    release();
    return false;
  }
  // In 32 bits, 65536 x 65536 x 4 would wrap to 0 and slip under the byte limit.
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  if (!IsPictureSizeAllowed(int64_t(width), int64_t(height), bytes) || !AllocVideoPicture(picture, size_t(bytes))) {
    release();
    return false;
  }
  Gdiplus::GpRect rect(0, 0, INT(width), INT(height));
  Gdiplus::BitmapData data{};
  data.Width = width;
  data.Height = height;
  data.Stride = INT(width * 4);
  data.PixelFormat = PixelFormat32bppARGB;
  data.Scan0 = picture->Plane[0];
  // ImageLockModeUserInputBuf makes GDI+ fill the buffer named in Scan0, with the stride set
  // above, rather than allocate its own.
  if (gp::GdipBitmapLockBits(bitmap, &rect, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                             PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
    // The plane is already allocated at this point, so a failed lock has to give it back.
    FreeVideoPicture(picture);
    release();
    return false;
  }
  gp::GdipBitmapUnlockBits(bitmap, &data);
  picture->Width = INT(data.Width);
  picture->Height = INT(data.Height);
  picture->Stride[0] = INT(width * 4);
  picture->PixelStep[0] = 4;
  picture->BitCount = 32;
  picture->FourCC = fourcc::RGBA;
  release();
  return true;
}

// A zero token marks a failed start; Started reports it and the destructor then skips the
// shutdown.
GdiplusSession::GdiplusSession() {
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
}

GdiplusSession::~GdiplusSession() {
  if (token_) Gdiplus::GdiplusShutdown(token_);
}

}  // namespace tw
