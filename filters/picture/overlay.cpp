#include "picture/overlay.h"

#include <algorithm>

#include "picture/blend.h"
#include "picture/resample.h"

namespace tw {

bool OverlayOrigin(const OverlayPlacement& p, int eye, int64_t W, int64_t H, int64_t w, int64_t h, int64_t* x,
                   int64_t* y) {
  if (p.Position >= kOverlayPositionCount) return false;
  // Every factor is at most 32 bits wide, so the products stay far inside 64 bits.
  const int64_t b = int64_t{std::max(p.CameraWidth, p.CameraHeight)} * p.Border / 100;
  const int64_t centreX = (W - w) / 2, centreY = (H - h) / 2;
  const int64_t farX = W - w - b, farY = H - h - b;
  int64_t px = 0, py = 0;
  switch (p.Position) {
    case 0: px = int64_t{p.Left} + b; py = int64_t{p.Top} + b; break;
    case 1: px = b; py = b; break;
    case 2: px = centreX; py = b; break;
    case 3: px = farX; py = b; break;
    case 4: px = b; py = centreY; break;
    case 5: px = centreX; py = centreY; break;
    case 6: px = farX; py = centreY; break;
    case 7: px = b; py = farY; break;
    case 8: px = centreX; py = farY; break;
    default: px = farX; py = farY; break;
  }
  const int64_t shift = int64_t{p.Depth} * p.CameraWidth / 100;
  *x = eye == 0 ? px + shift : px - shift;
  *y = py;
  return true;
}

bool DrawOverlayPicture(const OverlayPlacement& p, int eye, const VideoPicture& picture,
                        const VideoPicture& destination, RowSlicer* slicer) {
  if (!p.Enabled || !picture.Plane[0]) return true;
  if (picture.Width <= 0 || picture.Height <= 0 || picture.Width > kMaxPictureSide ||
      picture.Height > kMaxPictureSide) {
    return true;
  }
  int64_t x = 0, y = 0;
  if (!OverlayOrigin(p, eye, destination.Width, destination.Height, picture.Width, picture.Height, &x, &y)) {
    return false;
  }
  // Wholly outside: nothing to draw. What is left lies within (-w, W) x (-h, H), which the
  // blend's own 32-bit coordinates hold.
  if (x >= destination.Width || y >= destination.Height || x + picture.Width <= 0 || y + picture.Height <= 0) {
    return true;
  }
  return BlendPicture(picture, destination, int32_t(x), int32_t(y), slicer);
}

void HalveOverlayPictureHeight(VideoPicture* picture) {
  if (!picture || !picture->Plane[0] || picture->Height <= 0) return;
  if (picture->Height == 1) {
    picture->Height = 0;
    return;
  }
  const VideoPicture full = *picture;
  VideoPicture half = *picture;
  half.Height = full.Height / 2;
  // In place: destination row j is written only after the source rows at or after j were read.
  if (ResamplePicture(half, full)) *picture = half;
}

}  // namespace tw
