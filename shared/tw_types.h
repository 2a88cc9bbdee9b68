// Stereo layout and colour-space numbering shared by the library and the application.
#pragma once

enum TWLayout : int {
  TWLayout_SideBySideRF = 0,
  TWLayout_SideBySideLF = 1,
  TWLayout_OverUnderRT = 2,
  TWLayout_OverUnderLT = 3,
  TWLayout_DualStream = 4,
};
inline constexpr int TWLayoutCount = 5;

enum TWColorspace : int {
  TWColorspace_UYVY = 0,
  TWColorspace_YUY2 = 1,
  TWColorspace_HDYC = 2,
  TWColorspace_RGB24 = 3,
  TWColorspace_RGB32 = 4,
};
inline constexpr int TWColorspaceCount = 5;

// Bits per pixel of a colour space, or 0 for a number outside the list.
constexpr int TWBitsPerPixel(int colorspace) {
  switch (colorspace) {
    case TWColorspace_UYVY:
    case TWColorspace_YUY2:
    case TWColorspace_HDYC: return 16;
    case TWColorspace_RGB24: return 24;
    case TWColorspace_RGB32: return 32;
    default: return 0;
  }
}

inline constexpr const wchar_t* TWProductName = L"Twinloom";
inline constexpr const wchar_t* TWDeviceName = L"Twinloom";
inline constexpr const wchar_t* TWLibraryFileName = L"Twinloom.dll";
