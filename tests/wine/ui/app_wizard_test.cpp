// Journey 2: the configuration wizard of the real Twinloom.exe on the virtual cameras. At the first
// start it opens by itself and leads through its four pages (the devices without the stereo device
// itself, the formats both cameras offer, a test window, the frame-rate check); its choices reach the
// registry and the live preview. A cancelled wizard leaves every value of the key as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/command_ids.h"
#include "app_journey.h"
#include "shared/tw_registry.h"
#include "support/window_capture.h"
#include "winkit_text.h"

namespace {

// --- The settings key

// Every value of the key, as "name = type value" lines in the key's order, readable in a failure.
std::wstring DescribeSettings() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, TWRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return L"<no key>";
    std::map<std::wstring, std::wstring> lines;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256, type = 0;
        std::vector<BYTE> data(8192);
        DWORD size = static_cast<DWORD>(data.size());
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
        std::wstring value;
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            value = L"text \"" + std::wstring(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t)) +
                    L"\"";
        } else if (type == REG_DWORD && size == 4) {
            DWORD number;
            std::memcpy(&number, data.data(), 4);
            value = L"number " + std::to_wstring(number);
        } else {
            value = L"type " + std::to_wstring(type) + L", bytes";
            for (DWORD i = 0; i < size; ++i) value += L" " + std::to_wstring(data[i]);
        }
        lines[std::wstring(name, nameLength)] = value;
    }
    RegCloseKey(key);
    std::wstring text;
    for (const auto& [name, value] : lines) text += name + L" = " + value + L"\n";
    return text;
}

std::optional<DWORD> ReadNumber(const wchar_t* name) {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, TWRegistryKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::wstring ReadText(const wchar_t* name) {
    wchar_t text[512] = {};
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_CURRENT_USER, TWRegistryKey, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return text;
}

// The frame duration as the application stores it: exactly 8 bytes of REG_BINARY.
std::optional<int64_t> ReadFramerate() {
    BYTE data[16];
    DWORD type = 0, size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, TWRegistryKey, TWRegFramerate, RRF_RT_ANY, &type, data, &size) !=
            ERROR_SUCCESS ||
        type != REG_BINARY || size != 8)
        return std::nullopt;
    int64_t value;
    std::memcpy(&value, data, 8);
    return value;
}

// --- The wizard's controls, across the process boundary

struct IdSearch {
    int id;
    HWND found;
};

BOOL CALLBACK FindById(HWND child, LPARAM data) {
    auto* search = reinterpret_cast<IdSearch*>(data);
    if (GetDlgCtrlID(child) != search->id) return TRUE;
    search->found = child;
    return FALSE;
}

// The control of that id at any depth of the window.
HWND ControlOf(HWND window, int id) {
    IdSearch search{id, nullptr};
    EnumChildWindows(window, FindById, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

std::vector<std::wstring> ComboItems(HWND combo) {
    std::vector<std::wstring> items;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
        std::wstring item(length > 0 ? length : 0, L'\0');
        if (length > 0) SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
        items.push_back(item);
    }
    return items;
}

// Selects the first item of that text as a user's pick does: the selection, then its notice to the
// box's parent.
bool ChooseComboItem(HWND combo, const std::wstring& text) {
    const std::vector<std::wstring> items = ComboItems(combo);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] != text) continue;
        SendMessageW(combo, CB_SETCURSEL, i, 0);
        SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo));
        return SendMessageW(combo, CB_GETCURSEL, 0, 0) == static_cast<LRESULT>(i);
    }
    return false;
}

bool Checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Clicks a check box or radio button of the window by its caption and waits until it shows the check.
bool Check(HWND window, const wchar_t* caption) {
    HWND button = AppProcess::FindChild(window, L"Button", caption);
    return button && AppProcess::ClickButton(window, caption) && WaitUntil([&] { return Checked(button); }, 5000);
}

