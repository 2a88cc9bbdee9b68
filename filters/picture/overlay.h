// Overlay images: where an eye's picture goes in its area of the output frame, and drawing it
// there through the blend. All position arithmetic is 64-bit, so that no setting (from the
// registry or a caller) can wrap around the blend's clipping.
#pragma once

#include <cstdint>

#include "picture/row_slices.h"
#include "picture/video_picture.h"

namespace tw {

// The overlay settings that placement depends on, with the camera size that margin and depth
// are measured against (never the eye's area, which deinterlacing or layouts may change).
struct OverlayPlacement {
  bool Enabled = true;
  uint32_t Position = 5;  // 0 custom (Left, Top), 1..9 the grid from left top to right bottom
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Border = 0;  // percent of the larger camera side
  int32_t Depth = 0;   // percent of the camera width: eye 0 moves right, eye 1 left
  int32_t CameraWidth = 0;
  int32_t CameraHeight = 0;
};

constexpr uint32_t kOverlayPositionCount = 10;

// Top-left corner of the eye's picture (w x h) in an area of W x H, margin and depth shift
// included. False for a Position above 9.
bool OverlayOrigin(const OverlayPlacement& placement, int eye, int64_t areaWidth, int64_t areaHeight,
                   int64_t imageWidth, int64_t imageHeight, int64_t* x, int64_t* y);

// Draws the eye's picture into the destination (the eye's area). True when it drew or had
// nothing to draw (overlay off, no picture, a picture beyond the size limits, or a place
// wholly outside the area); false for a Position above 9 or a blend that refuses the formats.
// With a slicer, the blend shares a large picture's rows among its threads.
bool DrawOverlayPicture(const OverlayPlacement& placement, int eye, const VideoPicture& picture,
                        const VideoPicture& destination, RowSlicer* slicer = nullptr);

// Halves a loaded overlay picture's height in place for deinterlaced output (its rows then
// match one field): even heights average row pairs, odd ones interpolate. A one-row picture is
// left with no rows (Height 0) and draws nothing; its block stays owned by the picture.
void HalveOverlayPictureHeight(VideoPicture* picture);

}  // namespace tw
