// The video display control of the enhanced video renderer.
#pragma once

#include "app/toolkit/toolkit_platform.h"

#include <evr.h>

// Control stays empty unless filter offers the renderer's display control service.
void GetVideoDisplayControl(IBaseFilter* filter, ComPtr<IMFVideoDisplayControl>& control);