// Clicks an enabled button (posted: the click may open a modal loop of its own).
bool Press(HWND button) {
    if (!button || !WaitUntil([&] { return IsWindowEnabled(button) != FALSE; }, 5000)) return false;
    PostMessageW(button, BM_CLICK, 0, 0);
    return true;
}

std::vector<std::wstring> ListRows(const AppProcess& app, HWND list) {
    std::vector<std::wstring> rows;
    for (int row = 0;; ++row) {
        std::wstring caption = app.ListRowText(list, row);
        if (caption.empty()) return rows;
        rows.push_back(caption);
    }
}

int SelectedRow(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED)); }

BOOL CALLBACK NoteUnpainted(HWND child, LPARAM unpainted) {
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) *reinterpret_cast<bool*>(unpainted) = true;
    return TRUE;
}

// A screenshot for a person to look at, once the window and its children have painted themselves
// anew: a window that has just been shown or sized leaves parts of the screen stale until then.
void Screenshot(HWND window, const wchar_t* name) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    WaitUntil(
        [&] {
            bool unpainted = GetUpdateRect(window, nullptr, FALSE) != FALSE;
            EnumChildWindows(window, NoteUnpainted, reinterpret_cast<LPARAM>(&unpainted));
            return !unpainted;
        },
        5000);
    CaptureWindowToPng(window, ScreenshotPath(name));
}

std::string Lines(const std::vector<std::wstring>& texts) {
    std::wstring all;
    for (const std::wstring& text : texts) all += L"\n  " + text;
    return NarrowText(all);
}

// --- The journey

class AppWizard : public AppJourney {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RegisterTestDevices());
        RegDeleteTreeW(HKEY_CURRENT_USER, TWRegistryKey);
        // The library of the build folder goes: each test registers its own program folder's.
        ASSERT_TRUE(SUCCEEDED(CallRegistrationEntry(BinFolder() + L"Twinloom.dll", false)));
        ASSERT_NO_FATAL_FAILURE(CopyProgram(L"twui-wizard"));
        // The install object beside this program, so that it installs this folder's library.
        RemoveInstallObjectRegistration();
        ASSERT_EQ(CallRegistrationEntry(m_folder + L"TwinloomElevated.dll", true), S_OK);
    }
    void TearDown() override {
        AppJourney::TearDown();
        CallRegistrationEntry(BinFolder() + L"TwinloomElevated.dll", true);
    }

    HWND WaitForWizard() {
        HWND wizard = m_app.WaitForWindow(TW_CLASS_CONFIG_WIZARD_FORM, 30000);
        EXPECT_NE(wizard, nullptr) << "no configuration wizard";
        return wizard;
    }
    // Page 1 to page 2: the two cameras in the boxes (B on the left, so that the choice differs from
    // the boxes' first two entries), then Next.
    void ChooseCameras(HWND wizard) {
        HWND left = ControlOf(wizard, idWizardLeftDeviceCombo);
        HWND right = ControlOf(wizard, idWizardRightDeviceCombo);
        ASSERT_TRUE(left && right) << "the device boxes have not their ids";
        ASSERT_TRUE(ChooseComboItem(left, L"Virtual Camera B")) << Lines(ComboItems(left));
        ASSERT_TRUE(ChooseComboItem(right, L"Virtual Camera A")) << Lines(ComboItems(right));
        ASSERT_TRUE(Press(ControlOf(wizard, idWizardNextButton))) << "Next stays disabled with two cameras";
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(ControlOf(wizard, idWizardFormatListView)) != FALSE; }))
            << "the formats page does not come";
    }
    // On page 2: the list row of that caption.
    void ChooseFormat(HWND wizard, const std::wstring& caption) {
        HWND list = ControlOf(wizard, idWizardFormatListView);
        const std::vector<std::wstring> rows = ListRows(m_app, list);
        for (size_t row = 0; row < rows.size(); ++row) {
            if (rows[row] != caption) continue;
            ASSERT_TRUE(m_app.SelectListRow(list, static_cast<int>(row)));
            ASSERT_TRUE(WaitUntil([&] { return SelectedRow(list) == static_cast<int>(row); }, 5000));
            return;
        }
        FAIL() << "no format " << NarrowText(caption) << " among" << Lines(rows);
    }
    // From page 2 with the defaults of pages 3 and 4 to the end of the wizard.
    void FinishFromFormats(HWND wizard) {
        HWND next = ControlOf(wizard, idWizardNextButton);
        ASSERT_TRUE(Press(next));
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(ControlOf(wizard, idWizardFramerateEdit)) != FALSE; }));
        ASSERT_TRUE(Press(next));
        ASSERT_TRUE(WaitUntil([&] { return TextOf(next) == L"&Finish"; }));
        ASSERT_TRUE(Press(next));
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(wizard) || !IsWindowVisible(wizard); })) << "no end on Finish";
    }
};

