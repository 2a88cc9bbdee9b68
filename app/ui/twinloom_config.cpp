/*
 * Keeps the capture settings as named values under one registry key of the current user. Save and
 * Load pair each field with the same value name and type, so a change to one needs its counterpart
 * in the other. IsTwinloomConfigured loads a fresh configuration and looks for its two devices in
 * the list that a supplied function returns.
 */
#include "app/ui/twinloom_config.h"

#include "app/winkit/registry.h"
#include "shared/tw_registry.h"

namespace {

std::wstring KeyPath() { return std::wstring(L"\\") + TWRegistryKey; }

}  // namespace

void TTwinloomConfig::Save(bool skipImageSettings) {
    TRegistry registry(KEY_ALL_ACCESS);
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKey(KeyPath(), true)) return;
    registry.WriteString(TWRegDevice1, Device1);
    registry.WriteString(TWRegDevice2, Device2);
    registry.WriteInteger(TWRegColorspace, Colorspace);
    registry.WriteInteger(TWRegWidth, Width);
    registry.WriteInteger(TWRegHeight, Height);
    // Eight bytes, little-endian, as the filter library reads it.
    uint8_t frameTime[8];
    // Byte i takes bits 8i to 8i + 7: a Framerate of 333667 (hex 51763) is stored as 63 17 05
    // followed by five zero bytes.
    for (int i = 0; i < 8; ++i) frameTime[i] = static_cast<uint8_t>(static_cast<uint64_t>(Framerate) >> (8 * i));
    registry.WriteBinaryData(TWRegFramerate, frameTime, sizeof frameTime);
    registry.WriteBool(TWRegUseTimestamps, UseTimestamps);
    registry.WriteBool(TWRegSynchronizeTapes, SynchronizeTapes);
    registry.WriteBool(TWRegRenderAudio, RenderAudio);
    registry.WriteBool(TWRegDeinterlace, Deinterlace);
    registry.WriteBool(TWRegFlipLeftHorizontally, FlipLeftHorizontally);
    registry.WriteBool(TWRegFlipLeftVertically, FlipLeftVertically);
    registry.WriteBool(TWRegFlipRightHorizontally, FlipRightHorizontally);
    registry.WriteBool(TWRegFlipRightVertically, FlipRightVertically);
    // When skipped, the values already in the key stay untouched rather than being reset to this
    // object's fields.
    if (!skipImageSettings) {
        registry.WriteInteger(TWRegGamma, Gamma);
        registry.WriteInteger(TWRegSharpness, Sharpness);
        registry.WriteInteger(TWRegWhitelevel, Whitelevel);
        registry.WriteInteger(TWRegBlacklevel, Blacklevel);
        registry.WriteBool(TWRegConvertToITU, ConvertToITU);
    }
    registry.CloseKey();
}

void TTwinloomConfig::Load() {
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(KeyPath())) return;
    Device1 = registry.ReadString(TWRegDevice1);
    Device2 = registry.ReadString(TWRegDevice2);
    Colorspace = registry.ReadInteger(TWRegColorspace);
    Width = registry.ReadInteger(TWRegWidth);
    Height = registry.ReadInteger(TWRegHeight);
    // At most eight bytes into the low-order bytes of the field; a missing value leaves it.
    uint8_t frameTime[8];
    // The buffer starts with the current field, so a shorter stored value replaces only the low
    // bytes: four stored bytes leave the upper four as they were.
    for (int i = 0; i < 8; ++i) frameTime[i] = static_cast<uint8_t>(static_cast<uint64_t>(Framerate) >> (8 * i));
    if (registry.ReadBinaryData(TWRegFramerate, frameTime, sizeof frameTime) > 0) {
        uint64_t value = 0;
        // Widened before the shift, because shifting a 32-bit int by 32 or more is undefined.
        for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(frameTime[i]) << (8 * i);
        Framerate = static_cast<int64_t>(value);
    }
    UseTimestamps = registry.ReadBool(TWRegUseTimestamps);
    SynchronizeTapes = registry.ReadBool(TWRegSynchronizeTapes);
    RenderAudio = registry.ReadBool(TWRegRenderAudio);
    Deinterlace = registry.ReadBool(TWRegDeinterlace);
    Gamma = registry.ReadInteger(TWRegGamma);
    Sharpness = registry.ReadInteger(TWRegSharpness);
    Whitelevel = registry.ReadInteger(TWRegWhitelevel);
    Blacklevel = registry.ReadInteger(TWRegBlacklevel);
    ConvertToITU = registry.ReadBool(TWRegConvertToITU);
    FlipLeftHorizontally = registry.ReadBool(TWRegFlipLeftHorizontally);
    FlipLeftVertically = registry.ReadBool(TWRegFlipLeftVertically);
    FlipRightHorizontally = registry.ReadBool(TWRegFlipRightHorizontally);
    FlipRightVertically = registry.ReadBool(TWRegFlipRightVertically);
    registry.CloseKey();
}

bool IsTwinloomConfigured(const TDeviceNameLister& listDevices) {
    try {
        TTwinloomConfig config;
        config.Load();
        // Both names are empty in a new configuration, so a key that could not be opened ends
        // here, before the devices are listed.
        if (config.Device1.empty() || config.Device2.empty()) return false;
        bool found1 = false, found2 = false;
        for (const std::wstring& name : listDevices()) {
            if (name == config.Device1) found1 = true;
            // Tested independently of the first name: if both settings name the same device, one
            // listed entry satisfies both.
            if (name == config.Device2) found2 = true;
            if (found1 && found2) break;
        }
        return found1 && found2;
    } catch (...) {
        // Covers errors from both Load and the listing, so a missing or mistyped value simply
        // counts as not configured.
        return false;
    }
}
