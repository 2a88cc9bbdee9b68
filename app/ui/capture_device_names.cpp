// The display names of the video input devices, for IsTwinloomConfigured.
#include "app/ui/twinloom_config.h"

#include "app/graphs/capture_devices.h"

std::vector<std::wstring> ListCaptureDeviceNames() {
    std::vector<std::wstring> names;
    for (const auto& device : EnumCaptureDevices()) names.push_back(GetCaptureDeviceName(*device));
    return names;
}
