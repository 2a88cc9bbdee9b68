// Integer resampling of pictures and of single 8-bit channels.
#pragma once

#include <cstdint>

#include "picture/video_picture.h"

namespace tw {

// Writes the destination's pixels from the source at the destination's size.
// False, doing nothing, unless both Plane[0] are set, all sizes are positive
// and both pictures share FourCC and BitCount of a format listed below.
bool ResamplePicture(const VideoPicture& destination, const VideoPicture& source);

// Resamples one 8-bit channel; steps and strides are in bytes. Copy, 2x2
// average, row-pair average, linear or bilinear interpolation by the sizes.
// Every position read lies within the source, results saturate to 0..255.
// The destination may be the source itself when it is not larger: row j and
// column i read only rows and columns at or after j and i. Nothing happens
// (false) for sizes that are not positive or larger than kMaxPictureSide.
bool ResamplePlane(uint8_t* destination, int32_t destinationStep, int32_t destinationStride,
                   int32_t destinationWidth, int32_t destinationHeight, const uint8_t* source,
                   int32_t sourceStep, int32_t sourceStride, int32_t sourceWidth, int32_t sourceHeight);

// Source sample and fraction (in 1/256) for each destination row or column.
struct ResamplePosition {
  int32_t Index;     // first of the two samples read
  int32_t Next;      // second sample (Index + 1, or Index at the last source sample)
  int32_t Fraction;  // weight of Next in 1/256; may be slightly negative at 0
};
ResamplePosition MapResamplePosition(int32_t destinationIndex, int32_t destinationSize, int32_t sourceSize);

}  // namespace tw
