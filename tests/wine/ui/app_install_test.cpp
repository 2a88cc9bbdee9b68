// Journey 1: the real Twinloom.exe in a program folder of its own. The start-up guard for a missing
// filter library, and installing and uninstalling the capture device through the elevated install
// object, with each failure box.
#include <gtest/gtest.h>

#include <string>

#include "app/ui/command_ids.h"
#include "app_process.h"
#include "shared/tw_registry.h"
#include "support/window_capture.h"
#include "winkit_text.h"

namespace {

// Every test starts from the same state: no capture filter registered and no settings key for the
// current user. The tests change registrations and a registry key that belong to the whole prefix,
// so two of them must not run at the same time. The program is driven from outside through its
// windows, and the results are read back from its status text, its boxes and the registry.
class AppInstall : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before the library is unregistered below, because TearDown needs the earlier state
        // to restore it.
        m_wasRegistered = CaptureFilterRegistered();
        RegDeleteTreeW(HKEY_CURRENT_USER, TWRegistryKey);
        ASSERT_TRUE(SUCCEEDED(CallRegistrationEntry(BinFolder() + L"Twinloom.dll", false)));
        // The tests wait for "Driver not installed" after the start, so a registration left over
        // here has to stop the test early.
        ASSERT_FALSE(CaptureFilterRegistered());
    }
    void TearDown() override {
        // A program still running after a failed test is ended first, since it writes settings at
        // exit and the key is deleted last.
        m_app.Kill();
        // The prefix as the other tests expect it: the library of the build folder, the install
        // object beside it.
        CallRegistrationEntry(BinFolder() + L"TwinloomElevated.dll", true);
        if (m_wasRegistered) {
            CallRegistrationEntry(BinFolder() + L"Twinloom.dll", true);
        } else {
            // A test may end with the library registered, as the refused uninstall does, so the
            // unregistered state has to be restored actively too.
            CallRegistrationEntry(BinFolder() + L"Twinloom.dll", false);
        }
        RegDeleteTreeW(HKEY_CURRENT_USER, TWRegistryKey);
    }

    // A program folder with the program, the filter library and the install object, registered there.
    std::wstring InstalledFolder(const wchar_t* name, bool registerInstallObject = true) {
        std::wstring folder = FreshFolder(name);
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a string.
        EXPECT_TRUE(CopyBeside(L"Twinloom.exe", folder));
        EXPECT_TRUE(CopyBeside(L"Twinloom.dll", folder));
        EXPECT_TRUE(CopyBeside(L"TwinloomElevated.dll", folder));
        // TearDown leaves the build folder's install object registered. Without this removal, a
        // caller passing false would still have that object at hand.
        RemoveInstallObjectRegistration();
        if (registerInstallObject) {
            EXPECT_EQ(CallRegistrationEntry(folder + L"TwinloomElevated.dll", true), S_OK);
        }
        return folder;
    }
    // Starts the program and waits for its main window.
    void StartIn(const std::wstring& folder) {
        // A fatal failure leaves only this helper; the calling test continues with its own next
        // statement.
        ASSERT_TRUE(m_app.Start(folder));
        ASSERT_NE(m_app.WaitForWindow(TW_CLASS_MAIN_FORM), nullptr) << "no main window";
        // Nothing is configured in these tests: the wizard comes first.
        ASSERT_TRUE(m_app.CancelWizard()) << "no wizard at the first start";
    }
    // Runs a command whose only answer is one error box with that text, and clicks OK.
    void ExpectErrorBox(int command, const std::wstring& text) {
        m_app.Command(command);
        auto box = m_app.WaitForMessageBox();
        // The box is dereferenced below, so a missing one has to end the helper here.
        ASSERT_TRUE(box) << "no message box after command " << command;
        EXPECT_EQ(box->caption, L"Twinloom");
        EXPECT_EQ(box->text, text);
        EXPECT_TRUE(box->errorIcon) << "box without the error icon: " << box->text;
        // The box is closed before returning, so a caller can send the same command again and wait
        // for a new box.
        EXPECT_TRUE(m_app.Answer(*box, IDOK));
    }

    AppProcess m_app;
    // Set in SetUp and read only in TearDown.
    bool m_wasRegistered = false;
};