TEST_F(AppWizard, FirstStartLeadsThroughTheWizardToTheRegistryAndThePreview) {
    // The capture device is installed, nothing is configured: the wizard opens by itself.
    ASSERT_EQ(CallRegistrationEntry(m_folder + L"Twinloom.dll", true), S_OK);
    ASSERT_TRUE(m_app.Start(m_folder));
    ASSERT_NE(m_app.WaitForWindow(TW_CLASS_MAIN_FORM), nullptr);
    HWND wizard = WaitForWizard();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(TextOf(wizard), L"Configuration Wizard");
    EXPECT_EQ(GetWindow(wizard, GW_OWNER), m_app.MainWindow());
    EXPECT_FALSE(IsWindowEnabled(m_app.MainWindow())) << "the wizard is modal";

    // Page 1: every camera in both boxes, the stereo device itself in neither.
    HWND left = ControlOf(wizard, idWizardLeftDeviceCombo);
    HWND right = ControlOf(wizard, idWizardRightDeviceCombo);
    ASSERT_TRUE(left && right);
    const std::vector<std::wstring> devices = ComboItems(left);
    EXPECT_EQ(ComboItems(right), devices);
    for (const wchar_t* camera : {L"Virtual Camera A", L"Virtual Camera B"})
        EXPECT_NE(std::find(devices.begin(), devices.end(), camera), devices.end()) << Lines(devices);
    EXPECT_EQ(std::find(devices.begin(), devices.end(), L"Twinloom"), devices.end()) << Lines(devices);
    EXPECT_FALSE(IsWindowEnabled(ControlOf(wizard, idWizardBackButton)));
    Screenshot(wizard, L"app_wizard_page1_devices");
    ChooseCameras(wizard);
    if (HasFatalFailure()) return;

    // Page 2: what both cameras offer, in rank order and the larger size first, the first selected;
    // the compressed format both offer adds no second RGB 32 of its size.
    HWND list = ControlOf(wizard, idWizardFormatListView);
    ASSERT_TRUE(WaitUntil([&] { return !m_app.ListRowText(list, 0).empty(); }));
    EXPECT_EQ(ListRows(m_app, list), (std::vector<std::wstring>{
                                         L"HDYC, 640 x 480 pixels, 16 bits per pixel",
                                         L"YUY2, 640 x 480 pixels, 16 bits per pixel",
                                         L"YUY2, 320 x 240 pixels, 16 bits per pixel",
                                         L"UYVY, 640 x 480 pixels, 16 bits per pixel",
                                         L"RGB 32, 640 x 480 pixels, 32 bits per pixel",
                                         L"RGB 24, 640 x 480 pixels, 24 bits per pixel",
                                         L"RGB 24, 320 x 240 pixels, 24 bits per pixel",
                                     }));
    EXPECT_EQ(SelectedRow(list), 0);
    ChooseFormat(wizard, L"YUY2, 640 x 480 pixels, 16 bits per pixel");
    if (HasFatalFailure()) return;
    Screenshot(wizard, L"app_wizard_page2_formats");

    // The left camera alone in the chosen format, in a window of its own.
    ASSERT_TRUE(Press(ControlOf(wizard, idWizardTestLeftButton)));
    HWND test = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] { return (test = m_app.FindWindowOfClass(TW_CLASS_TEST_DEVICE_FORM)) || m_app.FindWindowOfClass(L"#32770"); },
        30000))
        << "no test window";
    ASSERT_NE(test, nullptr) << "the test failed: " << NarrowText(m_app.WaitForMessageBox(200).value_or(MessageBoxSeen{}).text);
    EXPECT_EQ(TextOf(test), L"Virtual Camera B (640 x 480, YUY2)");
    // The window shows before it takes the picture's size.
    RECT client{};
    WaitUntil([&] { return GetClientRect(test, &client) && client.right >= 640 && client.bottom >= 480; }, 5000);
    const int border = client.right - 640;
    EXPECT_TRUE((border == 0 || border == 2) && client.bottom - 480 == border)
        << "client " << client.right << " x " << client.bottom << " for a picture of 640 x 480";
    EXPECT_EQ(GetWindow(test, GW_OWNER), m_app.MainWindow());
    Screenshot(test, L"app_wizard_test_left_device");
    // Closed by the user; the right camera's window stays open until the wizard leaves the page.
    PostMessageW(test, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(test); })) << "the test window does not close";
    ASSERT_TRUE(Press(ControlOf(wizard, idWizardTestRightButton)));
    test = m_app.WaitForWindow(TW_CLASS_TEST_DEVICE_FORM, 30000);
    ASSERT_NE(test, nullptr) << "no test window for the right camera";
    EXPECT_EQ(TextOf(test), L"Virtual Camera A (640 x 480, YUY2)");

    // Page 3: the flips, and the frame rate, which must be a number above 0.
    HWND next = ControlOf(wizard, idWizardNextButton);
    ASSERT_TRUE(Press(next));
    HWND rate = ControlOf(wizard, idWizardFramerateEdit);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(rate) != FALSE; })) << "the frame-rate page does not come";
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(test); })) << "the frame-rate page leaves a test window open";
    EXPECT_TRUE(IsWindowEnabled(rate)) << "webcams have a frame rate to choose";
    EXPECT_TRUE(Checked(AppProcess::FindChild(wizard, L"Button", L"Use default frame rate")));
    ASSERT_TRUE(Check(wizard, L"Flip left image horizontally"));
    ASSERT_TRUE(Check(wizard, L"Flip right image vertically"));
    ASSERT_TRUE(Check(wizard, L"Prefer the following frame rate:"));
    for (const wchar_t* invalid : {L"", L"fast", L"0", L"-25"}) {
        SendMessageW(rate, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(invalid));
        ASSERT_TRUE(Press(next));
        auto box = m_app.WaitForMessageBox();
        ASSERT_TRUE(box) << "no warning for the rate \"" << NarrowText(invalid) << "\"";
        EXPECT_EQ(box->caption, L"Twinloom");
        EXPECT_EQ(box->text, L"Please enter a valid frame rate!");
        EXPECT_TRUE(box->warningIcon) << "for \"" << NarrowText(invalid) << "\"";
        EXPECT_EQ(box->owner, wizard);
        ASSERT_TRUE(m_app.Answer(*box, IDOK));
        EXPECT_TRUE(IsWindowVisible(rate)) << "the wizard left the page on \"" << NarrowText(invalid) << "\"";
    }
    SendMessageW(rate, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"25"));
    Screenshot(wizard, L"app_wizard_page3_framerate");
    ASSERT_TRUE(Press(next));

    // Page 4: the options, "Ignore timestamps" checked; Finish.
    ASSERT_TRUE(WaitUntil([&] { return TextOf(next) == L"&Finish"; })) << "no options page";
    EXPECT_EQ(m_app.FindWindowOfClass(L"#32770"), nullptr) << "a box for the valid rate 25";
    EXPECT_TRUE(Checked(AppProcess::FindChild(wizard, L"Button", L"Ignore timestamps")));
    Screenshot(wizard, L"app_wizard_page4_options");
    ASSERT_TRUE(Press(next));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(wizard) || !IsWindowVisible(wizard); })) << "no end on Finish";
    EXPECT_TRUE(IsWindowEnabled(m_app.MainWindow()));

    // The choices are saved, without the processing values, and the device loads with them.
    ASSERT_TRUE(WaitForPreview(m_app));
    EXPECT_EQ(m_app.StatusText(), L"640 x 480, YUY2 (YUV 4:2:2)");
    EXPECT_EQ(ReadNumber(TWRegDriverLoaded), 1u);
    EXPECT_EQ(ReadText(TWRegDevice1), VirtualCameraMoniker(L"TwVirtualCamB"));
    EXPECT_EQ(ReadText(TWRegDevice2), VirtualCameraMoniker(L"TwVirtualCamA"));
    EXPECT_EQ(ReadNumber(TWRegWidth), 640u);
    EXPECT_EQ(ReadNumber(TWRegHeight), 480u);
    EXPECT_EQ(ReadNumber(TWRegColorspace), 1u) << "YUY2";
    EXPECT_EQ(ReadFramerate(), int64_t{400000}) << "25 frames a second, 8 bytes of REG_BINARY";
    const std::pair<const wchar_t*, DWORD> flags[] = {
        {TWRegUseTimestamps, 0},         {TWRegSynchronizeTapes, 0},       {TWRegRenderAudio, 0},
        {TWRegDeinterlace, 0},           {TWRegFlipLeftHorizontally, 1},   {TWRegFlipLeftVertically, 0},
        {TWRegFlipRightHorizontally, 0}, {TWRegFlipRightVertically, 1}};
    for (const auto& [name, value] : flags) EXPECT_EQ(ReadNumber(name), value) << NarrowText(name);
    EXPECT_FALSE(ReadNumber(TWRegGamma)) << "the wizard saves no processing values";
    Screenshot(m_app.MainWindow(), L"app_wizard_main_window");

    // The wizard from the menu while the device is loaded: finished, the device is loaded anew with
    // the new format.
    m_app.Command(cmdConfigurationWizard);
    wizard = WaitForWizard();
    ASSERT_NE(wizard, nullptr);
    ChooseCameras(wizard);
    if (HasFatalFailure()) return;
    ChooseFormat(wizard, L"YUY2, 320 x 240 pixels, 16 bits per pixel");
    if (HasFatalFailure()) return;
    FinishFromFormats(wizard);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(m_app.WaitForStatus(L"320 x 240, YUY2 (YUV 4:2:2)", 30000)) << NarrowText(m_app.StatusText());
    EXPECT_EQ(ReadNumber(TWRegWidth), 320u);
    EXPECT_EQ(ReadNumber(TWRegHeight), 240u);
    EXPECT_EQ(ReadFramerate(), int64_t{0}) << "the default frame rate";
    EXPECT_EQ(ReadNumber(TWRegFlipLeftHorizontally), 0u);
    EXPECT_EQ(ReadNumber(TWRegDriverLoaded), 1u);
    ASSERT_TRUE(m_app.Quit());

    // The capture device, freed at exit, adds its processing values: from now on the key counts as
    // configured, and the next start loads the device without a wizard.
    EXPECT_EQ(ReadNumber(TWRegDriverLoaded), 0u);
    EXPECT_TRUE(ReadNumber(TWRegGamma)) << "no processing values after the first run";
    AppProcess again;
    ASSERT_TRUE(again.Start(m_folder));
    ASSERT_NE(again.WaitForWindow(TW_CLASS_MAIN_FORM), nullptr);
    EXPECT_TRUE(again.WaitForStatus(L"320 x 240, YUY2 (YUV 4:2:2)", 30000)) << NarrowText(again.StatusText());
    EXPECT_EQ(again.FindWindowOfClass(TW_CLASS_CONFIG_WIZARD_FORM), nullptr) << "a wizard though configured";
    EXPECT_TRUE(again.Quit());
}

