/*
 * Builds one eye's part of a stereo output from a source picture. ComposeEyePicture narrows the
 * destination with PlaceEye, checks that the shapes agree and follows the route ChooseEyePath
 * picks: sharpening with levels, levels alone, or a copy, with flips worked into each. Placement,
 * deinterlacing and reading upside down only edit the descriptor of plane 0, so they move no
 * pixels.
 */
#include "picture/compose.h"

#include <cstddef>
#include <cstring>

#include "formats/format_rules.h"
#include "formats/picture_numbers.h"
#include "picture/flip.h"

namespace tw {
namespace {

// Strides may differ, but size and pixel step must match, so that one row length serves both
// pictures.
bool SameShape(const VideoPicture& s, const VideoPicture& d) {
  return s.Plane[0] && d.Plane[0] && s.Width > 0 && s.Height > 0 && s.Width == d.Width &&
         s.Height == d.Height && s.PixelStep[0] == d.PixelStep[0] && s.PixelStep[0] > 0;
}

uint8_t* RowOf(const VideoPicture& p, int32_t row) { return p.Plane[0] + ptrdiff_t(row) * p.Stride[0]; }

// The same picture read from the bottom row up.
VideoPicture Upturned(const VideoPicture& p) {
  // With a height of 4, row 0 of the result is row 3 of p, and the negated stride walks up from
  // there.
  VideoPicture q = p;
  q.Plane[0] = RowOf(p, p.Height - 1);
  q.Stride[0] = -p.Stride[0];
  return q;
}

PixelOrder OrderOf(Colorspace space) { return space == Colorspace::YUY2 ? PixelOrder::YUY2 : PixelOrder::UYVY; }

// A vertical flip needs no extra pass, because the source is read upwards; mirroring needs a row
// copy first.
bool ApplyLevelsFlipped(const LevelsTable& table, const LevelsOptions& options, const VideoPicture& source,
                        const VideoPicture& destination, bool horizontal, bool vertical, RowSlicer* slicer) {
  const VideoPicture from = vertical ? Upturned(source) : source;
  if (!horizontal) return ApplyLevels(table, options, from, destination, slicer);
  // Mirror each row into the destination, then convert it there in place.
  const FlipUnit unit = FlipUnitOf(source);
  if (unit != FlipUnit::MacropixelYUY2 && unit != FlipUnit::MacropixelUYVY)
    return ApplyLevels(table, options, from, destination, slicer);
  const int32_t units = FlipUnitsPerRow(source, unit);
  ForRowSlices(slicer, source.Height, size_t(source.Width) * 2, [&](int32_t first, int32_t last) {
    for (int32_t r = first; r < last; ++r) {
      VideoPicture row = destination;
      row.Plane[0] = RowOf(destination, r);
      row.Height = 1;
      CopyRowFlipped(row.Plane[0], RowOf(from, r), RowOf(source, r), units, unit, true);
      ApplyLevels(table, options, row, row);
    }
  });
  return true;
}

}  // namespace

int TargetOutput(StereoLayout layout, bool swapEyes, int eye) {
  if (layout != StereoLayout::DualStream) return 0;
  // Swapping exchanges the outputs: eye 0 goes to 1 and eye 1 to 0.
  return (eye != 0) != swapEyes ? 1 : 0;
}

bool PlaceEye(StereoLayout layout, bool swapEyes, int eye, VideoPicture* d) {
  if (!d || (eye != 0 && eye != 1)) return false;
  const bool second = (eye != 0) != swapEyes;  // the eye that takes the place of eye 1
  switch (layout) {
    case StereoLayout::SideBySideRF:
    case StereoLayout::SideBySideLF: {
      int32_t half = d->Width / 2;
      // The right half must start on a whole macropixel: a width of 1442 gives 721, rounded to
      // 720, and the last two columns are not written.
      if (IsPacked422(d->FourCC)) half &= ~1;
      // LF puts the second eye on the right, RF on the left. Eye 0 unswapped in RF compares false
      // == false and so goes right.
      const bool right = (layout == StereoLayout::SideBySideLF) == second;
      d->Width = half;
      if (right) d->Plane[0] += ptrdiff_t(d->PixelStep[0]) * half;
      return true;
    }
    case StereoLayout::OverUnderRT:
    case StereoLayout::OverUnderLT: {
      const int32_t half = d->Height / 2;
      const bool lower = (layout == StereoLayout::OverUnderLT) == second;
      d->Height = half;
      if (lower) d->Plane[0] += ptrdiff_t(d->Stride[0]) * half;
      return true;
    }
    // Each eye has a whole picture here, and TargetOutput tells which one.
    case StereoLayout::DualStream:
      return true;
  }
  return false;
}

void DeinterlacePicture(VideoPicture* p) {
  // Keeps every second row from row 0 on: 480 rows become 240 at twice the stride.
  p->Stride[0] *= 2;
  p->Height /= 2;
}

bool CopyPicture(const VideoPicture& s, const VideoPicture& d) {
  if (!SameShape(s, d)) return false;
  const size_t rowBytes = size_t(s.PixelStep[0]) * size_t(s.Width);
  // A single block copy needs rows without gaps in both pictures; padded or bottom-up ones go row
  // by row.
  if (s.Stride[0] > 0 && s.Stride[0] == d.Stride[0] && size_t(s.Stride[0]) == rowBytes) {
    std::memcpy(d.Plane[0], s.Plane[0], rowBytes * size_t(s.Height));
    return true;
  }
  for (int32_t r = 0; r < s.Height; ++r) std::memcpy(RowOf(d, r), RowOf(s, r), rowBytes);
  return true;
}

bool CopyPictureFlipped(const VideoPicture& s, const VideoPicture& d, bool horizontal, bool vertical) {
  const FlipUnit unit = FlipUnitOf(s);
  if ((!horizontal && !vertical) || unit == FlipUnit::None) return CopyPicture(s, d);
  if (!SameShape(s, d)) return false;
  const int32_t units = FlipUnitsPerRow(s, unit);
  const size_t rowBytes = size_t(s.PixelStep[0]) * size_t(s.Width);
  for (int32_t r = 0; r < s.Height; ++r) {
    const uint8_t* from = RowOf(s, vertical ? s.Height - 1 - r : r);
    uint8_t* to = RowOf(d, r);
    CopyRowFlipped(to, from, RowOf(s, r), units, unit, horizontal);
    // Bytes past the last whole unit (an odd 4:2:2 width) are copied as they are.
    const size_t flipped = size_t(units) * (unit == FlipUnit::Rgb24 ? 3 : 4);
    if (flipped < rowBytes) std::memcpy(to + flipped, RowOf(s, r) + flipped, rowBytes - flipped);
  }
  return true;
}

EyePath ChooseEyePath(const EyeProcessing& p) {
  if (!IsPacked422Colorspace(ColorspaceNumber(p.Space))) return EyePath::Copy;
  // Tested before the levels because the sharpening route applies them too.
  if (p.Sharpness != 0) return EyePath::SharpenAndLevels;
  // Gamma 10 counts as neutral, like level offsets of 0.
  if (p.ConvertToITU || p.Gamma != 10 || p.Whitelevel != 0 || p.Blacklevel != 0) return EyePath::Levels;
  return EyePath::Copy;
}

bool ComposeEyePicture(int eye, const EyeComposition& c, const LevelsTable& table, VideoPicture* source,
                       VideoPicture* destination, RowSlicer* slicer) {
  if (!source || !destination) return false;
  // Working on copies leaves the caller's descriptors unchanged on failure.
  VideoPicture s = *source;
  VideoPicture d = *destination;
  const EyeProcessing& p = c.Processing;
  if (p.Deinterlace) DeinterlacePicture(&s);
  if (!PlaceEye(c.Layout, c.SwapEyes, eye, &d)) return false;
  // Compared only now, since the deinterlaced source has to match the eye's part and not the full
  // frame.
  if (!SameShape(s, d) || s.BitCount != d.BitCount) return false;
  const bool h = p.FlipHorizontally, v = p.FlipVertically;
  LevelsOptions options;
  options.Order = OrderOf(p.Space);
  options.FullRangeInput = p.ConvertToITU;
  options.Sharpness = p.Sharpness;
  bool done = false;
  switch (ChooseEyePath(p)) {
    case EyePath::SharpenAndLevels:
      // Sharpening reads the neighbours of the flipped picture: flip in place.
      FlipPicture(s, h, v);
      done = SharpenAndApplyLevels(table, options, s, d, slicer);
      break;
    case EyePath::Levels:
      done = ApplyLevelsFlipped(table, options, s, d, h, v, slicer);
      break;
    case EyePath::Copy:
      done = CopyPictureFlipped(s, d, h, v);
      break;
  }
  // The caller's descriptor now covers just this eye's part; placing the other eye in the same
  // frame needs the full one again.
  if (done) *destination = d;
  return done;
}

}  // namespace tw
