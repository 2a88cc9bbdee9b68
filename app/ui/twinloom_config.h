// The application's copy of the settings it shares with the capture filter library through the
// registry key of the filter library under HKEY_CURRENT_USER. The wizard fills one and the main
// window saves it; Load serves only IsTwinloomConfigured (no control is seeded from the key).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TTwinloomConfig {
public:
    // Writes the fields. With skipImageSettings the processing values (gamma, sharpness, white and
    // black level, ITU conversion) are left as they are. A key that can be neither opened nor created
    // writes nothing, silently; a failed write raises the registry error naming the value.
    void Save(bool skipImageSettings);
    // Reads the fields back; a key that cannot be opened leaves them all. The first missing or
    // mistyped value raises the registry error naming it; the values read before it stay read.
    void Load();

    std::wstring Device1;  // moniker display name of the left capture device
    std::wstring Device2;  // the same for the right device
    int32_t Width = 320;
    int32_t Height = 240;
    int32_t Colorspace = 1;  // 0 UYVY, 1 YUY2, 2 HDYC, 3 RGB 24, 4 RGB 32
    int64_t Framerate = 0;   // frame duration in 100-ns units; 0 = the device's own default
    int32_t Gamma = 10;      // tenths
    int32_t Sharpness = 0;
    int32_t Whitelevel = 0;
    int32_t Blacklevel = 0;
    bool ConvertToITU = false;
    bool FlipLeftHorizontally = false;
    bool FlipLeftVertically = false;
    bool FlipRightHorizontally = false;
    bool FlipRightVertically = false;
    bool UseTimestamps = false;
    bool SynchronizeTapes = false;
    bool RenderAudio = false;
    bool Deinterlace = false;
};

// The moniker display names of the video input devices that have a name (EnumCaptureDevices), in
// enumeration order; raises when the devices cannot be listed.
using TDeviceNameLister = std::function<std::vector<std::wstring>()>;
std::vector<std::wstring> ListCaptureDeviceNames();

// True when a configuration is stored whose two devices are both present among the listed devices
// (exact, case-sensitive names). Never raises: a value Load rejects or a failed listing gives false.
bool IsTwinloomConfigured(const TDeviceNameLister& listDevices = ListCaptureDeviceNames);
