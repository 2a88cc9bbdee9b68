// The capture filter's settings as fields of one record; their meanings are the configuration
// interface's.
#pragma once

#include <cstdint>

#include "shared/tw_types.h"

inline constexpr int TWDeviceNameChars = 1024;
// Largest side of one eye; keeps every derived picture size inside 32 bits.
inline constexpr int TWMaxPictureSide = 16384;

struct TWSettings {
  wchar_t Device1[TWDeviceNameChars] = {};
  wchar_t Device2[TWDeviceNameChars] = {};
  int32_t Width = 640;
  int32_t Height = 480;
  int32_t Colorspace = TWColorspace_UYVY;
  int32_t BitsPerPixel = 16;
  int32_t Layout = TWLayout_SideBySideRF;
  // Follows Layout from construction on, so that a filter without stored settings still delivers.
  int32_t OutputCount = 1;
  int64_t Framerate = 0;
  int32_t Gamma = 10;
  int32_t Sharpness = 0;
  int32_t ProcessingReserved = 0;  // carried in the persisted record, used by nothing
  int32_t Whitelevel = 0;
  int32_t Blacklevel = 0;
  int32_t ConvertToITU = 0;
  int32_t FlipLeftHorizontally = 0;
  int32_t FlipLeftVertically = 0;
  int32_t FlipRightHorizontally = 0;
  int32_t FlipRightVertically = 0;
  int32_t UseTimestamps = 1;
  int32_t SynchronizeTapes = 0;
  int32_t RenderAudio = 0;
  int32_t Deinterlace = 0;
  int32_t MirroringSuspended = 0;
  int32_t LayoutCommanded = 0;
  int32_t SwapEyes = 0;
};

constexpr int TWOutputCountForLayout(int layout) { return layout == TWLayout_DualStream ? 2 : 1; }
