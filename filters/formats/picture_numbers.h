// The picture module's layout and colour-space numbers are the contract's: tied here, so that the
// capture filter hands its settings over without a translation table.
#pragma once

#include "picture/compose.h"
#include "shared/tw_types.h"

namespace tw {

static_assert(int(StereoLayout::SideBySideRF) == TWLayout_SideBySideRF);
static_assert(int(StereoLayout::SideBySideLF) == TWLayout_SideBySideLF);
static_assert(int(StereoLayout::OverUnderRT) == TWLayout_OverUnderRT);
static_assert(int(StereoLayout::OverUnderLT) == TWLayout_OverUnderLT);
static_assert(int(StereoLayout::DualStream) == TWLayout_DualStream);
static_assert(TWLayoutCount == 5);

static_assert(int(Colorspace::UYVY) == TWColorspace_UYVY);
static_assert(int(Colorspace::YUY2) == TWColorspace_YUY2);
static_assert(int(Colorspace::HDYC) == TWColorspace_HDYC);
static_assert(int(Colorspace::RGB24) == TWColorspace_RGB24);
static_assert(int(Colorspace::RGB32) == TWColorspace_RGB32);
static_assert(TWColorspaceCount == 5);

// A number outside the lists stays outside them (the picture code refuses it).
constexpr StereoLayout PictureLayout(int layout) { return static_cast<StereoLayout>(layout); }
constexpr Colorspace PictureColorspace(int colorspace) { return static_cast<Colorspace>(colorspace); }
constexpr int ColorspaceNumber(Colorspace colorspace) { return static_cast<int>(colorspace); }

}  // namespace tw
