// The configuration object against the shared settings key of the test prefix.
#include "app/ui/twinloom_config.h"
#include "app/winkit/exception.h"
#include "shared/tw_registry.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Checks how the configuration object writes the settings key, reads it back and judges whether it
// amounts to a usable setup. The tests share one real key under HKEY_CURRENT_USER, which the
// fixture deletes before and after each of them, so they must not run in parallel against the same
// user hive. Put and Get go straight to the registry API, so stored types and bytes are checked
// without relying on the class under test. A test usually saves the sample, damages or removes one
// value, and then looks at what Load and IsTwinloomConfigured make of it.
class ConfigTest : public ::testing::Test {
protected:
    // A missing key only makes the call return an error, which is ignored, so the first run needs
    // no preparation.
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, TWRegistryKey); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, TWRegistryKey); }

    // Creates the key when it is absent, so it also works right after SetUp. Type and size in
    // bytes are stored as given, without a check that they fit each other; the tests use this to
    // plant malformed values. A failed ASSERT leaves only this helper, not the calling test.
    static void Put(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, TWRegistryKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static void PutDword(const wchar_t* name, DWORD value) { Put(name, REG_DWORD, &value, sizeof value); }
    static void PutText(const wchar_t* name, const std::wstring& text) {
        Put(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    struct Value {
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
        bool exists = false;
    };
    // A value that cannot be read comes back with exists false and type REG_NONE; that includes
    // one larger than the 1024-byte buffer. RRF_NOEXPAND keeps a REG_EXPAND_SZ under its own type,
    // with its variables unexpanded.
    static Value Get(const wchar_t* name) {
        Value value;
        BYTE buffer[1024];
        DWORD size = sizeof buffer;
        if (RegGetValueW(HKEY_CURRENT_USER, TWRegistryKey, name, RRF_RT_ANY | RRF_NOEXPAND, &value.type, buffer,
                         &size) == ERROR_SUCCESS) {
            value.exists = true;
            value.data.assign(buffer, buffer + size);
        }
        return value;
    }
    // A missing value fails the type check, because its type is REG_NONE, and yields 0. The test
    // goes on after that, so an expected 0 cannot pass unnoticed for an absent value.
    static DWORD GetDword(const wchar_t* name) {
        Value value = Get(name);
        EXPECT_EQ(value.type, static_cast<DWORD>(REG_DWORD)) << "value " << NarrowText(name);
        DWORD number = 0;
        if (value.data.size() == 4) memcpy(&number, value.data.data(), 4);
        return number;
    }
    // What the capture filter adds to the key when it is destroyed.
    static void PutProcessingValues() {
        // Zeros are enough: Load asks that these values exist as numbers, not that they have a
        // particular size.
        for (const wchar_t* name : {TWRegGamma, TWRegSharpness, TWRegWhitelevel, TWRegBlacklevel, TWRegConvertToITU})
            PutDword(name, 0);
    }
    // The numbers differ from a new object's defaults, so a Load that skipped one would show. Of
    // each camera's two flips just one is set, so swapped value names would show too.
    static TTwinloomConfig Sample() {
        TTwinloomConfig config;
        config.Device1 = L"@device:sw:{left}";
        config.Device2 = L"@device:sw:{right}";
        config.Width = 640;
        config.Height = 480;
        config.Colorspace = 3;
        // The high half is 1, so a save or load that handled only 4 bytes would lose it. The low
        // half 0x00051615 is 333333.
        config.Framerate = 0x0000000100051615LL;
        config.Gamma = 12;
        config.Sharpness = 3;
        config.Whitelevel = 250;
        config.Blacklevel = 5;
        config.ConvertToITU = true;
        config.FlipLeftVertically = true;
        config.FlipRightHorizontally = true;
        config.UseTimestamps = true;
        config.Deinterlace = true;
        return config;
    }
    static TDeviceNameLister Devices(std::vector<std::wstring> names) {
        // The lambda holds its own copy of the names, so the lister stays valid after the argument
        // is gone.
        return [names] { return names; };
    }
};

TEST_F(ConfigTest, NewObjectHasTheDefaults) {
    TTwinloomConfig config;
    EXPECT_TRUE(config.Device1.empty());
    EXPECT_TRUE(config.Device2.empty());
    EXPECT_EQ(config.Width, 320);
    EXPECT_EQ(config.Height, 240);
    EXPECT_EQ(config.Colorspace, 1);
    EXPECT_EQ(config.Framerate, 0);
    EXPECT_EQ(config.Gamma, 10);
    EXPECT_EQ(config.Sharpness + config.Whitelevel + config.Blacklevel, 0);
    EXPECT_FALSE(config.ConvertToITU || config.FlipLeftHorizontally || config.FlipLeftVertically ||
                 config.FlipRightHorizontally || config.FlipRightVertically || config.UseTimestamps ||
                 config.SynchronizeTapes || config.RenderAudio || config.Deinterlace);
}

TEST_F(ConfigTest, SaveWritesEachValueWithItsTypeAndLoadReadsThemBack) {
    Sample().Save(false);
    Value device = Get(TWRegDevice1);
    EXPECT_EQ(device.type, static_cast<DWORD>(REG_SZ));
    // 17 characters and the terminating zero, two bytes each: 36 bytes.
    EXPECT_EQ(device.data.size(), (std::wstring(L"@device:sw:{left}").size() + 1) * sizeof(wchar_t));
    Value frameTime = Get(TWRegFramerate);
    EXPECT_EQ(frameTime.type, static_cast<DWORD>(REG_BINARY));
    // Lowest byte first: 0x00051615 becomes 15 16 05 00, and the high half 1 becomes 01 00 00 00.
    EXPECT_EQ(frameTime.data, (std::vector<BYTE>{0x15, 0x16, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(GetDword(TWRegColorspace), 3u);
    EXPECT_EQ(GetDword(TWRegWidth), 640u);
    EXPECT_EQ(GetDword(TWRegFlipLeftVertically), 1u);
    EXPECT_EQ(GetDword(TWRegFlipLeftHorizontally), 0u);
    EXPECT_EQ(GetDword(TWRegConvertToITU), 1u);

    TTwinloomConfig loaded;
    loaded.Load();
    TTwinloomConfig expected = Sample();
    EXPECT_EQ(loaded.Device1, expected.Device1);
    EXPECT_EQ(loaded.Device2, expected.Device2);
    EXPECT_EQ(loaded.Width, 640);
    EXPECT_EQ(loaded.Height, 480);
    EXPECT_EQ(loaded.Colorspace, 3);
    EXPECT_EQ(loaded.Framerate, expected.Framerate);
    EXPECT_EQ(loaded.Gamma, 12);
    EXPECT_EQ(loaded.Sharpness, 3);
    EXPECT_EQ(loaded.Whitelevel, 250);
    EXPECT_EQ(loaded.Blacklevel, 5);
    EXPECT_TRUE(loaded.ConvertToITU);
    EXPECT_TRUE(loaded.FlipLeftVertically);
    EXPECT_TRUE(loaded.FlipRightHorizontally);
    EXPECT_FALSE(loaded.FlipLeftHorizontally);
    EXPECT_FALSE(loaded.FlipRightVertically);
    EXPECT_TRUE(loaded.UseTimestamps);
    EXPECT_FALSE(loaded.SynchronizeTapes);
    EXPECT_FALSE(loaded.RenderAudio);
    EXPECT_TRUE(loaded.Deinterlace);
}

TEST_F(ConfigTest, SaveWithoutImageSettingsLeavesTheProcessingValuesAlone) {
    // 7 and 0 differ from the sample's 12 and true, so an overwrite would show. Sharpness is left
    // out on purpose: Save(true) must not create a missing value either.
    PutDword(TWRegGamma, 7);
    PutDword(TWRegConvertToITU, 0);
    Sample().Save(true);
    EXPECT_EQ(GetDword(TWRegGamma), 7u);
    EXPECT_EQ(GetDword(TWRegConvertToITU), 0u);
    EXPECT_FALSE(Get(TWRegSharpness).exists);
    Sample().Save(false);
    EXPECT_EQ(GetDword(TWRegGamma), 12u);
    EXPECT_EQ(GetDword(TWRegConvertToITU), 1u);
    EXPECT_EQ(GetDword(TWRegSharpness), 3u);
}

TEST_F(ConfigTest, NoKeyLoadsNothingAndRaisesNothing) {
    TTwinloomConfig config;
    // 99 is neither the default nor the sample's width, which proves that Load leaves the fields
    // alone instead of resetting them to defaults.
    config.Width = 99;
    EXPECT_NO_THROW(config.Load());
    EXPECT_EQ(config.Width, 99);
    EXPECT_FALSE(IsTwinloomConfigured(Devices({L"a", L"b"})));
}

TEST_F(ConfigTest, WhatTheWizardSavesLoadsOnlyOnceTheFilterHasAddedItsProcessingValues) {
    Sample().Save(true);
    // Declared outside the try block, because the fields are examined after the exception.
    TTwinloomConfig config;
    try {
        config.Load();
        FAIL() << "Load accepted a key without \"Gamma\"";
    } catch (const ERegistryException& error) {
        // The message has to name the value that was rejected.
        EXPECT_NE(error.Message().find(L"Gamma"), std::wstring::npos) << NarrowText(error.Message());
    }
    // The values read before the first rejected one stay read.
    EXPECT_EQ(config.Device1, L"@device:sw:{left}");
    // The default is false, so this flag was read from the key before Gamma stopped the load. A
    // failed Load thus leaves the object partly filled.
    EXPECT_TRUE(config.Deinterlace);
    // Both devices are listed, so only the failed load can make this false; the exception does not
    // reach the caller.
    EXPECT_FALSE(IsTwinloomConfigured(Devices({L"@device:sw:{left}", L"@device:sw:{right}"})));
    PutProcessingValues();
    EXPECT_TRUE(IsTwinloomConfigured(Devices({L"@device:sw:{left}", L"@device:sw:{right}"})));
}

TEST_F(ConfigTest, FrameTimeReadsFromEveryStoredForm) {
    struct Case {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
        bool raises;
        int64_t expected;  // starting from 0x1111111122222222
    };
    // The halves differ, so a partial read is visible: 4 bytes replace 22222222 with 00051615 and
    // leave 11111111 above it.
    const int64_t start = 0x1111111122222222LL;
    const std::vector<BYTE> eight = {0x15, 0x16, 0x05, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"REG_QWORD as the filter writes it", REG_QWORD, eight, false, 333333},
        {"REG_BINARY of 8 bytes", REG_BINARY, eight, false, 333333},
        {"REG_BINARY of 4 bytes sets only the low half", REG_BINARY, {0x15, 0x16, 0x05, 0}, false,
         0x1111111100051615LL},
        {"REG_BINARY of 9 bytes", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8, 9}, true, 0},
        {"REG_DWORD", REG_DWORD, {0x15, 0x16, 0x05, 0}, true, 0},
        {"REG_SZ", REG_SZ, {'1', 0, 0, 0}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteTreeW(HKEY_CURRENT_USER, TWRegistryKey);
        // A complete key first, so that the frame time planted next is the only thing Load could
        // object to.
        Sample().Save(false);
        Put(TWRegFramerate, c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
        TTwinloomConfig config;
        config.Framerate = start;
        if (c.raises) {
            EXPECT_THROW(config.Load(), ERegistryException);
            // A rejected value must not have touched the field, not even its low half.
            EXPECT_EQ(config.Framerate, start);
        } else {
            EXPECT_NO_THROW(config.Load());
            EXPECT_EQ(config.Framerate, c.expected);
        }
    }
    // Missing: the field keeps its value and the rest is read.
    RegDeleteTreeW(HKEY_CURRENT_USER, TWRegistryKey);
    Sample().Save(false);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, TWRegistryKey, TWRegFramerate);
    TTwinloomConfig config;
    config.Framerate = start;
    EXPECT_NO_THROW(config.Load());
    EXPECT_EQ(config.Framerate, start);
    // 12 is the sample's value and not the default 10, so the load went on despite the missing
    // frame time. A missing Gamma, by contrast, raises.
    EXPECT_EQ(config.Gamma, 12);
}

TEST_F(ConfigTest, NumbersAndFlagsMustBeFourByteDwords) {
    Sample().Save(false);
    // The low byte of 0x200 is zero, so a flag cut down to one byte would wrongly read as false.
    PutDword(TWRegRenderAudio, 0x200);
    TTwinloomConfig config;
    config.Load();
    EXPECT_TRUE(config.RenderAudio) << "any non-zero number is true";

    struct Case {
        const wchar_t* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    // The first case has the right size of 4 bytes and fails by its type alone. The last would
    // give a valid 1 if only its low half were read, yet it must be rejected.
    const Case rejected[] = {
        {TWRegColorspace, REG_SZ, {'3', 0, 0, 0}},
        {TWRegWidth, REG_SZ, {'6', 0, '4', 0, '0', 0, 0, 0}},
        {TWRegHeight, REG_BINARY, {1, 0, 0, 0, 0, 0, 0, 0}},
        {TWRegDeinterlace, REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : rejected) {
        SCOPED_TRACE(NarrowText(c.name));
        RegDeleteTreeW(HKEY_CURRENT_USER, TWRegistryKey);
        Sample().Save(false);
        Put(c.name, c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
        TTwinloomConfig loaded;
        EXPECT_THROW(loaded.Load(), ERegistryException);
        EXPECT_FALSE(IsTwinloomConfigured(Devices({L"@device:sw:{left}", L"@device:sw:{right}"})));
    }
}

TEST_F(ConfigTest, DeviceNamesReadAsTextUpToTheFirstZeroAndOtherTypesRaise) {
    Sample().Save(false);
    // sizeof covers the text behind the inner zero as well: 17 + 1 + 4 + 1 characters, 46 bytes.
    // Load must stop at the first zero and drop the tail.
    const wchar_t expandable[] = L"@device:sw:{left}\0tail";
    Put(TWRegDevice1, REG_EXPAND_SZ, expandable, sizeof expandable);
    // With size 0 no bytes are stored, not even a terminating zero, and Load must still accept the
    // value.
    Put(TWRegDevice2, REG_SZ, L"", 0);
    TTwinloomConfig config;
    config.Load();
    EXPECT_EQ(config.Device1, L"@device:sw:{left}");
    EXPECT_EQ(config.Device2, L"");
    EXPECT_FALSE(IsTwinloomConfigured(Devices({L"@device:sw:{left}", L""})));
    PutDword(TWRegDevice2, 1);
    EXPECT_THROW(config.Load(), ERegistryException);
}

TEST_F(ConfigTest, ConfiguredOnlyWhenBothDevicesArePresentByTheirExactNames) {
    Sample().Save(false);
    const std::wstring left = L"@device:sw:{left}", right = L"@device:sw:{right}";
    // Neither the order of the listing nor an additional device matters.
    EXPECT_TRUE(IsTwinloomConfigured(Devices({L"@device:sw:{other}", right, left})));
    EXPECT_FALSE(IsTwinloomConfigured(Devices({left}))) << "right device unplugged";
    EXPECT_FALSE(IsTwinloomConfigured(Devices({left, L"@device:sw:{RIGHT}"}))) << "names differ in case";
    EXPECT_FALSE(IsTwinloomConfigured(Devices({})));
    // The lister itself raises here; the answer must be false rather than an exception.
    EXPECT_FALSE(IsTwinloomConfigured([]() -> std::vector<std::wstring> {
        throw EOleSysError(E_FAIL);
    })) << "a failed device listing";
    // The same device for both eyes is found once and counts for both.
    TTwinloomConfig same = Sample();
    same.Device2 = left;
    same.Save(false);
    EXPECT_TRUE(IsTwinloomConfigured(Devices({left})));
}

TEST_F(ConfigTest, SystemDeviceListingAnswersWithoutRaising) {
    // COM has to be entered on this thread before devices are listed. S_FALSE, for a thread
    // already initialised, also passes and likewise needs the CoUninitialize at the end.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    EXPECT_NO_THROW(ListCaptureDeviceNames());
    Sample().Save(false);
    // Without an argument the function uses its default lister. The key is complete, processing
    // values included, so the false answer comes from the devices.
    EXPECT_FALSE(IsTwinloomConfigured()) << "no device of the sample's names in the prefix";
    CoUninitialize();
}

}  // namespace
