// The real Twinloom.exe in a program folder of its own, started and driven from the test by window
// messages: menu commands as WM_COMMAND, message boxes read and answered, the status bar and the tool
// bar read across the process boundary.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

// Waits for a condition, polling; false when it did not hold within timeoutMs.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 15000);

// A folder under the temporary folder, emptied and made anew.
std::wstring FreshFolder(const std::wstring& name);
// The folder of the test program (the build's bin folder), with a trailing backslash.
std::wstring BinFolder();
bool CopyBeside(const std::wstring& fileName, const std::wstring& folder);

// Calls DllRegisterServer or DllUnregisterServer of a library file.
HRESULT CallRegistrationEntry(const std::wstring& library, bool registerIt);
// The capture filter's class and category keys both exist.
bool CaptureFilterRegistered();
// Removes the install object's class registration (whatever file it names).
void RemoveInstallObjectRegistration();

struct MessageBoxSeen {
    HWND window = nullptr;
    HWND owner = nullptr;
    std::wstring caption;
    std::wstring text;
    bool errorIcon = false;
    bool informationIcon = false;
    bool questionIcon = false;
    bool warningIcon = false;
};

class AppProcess {
public:
    AppProcess() = default;
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    bool Start(const std::wstring& folder);
    DWORD Id() const { return m_info.dwProcessId; }
    // The process's visible top-level window of that class, or null.
    HWND FindWindowOfClass(const wchar_t* className, bool visibleOnly = true) const;
    HWND WaitForWindow(const wchar_t* className, DWORD timeoutMs = 15000) const;
    HWND MainWindow() const { return FindWindowOfClass(L"TMainForm"); }
    // Posts a menu command to the main window.
    void Command(int command) const;

    // A message box of the process (class "#32770") once one is up.
    std::optional<MessageBoxSeen> WaitForMessageBox(DWORD timeoutMs = 15000) const;
    // Clicks the box's button of that id (IDOK, IDYES...) and waits until the box is gone.
    bool Answer(const MessageBoxSeen& box, int buttonId) const;

    // The main window's status bar text (SB_GETTEXTW through a buffer in the process).
    std::wstring StatusText() const;
    bool WaitForStatus(const std::wstring& text, DWORD timeoutMs = 15000) const;
    // The tool button of that command is enabled.
    bool ToolButtonEnabled(int command) const;

    // A child window (any depth) of that class, and of that text when one is given.
    static HWND FindChild(HWND parent, const wchar_t* className, const wchar_t* text = nullptr,
                          bool visibleOnly = false);
    // Clicks the button of that caption in the window; false when there is none or it is disabled.
    static bool ClickButton(HWND window, const wchar_t* caption);
    // Selects a row of a report list of the process (LVM_SETITEMSTATE through a buffer in it).
    bool SelectListRow(HWND list, int row) const;
    // The caption of a row of a report list of the process; empty past the last row.
    std::wstring ListRowText(HWND list, int row) const;

    // Ctrl+Alt+D as keyboard input to the main window (made the foreground window first).
    bool PressCtrlAltD() const;

    // The first start without a configuration opens the wizard: answers its "No capture devices
    // found!" box when there is one and cancels it. False when no wizard came up.
    bool CancelWizard(DWORD timeoutMs = 15000) const;

    bool WaitForExit(DWORD timeoutMs = 15000) const;
    DWORD ExitCode() const;
    void Kill();
    // Closes the main window and waits for the process to end.
    bool Quit(DWORD timeoutMs = 15000);

    // A cell of a report list of the process (LVM_GETITEMTEXTW through a buffer in it); column 0 is the
    // row's caption.
    std::wstring ListCellText(HWND list, int row, int column) const;

private:
    PROCESS_INFORMATION m_info{};
};
