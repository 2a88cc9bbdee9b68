// Seeking for an output pin, passed on to the upstream of one of the filter's inputs.
#pragma once

#include "baseclasses/dshow_platform.h"

// Creates the system seeking pass-through (CLSID_SeekingPassThru) aggregated in pAgg and
// initialises it over pPin; *ppPassThru receives the inner unknown. A NULL pin is refused.
STDAPI CreatePosPassThru(LPUNKNOWN pAgg, BOOL bRenderer, IPin* pPin, IUnknown** ppPassThru);