TEST_F(AppInstall, MissingFilterLibraryIsReportedAndTheProgramEnds) {
    std::wstring folder = FreshFolder(L"twui-nolibrary");
    // Only the program is copied, not through InstalledFolder, so that no Twinloom.dll lies beside
    // it.
    ASSERT_TRUE(CopyBeside(L"Twinloom.exe", folder));
    ASSERT_TRUE(m_app.Start(folder));
    auto box = m_app.WaitForMessageBox();
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(box->caption, L"Twinloom");
    // The folder string already ends in a separator, so the file name is appended directly. The
    // whole text is compared, so rewording the message in the program means changing it here as
    // well.
    EXPECT_EQ(box->text, L"'" + folder + L"Twinloom.dll' does not exists. Please reinstall Twinloom!");
    EXPECT_TRUE(box->errorIcon);
    // Checked while the box is still open: the guard has to come before the main window is
    // created.
    EXPECT_EQ(m_app.MainWindow(), nullptr) << "the main window is shown behind the box";
    ASSERT_TRUE(m_app.Answer(*box, IDOK));
    EXPECT_TRUE(m_app.WaitForExit()) << "the program did not end after the box";
}

TEST_F(AppInstall, InstallAndUninstallThroughTheInstallObject) {
    std::wstring folder = InstalledFolder(L"twui-install");
    StartIn(folder);
    EXPECT_TRUE(m_app.WaitForStatus(L"Driver not installed")) << NarrowText(m_app.StatusText());
    // The status wait above comes first, so the buttons are looked at once the program has settled
    // without a driver.
    for (int command : {cmdPlay, cmdPause, cmdStop, cmdRewind, cmdFastForward, cmdStepBackward, cmdStepForward,
                        cmdRecord}) {
        EXPECT_FALSE(m_app.ToolButtonEnabled(command)) << "tool button " << command << " enabled without a graph";
    }
    CaptureWindowToPng(m_app.MainWindow(), ScreenshotPath(L"main_window_not_installed"));

    m_app.Command(cmdInstall);
    // Installing moves the status from "not installed" to "not loaded": the filter is registered,
    // but the wizard was cancelled and no device is running.
    EXPECT_TRUE(m_app.WaitForStatus(L"Driver not loaded")) << NarrowText(m_app.StatusText());
    EXPECT_TRUE(CaptureFilterRegistered());
    CaptureWindowToPng(m_app.MainWindow(), ScreenshotPath(L"main_window_installed"));

    m_app.Command(cmdUninstall);
    EXPECT_TRUE(m_app.WaitForStatus(L"Driver not installed")) << NarrowText(m_app.StatusText());
    EXPECT_FALSE(CaptureFilterRegistered());
    // #32770 is the window class of Windows dialogs, message boxes included. The status has
    // already changed here, so the command has done its work.
    EXPECT_EQ(m_app.FindWindowOfClass(L"#32770"), nullptr) << "a box came up on success";

    // The program has to end by itself, not through Kill, or the settings checked below would not
    // be written.
    ASSERT_TRUE(m_app.Quit());
    EXPECT_EQ(m_app.ExitCode(), 0u);
    // The settings the program writes at exit.
    DWORD developerMode = 7, size = sizeof developerMode;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, TWRegistryKey, TWRegDeveloperMode, RRF_RT_REG_DWORD, nullptr,
                           &developerMode, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(developerMode, 0u);
    // With no buffer, the call checks only that the value exists and is a string; its content does
    // not matter here.
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, TWRegistryKey, TWRegRecordingFilename, RRF_RT_REG_SZ, nullptr, nullptr,
                           nullptr),
              ERROR_SUCCESS);
}

TEST_F(AppInstall, InstallObjectThatCannotBeMadeIsReported) {
    std::wstring folder = InstalledFolder(L"twui-noobject", false);
    StartIn(folder);
    ASSERT_TRUE(m_app.WaitForStatus(L"Driver not installed"));
    // This text differs from "Installing Twinloom driver failed!", which is how the tests tell an
    // object that cannot be created from one that ran without effect.
    ExpectErrorBox(cmdInstall, L"Twinloom is not properly installed!");
    EXPECT_FALSE(CaptureFilterRegistered());
    EXPECT_EQ(m_app.StatusText(), L"Driver not installed");
    // Asked again on the next use: the box comes again.
    ExpectErrorBox(cmdInstall, L"Twinloom is not properly installed!");
}

