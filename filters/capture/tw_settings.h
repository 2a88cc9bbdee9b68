// The capture filter's settings as fields of one record; their meanings are the configuration
// interface's.
#pragma once

#include <cstdint>
#include <cwchar>

#include "shared/tw_types.h"

// Device1 and Device2 hold moniker display names, terminator included.
inline constexpr int TWDeviceMonikerChars = 1024;

struct TWSettings {
  wchar_t Device1[TWDeviceMonikerChars] = {};
  wchar_t Device2[TWDeviceMonikerChars] = {};
  int32_t Width = 640;
  int32_t Height = 480;
  int32_t Colorspace = TWColorspace_UYVY;
  int32_t BitsPerPixel = 16;
  int32_t Layout = TWLayout_SideBySideRF;
  // tw::OutputCountForLayout(Layout) from construction on, so that a filter without stored settings
  // still delivers.
  int32_t OutputCount = 1;
  // Frame time in 100 ns units (0: the device's own), stored under the registry value "Framerate".
  int64_t FrameTime = 0;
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

// Device names are moniker display names; anything else counts as no device.
inline bool TWIsDeviceMoniker(const wchar_t* name) {
  return name && std::wcsncmp(name, L"@device:", 8) == 0;
}

// Stores a device name into a settings buffer, cut to its 1023 characters; a null name or one that
// is no device moniker leaves the buffer empty.
inline void TWStoreDeviceName(wchar_t (&dest)[TWDeviceMonikerChars], const wchar_t* name) {
  dest[0] = L'\0';
  if (!TWIsDeviceMoniker(name)) return;
  size_t n = wcsnlen(name, TWDeviceMonikerChars - 1);
  std::wmemcpy(dest, name, n);
  dest[n] = L'\0';
}
