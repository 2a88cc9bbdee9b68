// Icon images for the screen's resolution and colour depth. Icons are given in icon-file form.
#pragma once

#include <cstdint>
#include <vector>

#include "app/toolkit/toolkit_platform.h"

// The icon size to show for a control designed for size pixels at 96 PPI, and the offset that
// centres it in the space the form's scaling gave the control.
int ScaleIconSizeAt(int size, int pixelsPerInch, int& offset);
int ScaleIconSize(int size, int& offset);  // at the screen's PPI

// The image of the icon file nearest to size, preferring depth; 0 when none can be made.
HICON PickIconImage(const std::vector<uint8_t>& iconFile, int size, int depth);
// As PickIconImage at the display's colour depth.
HICON LoadIconImage(const std::vector<uint8_t>& iconFile, int size);
