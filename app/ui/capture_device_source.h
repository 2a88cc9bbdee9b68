// The capture devices and formats the configuration wizard and the device test window work with.
// The wizard asks through TCaptureDeviceSource: the live graphs' device and format lists stand behind
// it (SystemCaptureDevices), and tests can offer devices of their own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/toolkit/toolkit_platform.h"
#include "portable/wizard_formats.h"

struct TWizardDevice {
    std::wstring Name;  // "FriendlyName", else "Description"
    ComPtr<IMoniker> Moniker;
};
using TWizardDeviceList = std::vector<TWizardDevice>;

struct TCaptureDeviceSource {
    // Every video input device with a name, in enumeration order; raises when they cannot be listed.
    std::function<TWizardDeviceList()> EnumDevices;
    // The video formats of the device's capture pin, in the pin's order; raises when the device
    // cannot be made.
    std::function<TWizardFormatList(const TWizardDevice&)> EnumFormats;
};

// The system's video input device category.
TCaptureDeviceSource SystemCaptureDevices();
// The moniker's display name ("" when it cannot be read).
std::wstring GetCaptureDeviceName(const TWizardDevice& device);
