// The video input devices of the system and the formats a device's capture pin offers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/toolkit/toolkit_platform.h"

struct TCaptureDevice {
    std::wstring Name;  // "FriendlyName", else "Description"
    ComPtr<IMoniker> Moniker;
};

struct TCaptureFormat {
    TCaptureFormat() = default;
    TCaptureFormat(uint32_t fourCC, int width, int height, int bitCount)
        : FourCC(fourCC), BitCount(bitCount), Width(width), Height(height) {}
    bool Equals(const TCaptureFormat& other) const {
        return FourCC == other.FourCC && Width == other.Width && Height == other.Height && BitCount == other.BitCount;
    }
    std::unique_ptr<TCaptureFormat> Clone() const { return std::make_unique<TCaptureFormat>(*this); }

    uint32_t FourCC = 0;  // 0: uncompressed RGB
    int BitCount = 0;
    int Width = 0;
    int Height = 0;  // as the device states it (negative for top-down formats)
};

using TCaptureDeviceList = std::vector<std::unique_ptr<TCaptureDevice>>;
using TCaptureFormatList = std::vector<std::unique_ptr<TCaptureFormat>>;

// Every device with a name, in enumeration order; an empty category gives an empty list. Raises
// EEnumDevices when the system device enumerator cannot be made.
TCaptureDeviceList EnumCaptureDevices();
// The FORMAT_VideoInfo video types of the device's capture pin, in the pin's order, duplicates kept;
// for a transport-stream pin six fixed formats. Raises ECreateGraph when the device cannot be made.
TCaptureFormatList EnumCaptureFormats(const TCaptureDevice& device);
// The moniker's display name ("" when it cannot be read).
std::wstring GetCaptureDeviceName(const TCaptureDevice& device);
// The FourCC's characters, or "RGB 32", "RGB 24", "RGB 16", "RGB 8", "RGB" by bit count.
std::wstring GetColorspaceName(const TCaptureFormat& format);

// The video header of a FORMAT_VideoInfo type, or of the bitmap header inside a FORMAT_VideoInfo2 one;
// NULL when the format block is missing or shorter than its header.
const BITMAPINFOHEADER* VideoBitmapHeader(const AM_MEDIA_TYPE& type);
