// One eye's share of the stereo output frame: placement by layout and swap,
// deinterlacing, flips, and the choice between sharpening, levels and a copy.
#pragma once

#include <cstdint>

#include "picture/levels.h"
#include "picture/levels_table.h"
#include "picture/row_slices.h"
#include "picture/video_picture.h"

namespace tw {

enum class StereoLayout : int32_t { SideBySideRF = 0, SideBySideLF = 1, OverUnderRT = 2, OverUnderLT = 3, DualStream = 4 };
enum class Colorspace : int32_t { UYVY = 0, YUY2 = 1, HDYC = 2, RGB24 = 3, RGB32 = 4 };

// The numbers are the contract's (formats/picture_numbers.h ties them); which of them are packed
// 4:2:2 and which eye widths they allow, formats/format_rules.h says.

// Output (0 "Output 1", 1 "~Output 2") that the eye (0 left, 1 right) goes to.
int TargetOutput(StereoLayout layout, bool swapEyes, int eye);

// Narrows the destination (the whole output picture) to the eye's area. Side
// by side, a 4:2:2 half is rounded down to whole macropixels so that no
// macropixel is split; the right half starts at that rounded width.
// False for an unknown layout or an eye other than 0 or 1.
bool PlaceEye(StereoLayout layout, bool swapEyes, int eye, VideoPicture* destination);

// Keeps the field that holds the top row: stride doubled, height halved.
void DeinterlacePicture(VideoPicture* picture);

// The plain copy: one block when the strides allow it, else row by row.
// Both pictures must have the same Width, Height and PixelStep[0].
bool CopyPicture(const VideoPicture& source, const VideoPicture& destination);

// A copy of the source as FlipPicture would leave it, without writing the source.
bool CopyPictureFlipped(const VideoPicture& source, const VideoPicture& destination, bool horizontal,
                        bool vertical);

struct EyeProcessing {
  Colorspace Space = Colorspace::UYVY;
  bool Deinterlace = false;
  bool FlipHorizontally = false;  // this eye's flips
  bool FlipVertically = false;
  int32_t Sharpness = 0;
  int32_t Gamma = 10;
  int32_t Whitelevel = 0;
  int32_t Blacklevel = 0;
  bool ConvertToITU = false;
};

enum class EyePath { Copy, Levels, SharpenAndLevels };

EyePath ChooseEyePath(const EyeProcessing& processing);

struct EyeComposition {
  StereoLayout Layout = StereoLayout::SideBySideLF;
  bool SwapEyes = false;
  EyeProcessing Processing;
};

// Composes one eye: the source is the camera picture, the destination the whole
// picture of the eye's target output (TargetOutput). On success the destination
// is narrowed to the eye's area (where its overlay goes). The source buffer is
// written only by the sharpening path when a flip is asked for (it flips in
// place). The table is read only by the levels paths. False, writing nothing,
// when the source does not fit the area exactly. With a slicer, the levels and
// sharpening paths share a large eye's rows among its threads.
bool ComposeEyePicture(int eye, const EyeComposition& composition, const LevelsTable& table,
                       VideoPicture* source, VideoPicture* destination, RowSlicer* slicer = nullptr);

}  // namespace tw