TEST_F(AppWizard, CancelLeavesTheKeyAsItWasAndFinishInstallsTheDevice) {
    // Configured for the two cameras, the capture device not installed: nothing loads at start.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, TWRegistryKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const int64_t framerate = 333667;
    RegSetValueExW(key, TWRegFramerate, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&framerate), 8);
    RegCloseKey(key);
    DeviceConfiguration cameras = TwoVirtualCameras(3);
    cameras.width = 320;
    cameras.height = 240;
    WriteConfiguration(cameras);
    PutDword(TWRegFlipRightHorizontally, 1);
    PutDword(TWRegGamma, 12);
    PutDword(TWRegDriverLoaded, 0);
    ASSERT_FALSE(CaptureFilterRegistered());
    const std::wstring before = DescribeSettings();

    ASSERT_TRUE(m_app.Start(m_folder));
    ASSERT_NE(m_app.WaitForWindow(TW_CLASS_MAIN_FORM), nullptr);
    ASSERT_TRUE(m_app.WaitForStatus(L"Driver not installed")) << NarrowText(m_app.StatusText());
    EXPECT_EQ(m_app.FindWindowOfClass(TW_CLASS_CONFIG_WIZARD_FORM), nullptr) << "a wizard though configured";

    // From the menu, to the formats page with a test window open, then Cancel.
    m_app.Command(cmdConfigurationWizard);
    HWND wizard = WaitForWizard();
    ASSERT_NE(wizard, nullptr);
    ChooseCameras(wizard);
    if (HasFatalFailure()) return;
    ChooseFormat(wizard, L"YUY2, 640 x 480 pixels, 16 bits per pixel");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Press(ControlOf(wizard, idWizardTestRightButton)));
    HWND test = m_app.WaitForWindow(TW_CLASS_TEST_DEVICE_FORM, 30000);
    ASSERT_NE(test, nullptr) << "no test window";
    EXPECT_EQ(TextOf(test), L"Virtual Camera A (640 x 480, YUY2)");
    ASSERT_TRUE(Press(ControlOf(wizard, idWizardCancelButton)));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(wizard) || !IsWindowVisible(wizard); })) << "no end on Cancel";
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(test); })) << "the test window stays after Cancel";

    EXPECT_EQ(NarrowText(DescribeSettings()), NarrowText(before));
    EXPECT_FALSE(CaptureFilterRegistered()) << "a cancelled wizard installed the device";
    EXPECT_EQ(m_app.StatusText(), L"Driver not installed");

    // Finished, the wizard installs the device through the install object before it loads it.
    m_app.Command(cmdConfigurationWizard);
    wizard = WaitForWizard();
    ASSERT_NE(wizard, nullptr);
    ChooseCameras(wizard);
    if (HasFatalFailure()) return;
    ChooseFormat(wizard, L"YUY2, 640 x 480 pixels, 16 bits per pixel");
    if (HasFatalFailure()) return;
    FinishFromFormats(wizard);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForPreview(m_app));
    EXPECT_EQ(m_app.StatusText(), L"640 x 480, YUY2 (YUV 4:2:2)");
    EXPECT_TRUE(CaptureFilterRegistered());
    EXPECT_EQ(ReadNumber(TWRegDriverLoaded), 1u);
    EXPECT_EQ(ReadNumber(TWRegGamma), 12u) << "the processing values stay as they were";
    EXPECT_TRUE(m_app.Quit());
}

}  // namespace