TEST_F(AppInstall, RegistrationThatDidNotChangeIsReported) {
    // The install object of another folder refuses this program's library: nothing changes.
    std::wstring folder = InstalledFolder(L"twui-refused", false);
    // The build folder's install object is registered in place of the one copied beside the
    // program, so creating it succeeds and only its work is refused.
    ASSERT_EQ(CallRegistrationEntry(BinFolder() + L"TwinloomElevated.dll", true), S_OK);
    StartIn(folder);
    ASSERT_TRUE(m_app.WaitForStatus(L"Driver not installed"));
    ExpectErrorBox(cmdInstall, L"Installing Twinloom driver failed!");
    EXPECT_FALSE(CaptureFilterRegistered());

    // The first run ends before the registration is changed from outside, so the second run finds
    // the new state at its start.
    ASSERT_TRUE(m_app.Quit());

    // Registered from elsewhere: the refused uninstall leaves it registered.
    ASSERT_EQ(CallRegistrationEntry(BinFolder() + L"Twinloom.dll", true), S_OK);
    AppProcess again;
    ASSERT_TRUE(again.Start(folder));
    ASSERT_NE(again.WaitForWindow(TW_CLASS_MAIN_FORM), nullptr);
    ASSERT_TRUE(again.CancelWizard());
    // The registered library lies in the build folder, not in this program's folder, and the
    // program still counts the driver as installed.
    ASSERT_TRUE(again.WaitForStatus(L"Driver not loaded")) << NarrowText(again.StatusText());
    again.Command(cmdUninstall);
    // ExpectErrorBox works on m_app only, so the same checks are written out for the second
    // process.
    auto box = again.WaitForMessageBox();
    ASSERT_TRUE(box) << "no box after a refused uninstall";
    EXPECT_EQ(box->caption, L"Twinloom");
    EXPECT_EQ(box->text, L"Uninstalling Twinloom driver failed!");
    EXPECT_TRUE(box->errorIcon);
    EXPECT_TRUE(again.Answer(*box, IDOK));
    EXPECT_TRUE(CaptureFilterRegistered());
    EXPECT_TRUE(again.Quit());
}

DWORD ReadDeveloperMode() {
    DWORD value = 7, size = sizeof value;
    // The type filter makes a value of another type fail like a missing one; both give 7, which
    // matches neither expected state.
    if (RegGetValueW(HKEY_CURRENT_USER, TWRegistryKey, TWRegDeveloperMode, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return 7;
    return value;
}

TEST_F(AppInstall, CtrlAltDAsksBeforeDeveloperModeAndSwitchesItOffAtOnce) {
    std::wstring folder = InstalledFolder(L"twui-developer");
    StartIn(folder);
    ASSERT_TRUE(m_app.WaitForStatus(L"Driver not installed"));
    ASSERT_TRUE(m_app.PressCtrlAltD());
    auto question = m_app.WaitForMessageBox();
    ASSERT_TRUE(question) << "no question after Ctrl+Alt+D";
    EXPECT_EQ(question->caption, L"Twinloom");
    EXPECT_EQ(question->text,
              L"Do you really want to enable developer mode?\r\rDeveloper mode allows to view debug messages and "
              L"allows graph remote control. However, debug versions of the DirectShow filters may be used, so "
              L"performance could be degraded. You must restart Twinloom so that this change takes affect.");
    EXPECT_TRUE(question->questionIcon);
    // The Cancel button is looked up by its id while the box is open, because the window handle is
    // no longer valid after the answer.
    EXPECT_NE(GetDlgItem(question->window, IDCANCEL), nullptr) << "Yes, No and Cancel";
    ASSERT_TRUE(m_app.Answer(*question, IDYES));
    ASSERT_TRUE(m_app.Quit());
    // Answering Yes is not enough by itself: the value is read after Quit because the program
    // saves it on the way out.
    EXPECT_EQ(ReadDeveloperMode(), 1u) << "saved at exit";

    // The next start runs in developer mode; the key switches it off without asking.
    AppProcess again;
    // Same folder and same settings key: SetUp clears the key once per test, so the 1 saved by the
    // first run is what this run starts with.
    ASSERT_TRUE(again.Start(folder));
    ASSERT_NE(again.WaitForWindow(TW_CLASS_MAIN_FORM), nullptr);
    ASSERT_TRUE(again.CancelWizard());
    ASSERT_TRUE(again.PressCtrlAltD());
    auto information = again.WaitForMessageBox();
    ASSERT_TRUE(information);
    EXPECT_EQ(information->text,
              L"Developer mode has been disabled. You must restart Twinloom so that this change takes affect.");
    EXPECT_TRUE(information->informationIcon);
    ASSERT_TRUE(again.Answer(*information, IDOK));
    ASSERT_TRUE(again.Quit());
    // An exact 0 is expected, not just the absence of 1: a deleted value would read as 7 and fail.
    EXPECT_EQ(ReadDeveloperMode(), 0u);
}

TEST_F(AppInstall, ReadmeLiesBesideTheProgram) {
    HANDLE file = CreateFileW((BinFolder() + L"Readme.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // At most 255 bytes are read, so the last byte stays zero and ends the string. If the read
    // fails the text is empty and the check below fails.
    char text[256] = {};
    DWORD read = 0;
    ReadFile(file, text, sizeof text - 1, &read, nullptr);
    CloseHandle(file);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(std::string(text).rfind("Twinloom", 0), 0u);
}

}  // namespace
