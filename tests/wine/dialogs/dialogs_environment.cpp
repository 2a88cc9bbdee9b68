/*
 * Puts the test thread in one OLE apartment with the virtual devices registered before the tests
 * run, and offers the helpers they share. The tests run on the thread that owns the windows, so
 * PumpUntil handles messages while it waits, and Screenshot uses it to let the window paint. Click
 * and ChooseComboEntry send their messages, so the handlers have finished when they return.
 * CameraDevice looks up a virtual camera by display name in the system's list.
 */
#include "dialogs_environment.h"

#include <ole2.h>

#include "app/toolkit/debug_log.h"
#include "app/winkit/application.h"
#include "support/window_capture.h"
#include "test_devices_client.h"

namespace {

class DialogsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Windows and property frames need a single-threaded apartment.
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        ASSERT_TRUE(TestDevices::Get().Loaded());
        ASSERT_EQ(TestDevices::Get().RegisterWithLibrary(), S_OK);
        // The program's debug log goes with the test output.
        DebugSetSink([](const std::wstring& line) { fwprintf(stderr, L"log: %ls\n", line.c_str()); });
    }
    void TearDown() override {
        TestDevices::Get().ResetConfiguration();
        OleUninitialize();
    }
};

// The initialiser registers the environment before main runs the tests; googletest takes ownership
// and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DialogsEnvironment);

}  // namespace

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        if (GetTickCount() - start > timeoutMs) return false;
        Application().ProcessMessages();
        // Wakes on input or after 10 ms, so a condition that changes without a message is noticed
        // too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

void ChooseComboEntry(HWND combo, const std::wstring& text) {
    const LRESULT index = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(text.c_str()));
    ASSERT_NE(index, CB_ERR) << "no entry " << testing::PrintToString(text);
    SendMessageW(combo, CB_SETCURSEL, index, 0);
    // CB_SETCURSEL sends no notification, so the parent gets CBN_SELCHANGE by hand.
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
}

std::wstring WindowText(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

std::vector<std::wstring> ComboEntries(HWND combo) {
    std::vector<std::wstring> entries;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        entries.push_back(text);
    }
    return entries;
}

void Screenshot(HWND window, const std::wstring& name) {
    PumpUntil([] { return false; }, 100);  // let it paint
    EXPECT_TRUE(CaptureWindowToPng(window, ScreenshotPath(name))) << testing::PrintToString(name);
}

TWizardDevice CameraDevice(int index) {
    for (TWizardDevice& device : SystemCaptureDevices().EnumDevices())
        if (GetCaptureDeviceName(device) == TestDevices::DisplayName(index)) return device;
    ADD_FAILURE() << "camera " << index << " is not listed";
    return {};
}
