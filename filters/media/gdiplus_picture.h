// Loading image files (BMP, GIF, TIFF, JPEG, PNG) through GDI+ into 32-bit
// B, G, R, A pictures ("RGBA", colours not premultiplied).
#pragma once

#include <windows.h>

#include "picture/video_picture.h"

namespace Gdiplus {
class GpBitmap;
}

namespace tw {

// False for a missing or empty path or a file GDI+ cannot decode. GDI+ must be
// started (GdiplusSession) by the caller.
bool LoadPictureFromFile(const wchar_t* path, VideoPicture* picture);

// Decodes the bitmap into a new picture (freed with FreeVideoPicture) and
// releases the bitmap on every path. Images with a side above
// kMaxPictureSide or more than kMaxPictureBytes are refused.
bool LoadPictureFromBitmap(Gdiplus::GpBitmap* bitmap, VideoPicture* picture);

// GDI+ started for the lifetime of the object.
class GdiplusSession {
 public:
  GdiplusSession();
  ~GdiplusSession();
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;
  bool Started() const { return token_ != 0; }

 private:
  ULONG_PTR token_ = 0;
};

}  // namespace tw
