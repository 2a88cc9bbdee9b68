/*
 * Asks the filter for its service interface and that for the display control, emptying the result
 * first so that a failure at either step leaves it empty.
 */
#include "app/toolkit/media_foundation.h"

#include <mfidl.h>

void GetVideoDisplayControl(IBaseFilter* filter, ComPtr<IMFVideoDisplayControl>& control) {
    control.Reset();
    if (!filter) return;
    ComPtr<IMFGetService> service;
    if (FAILED(filter->QueryInterface(IID_IMFGetService, service.AsVoidOut())) || !service) return;
    if (FAILED(service->GetService(MR_VIDEO_RENDER_SERVICE, __uuidof(IMFVideoDisplayControl), control.AsVoidOut())))
        control.Reset();
}
