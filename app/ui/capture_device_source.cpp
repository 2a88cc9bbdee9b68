/*
 * Connects the wizard's plain device and format records to the capture functions of the live
 * graphs. Devices are listed first; one of them, converted back by AsCaptureDevice, is then used
 * to list its formats. Both lists keep the order they are received in, and exceptions pass through
 * to the caller.
 */
#include "app/ui/capture_device_source.h"

#include "app/graphs/capture_devices.h"

namespace {

TCaptureDevice AsCaptureDevice(const TWizardDevice& device) {
    TCaptureDevice captureDevice;
    captureDevice.Name = device.Name;
    captureDevice.Moniker = device.Moniker;
    return captureDevice;
}

TWizardDeviceList EnumSystemDevices() {
    TWizardDeviceList devices;
    for (const auto& device : EnumCaptureDevices()) devices.push_back({device->Name, device->Moniker});
    return devices;
}

TWizardFormatList EnumSystemFormats(const TWizardDevice& device) {
    TWizardFormatList formats;
    for (const auto& format : EnumCaptureFormats(AsCaptureDevice(device)))
        formats.push_back({format->FourCC, format->Width, format->Height, format->BitCount});
    return formats;
}

}  // namespace

// Returns the two functions as callbacks, so nothing is enumerated until one of them is called.
TCaptureDeviceSource SystemCaptureDevices() { return {EnumSystemDevices, EnumSystemFormats}; }

// The converted argument selects the overload for TCaptureDevice, so this does not call itself.
std::wstring GetCaptureDeviceName(const TWizardDevice& device) { return GetCaptureDeviceName(AsCaptureDevice(device)); }
