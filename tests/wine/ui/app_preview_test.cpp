// Journey 3: the live preview of the real Twinloom.exe on the virtual cameras: the automatic load of a
// configured device, the DriverLoaded flag, and the crash flag after a killed run.
#include <gtest/gtest.h>

#include <string>

#include "app/ui/command_ids.h"
#include "app/winkit/exception.h"
#include "app_process.h"
#include "shared/tw_registry.h"
#include "support/window_capture.h"

namespace {

const wchar_t kCameras[] = L"@device:sw:{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\";

void PutDword(const wchar_t* name, DWORD value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, TWRegistryKey, name, REG_DWORD, &value, sizeof value);
}

void PutText(const wchar_t* name, const std::wstring& text) {
    RegSetKeyValueW(HKEY_CURRENT_USER, TWRegistryKey, name, REG_SZ, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

DWORD ReadDriverLoaded() {
    DWORD value = 7, size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, TWRegistryKey, TWRegDriverLoaded, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return 7;
    return value;
}

class AppPreview : public ::testing::Test {
protected:
    void SetUp() override {
        m_wasRegistered = CaptureFilterRegistered();
        ASSERT_EQ(CallRegistrationEntry(BinFolder() + L"TwTestDevices.dll", true), S_OK);
        RegDeleteTreeW(HKEY_CURRENT_USER, TWRegistryKey);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, TWRegistryKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        // Configured for the two virtual cameras, with the values the capture filter adds.
        PutText(TWRegDevice1, std::wstring(kCameras) + L"TwVirtualCamA");
        PutText(TWRegDevice2, std::wstring(kCameras) + L"TwVirtualCamB");
        PutDword(TWRegWidth, 640);
        PutDword(TWRegHeight, 480);
        PutDword(TWRegColorspace, 1);
        for (const wchar_t* name : {TWRegUseTimestamps, TWRegSynchronizeTapes, TWRegRenderAudio, TWRegDeinterlace,
                                    TWRegFlipLeftHorizontally, TWRegFlipLeftVertically, TWRegFlipRightHorizontally,
                                    TWRegFlipRightVertically, TWRegSharpness, TWRegWhitelevel, TWRegBlacklevel,
                                    TWRegConvertToITU}) {
            PutDword(name, 0);
        }
        PutDword(TWRegGamma, 10);
        m_folder = FreshFolder(L"twui-preview");
        for (const wchar_t* file : {L"Twinloom.exe", L"Twinloom.dll", L"TwinloomElevated.dll"})
            ASSERT_TRUE(CopyBeside(file, m_folder));
        ASSERT_EQ(CallRegistrationEntry(m_folder + L"Twinloom.dll", true), S_OK);
    }
    void TearDown() override {
        m_app.Kill();
        CallRegistrationEntry(m_folder + L"Twinloom.dll", false);
        if (m_wasRegistered) CallRegistrationEntry(BinFolder() + L"Twinloom.dll", true);
        RegDeleteTreeW(HKEY_CURRENT_USER, TWRegistryKey);
    }
    // Waits for the preview; a box instead of it is a failure with the box's text.
    bool WaitForPreview(AppProcess& app) {
        bool ready = WaitUntil(
            [&] {
                std::wstring status = app.StatusText();
                return app.FindWindowOfClass(L"#32770") || (!status.empty() && status.rfind(L"Driver not", 0) != 0);
            },
            30000);
        if (auto box = app.WaitForMessageBox(200)) {
            std::wstring text = box->text;
            app.Answer(*box, IDOK);
            ADD_FAILURE() << "the program says: " << NarrowText(text);
            return false;
        }
        EXPECT_TRUE(ready) << "no preview; status " << NarrowText(app.StatusText());
        return ready;
    }

    AppProcess m_app;
    std::wstring m_folder;
    bool m_wasRegistered = false;
};

TEST_F(AppPreview, ConfiguredDeviceLoadsAtStartAndAKilledRunLeavesTheFlag) {
    ASSERT_TRUE(m_app.Start(m_folder));
    ASSERT_NE(m_app.WaitForWindow(TW_CLASS_MAIN_FORM), nullptr);
    ASSERT_TRUE(WaitForPreview(m_app));
    EXPECT_EQ(m_app.StatusText(), L"640 x 480, YUY2 (YUV 4:2:2)");
    EXPECT_EQ(ReadDriverLoaded(), 1u);
    EXPECT_TRUE(m_app.ToolButtonEnabled(cmdPlay));
    EXPECT_TRUE(m_app.ToolButtonEnabled(cmdRecord));
    EXPECT_FALSE(m_app.ToolButtonEnabled(cmdFastForward)) << "webcams have no transport";
    CaptureWindowToPng(m_app.MainWindow(), ScreenshotPath(L"main_window_preview"));

    // A run that ends while loaded leaves the flag: the next start loads nothing by itself.
    m_app.Kill();
    EXPECT_EQ(ReadDriverLoaded(), 1u);
    AppProcess again;
    ASSERT_TRUE(again.Start(m_folder));
    ASSERT_NE(again.WaitForWindow(TW_CLASS_MAIN_FORM), nullptr);
    EXPECT_TRUE(again.WaitForStatus(L"Driver not loaded")) << NarrowText(again.StatusText());
    again.Command(cmdLoad);
    ASSERT_TRUE(WaitForPreview(again));
    again.Command(cmdUnload);
    EXPECT_TRUE(again.WaitForStatus(L"Driver not loaded"));
    EXPECT_EQ(ReadDriverLoaded(), 0u);
    EXPECT_TRUE(again.Quit());
}

}  // namespace
