/*
 * Starts the program with CreateProcessW and drives it from outside through its windows. Lookups
 * enumerate windows afresh on each call, filtered by the process id that Start stores in m_info,
 * so nearly everything else needs a successful Start first. Because the program reacts in its own
 * time, waits are built on WaitUntil, which polls such a lookup until it succeeds. Control
 * messages that carry a pointer need memory the program itself can reach, so the status bar and
 * list methods allocate a buffer there and copy through it. Kill, which the destructor also calls,
 * ends the process and gives up the handles.
 */
#include "app_process.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <vector>

#include "app/ui/command_ids.h"
#include "shared/tw_elevated.h"

// The condition is tested before the clock, so it runs at least once even with a timeout of 0.
// Time is checked only between calls, so a slow condition can stretch the wait beyond timeoutMs.
// The unsigned subtraction stays right when GetTickCount wraps to 0.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(20);
    }
}

std::wstring BinFolder() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // Adding 1 keeps the backslash: "C:\bin\tests.exe" gives "C:\bin\".
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::wstring FreshFolder(const std::wstring& name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + name;
    // pFrom is a list of names that ends with two null characters: one is added here, c_str()
    // supplies the other.
    std::wstring doubleZero = folder + L'\0';
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = doubleZero.c_str();
    operation.fFlags = FOF_NO_UI;
    // The result is not looked at: on a first run there is no folder to delete.
    SHFileOperationW(&operation);
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\";
}

// The folder must end with a backslash, since the name is simply appended. FALSE lets the copy
// replace a file that is already there.
bool CopyBeside(const std::wstring& fileName, const std::wstring& folder) {
    return CopyFileW((BinFolder() + fileName).c_str(), (folder + fileName).c_str(), FALSE) != FALSE;
}

// The entry point runs inside the test process. A library that does not load gives the Windows
// error as an HRESULT, and one without the export gives E_NOINTERFACE.
HRESULT CallRegistrationEntry(const std::wstring& library, bool registerIt) {
    HMODULE module = LoadLibraryW(library.c_str());
    if (!module) return HRESULT_FROM_WIN32(GetLastError());
    using Entry = HRESULT(WINAPI*)();
    auto entry = reinterpret_cast<Entry>(
        reinterpret_cast<void*>(GetProcAddress(module, registerIt ? "DllRegisterServer" : "DllUnregisterServer")));
    HRESULT result = entry ? entry() : E_NOINTERFACE;
    FreeLibrary(module);
    return result;
}

namespace {

bool ClassesKeyOpens(const wchar_t* path) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Carries the search into the EnumWindows callback and its result back out; found stays null when
// nothing matches.
struct FindData {
    DWORD process;
    const wchar_t* className;
    bool visibleOnly;
    HWND found;
};

// TRUE continues the enumeration and FALSE ends it, so the first window that passes all the tests
// is the one reported.
BOOL CALLBACK FindTopLevel(HWND window, LPARAM data) {
    auto* find = reinterpret_cast<FindData*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != find->process) return TRUE;
    if (find->visibleOnly && !IsWindowVisible(window)) return TRUE;
    wchar_t name[64];
    GetClassNameW(window, name, 64);
    if (wcscmp(name, find->className) != 0) return TRUE;
    find->found = window;
    return FALSE;
}

// Reads at most 2047 characters. The buffer starts zeroed, so a failed call gives an empty string.
std::wstring WindowText(HWND window) {
    wchar_t text[2048] = {};
    GetWindowTextW(window, text, 2048);
    return text;
}

// The icon static shows that system icon: its pixels on the screen match the icon drawn here on the
// static's own background.
bool ShowsIcon(HWND iconStatic, const wchar_t* iconName) {
    RECT rect;
    GetWindowRect(iconStatic, &rect);
    const int size = GetSystemMetrics(SM_CXICON);
    // A static smaller than the system icon cannot show it whole, and the copy below would take in
    // pixels from outside it.
    if (rect.right - rect.left < size || rect.bottom - rect.top < size) return false;
    HDC screen = GetDC(nullptr);
    HDC shown = CreateCompatibleDC(screen);
    HDC drawn = CreateCompatibleDC(screen);
    HBITMAP shownBitmap = CreateCompatibleBitmap(screen, size, size);
    HBITMAP drawnBitmap = CreateCompatibleBitmap(screen, size, size);
    HGDIOBJ oldShown = SelectObject(shown, shownBitmap);
    HGDIOBJ oldDrawn = SelectObject(drawn, drawnBitmap);
    BitBlt(shown, 0, 0, size, size, screen, rect.left, rect.top, SRCCOPY);
    // The corner pixel stands for the static's background, which relies on the icon being
    // transparent there.
    COLORREF background = GetPixel(shown, 0, 0);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, size, size};
    FillRect(drawn, &all, brush);
    DeleteObject(brush);
    DrawIconEx(drawn, 0, 0, LoadIconW(nullptr, iconName), size, size, 0, nullptr, DI_NORMAL);
    int same = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) same += GetPixel(shown, x, y) == GetPixel(drawn, x, y);
    // The old bitmaps go back first, because a bitmap must not be deleted while it is selected
    // into a device context.
    SelectObject(shown, oldShown);
    SelectObject(drawn, oldDrawn);
    DeleteObject(shownBitmap);
    DeleteObject(drawnBitmap);
    DeleteDC(shown);
    DeleteDC(drawn);
    ReleaseDC(nullptr, screen);
    // Up to about 5 % of the pixels may differ: a 32 x 32 icon has 1024 pixels, and 972 equal ones
    // are enough.
    return same >= size * size * 95 / 100;
}

// Finds the tool bar by its control id, not its class; out points to the caller's HWND, which
// stays untouched when there is no match.
BOOL CALLBACK FindToolBar(HWND child, LPARAM out) {
    if (GetDlgCtrlID(child) != idMainToolBar) return TRUE;
    *reinterpret_cast<HWND*>(out) = child;
    return FALSE;
}

}  // namespace

// One key without the other counts as not registered.
bool CaptureFilterRegistered() {
    return ClassesKeyOpens(L"CLSID\\{A3DA2CBD-0381-42B6-BDC4-8DE76BD9B320}") &&
           ClassesKeyOpens(
               L"CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\{A3DA2CBD-0381-42B6-BDC4-8DE76BD9B320}");
}

void RemoveInstallObjectRegistration() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"CLSID\\{43BD029D-677B-4A93-A254-3DF815B100B6}");
}

// Ends the program even when a failed assertion leaves the test early.
AppProcess::~AppProcess() {
    Kill();
}

// The path is quoted in the command line because the folder may contain spaces, and CreateProcessW
// needs that buffer writable. The folder is also the working directory. A second Start overwrites
// the handles in m_info, so Kill has to come between.
bool AppProcess::Start(const std::wstring& folder) {
    std::wstring exe = folder + L"Twinloom.exe";
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup{sizeof(startup)};
    return CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                          &startup, &m_info) != FALSE;
}

HWND AppProcess::FindWindowOfClass(const wchar_t* className, bool visibleOnly) const {
    FindData find{m_info.dwProcessId, className, visibleOnly, nullptr};
    EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

HWND AppProcess::WaitForWindow(const wchar_t* className, DWORD timeoutMs) const {
    HWND window = nullptr;
    // The lambda stores each lookup in window, so the handle that ended the wait is the one
    // returned, or null after a timeout.
    WaitUntil([&] { return (window = FindWindowOfClass(className)) != nullptr; }, timeoutMs);
    return window;
}

// Posting returns before the program has handled the command, so callers wait for its effect.
void AppProcess::Command(int command) const { PostMessageW(MainWindow(), WM_COMMAND, command, 0); }

std::optional<MessageBoxSeen> AppProcess::WaitForMessageBox(DWORD timeoutMs) const {
    HWND box = nullptr;
    // The class alone is not enough, as other dialogs share it: the box counts only once it also
    // has the control whose text is read below.
    if (!WaitUntil([&] { return (box = FindWindowOfClass(L"#32770")) != nullptr && GetDlgItem(box, 0xFFFF); },
                   timeoutMs)) {
        return std::nullopt;
    }
    MessageBoxSeen seen;
    seen.window = box;
    seen.owner = GetWindow(box, GW_OWNER);
    seen.caption = WindowText(box);
    seen.text = WindowText(GetDlgItem(box, 0xFFFF));
    // The icon is read from the screen, where another test's window may lie over the box: the box is
    // raised above every window first. It paints itself shortly after it appears: wait until its icon shows.
    SetWindowPos(box, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The flags keep what earlier polls found. If no icon is recognised within 5 seconds, the box
    // is still returned, with all four flags false.
    WaitUntil(
        [&] {
            for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                wchar_t name[32];
                GetClassNameW(child, name, 32);
                if (wcscmp(name, L"Static") != 0 || (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
                // Icon handles do not cross the process boundary: compare what the screen shows.
                seen.errorIcon = seen.errorIcon || ShowsIcon(child, IDI_ERROR);
                seen.informationIcon = seen.informationIcon || ShowsIcon(child, IDI_INFORMATION);
                seen.questionIcon = seen.questionIcon || ShowsIcon(child, IDI_QUESTION);
                seen.warningIcon = seen.warningIcon || ShowsIcon(child, IDI_WARNING);
            }
            return seen.errorIcon || seen.informationIcon || seen.questionIcon || seen.warningIcon;
        },
        5000);
    return seen;
}

bool AppProcess::Answer(const MessageBoxSeen& box, int buttonId) const {
    HWND button = GetDlgItem(box.window, buttonId);
    if (!button) return false;
    // A posted command does not close a message box; a click does.
    SendMessageW(button, BM_CLICK, 0, 0);
    // A box that is only hidden counts as closed too.
    return WaitUntil([&] { return !IsWindow(box.window) || !IsWindowVisible(box.window); });
}

// Problems come back as text in angle brackets, so a failed comparison in a test shows what went
// wrong.
std::wstring AppProcess::StatusText() const {
    HWND main = MainWindow();
    HWND status = main ? GetDlgItem(main, idMainStatusBar) : nullptr;
    if (!status) return L"<no status bar>";
    // SB_GETTEXTW writes through a pointer that is valid in the program's address space, not in
    // the test's, hence the memory allocated over there.
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, Id());
    if (!process) return L"<no access>";
    const SIZE_T size = 1024 * sizeof(wchar_t);
    void* remote = VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    std::wstring text;
    // A program that hangs gives no text, and the test goes on to fail instead of waiting forever (the
    // buffer then stays: the program may still write into it).
    auto ask = [&](WPARAM part, DWORD_PTR& got) {
        return SendMessageTimeoutW(status, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, 5000,
                                   &got) != 0;
    };
    DWORD_PTR got = 0;
    if (remote && !ask(SB_SIMPLEID, got)) {
        text = L"<no answer>";
    } else if (remote) {
        // A simple-mode status bar keeps its text in the simple part.
        if (LOWORD(got) == 0) ask(0, got);
        // One character less than the buffer holds is read, so its last element stays 0 and ends
        // the string.
        std::vector<wchar_t> buffer(1024, 0);
        SIZE_T read = 0;
        ReadProcessMemory(process, remote, buffer.data(), size - sizeof(wchar_t), &read);
        text = buffer.data();
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return text;
}

// The whole text must match. A poll can itself wait seconds on a program that hangs, so the call
// may outlast timeoutMs.
bool AppProcess::WaitForStatus(const std::wstring& text, DWORD timeoutMs) const {
    return WaitUntil([&] { return StatusText() == text; }, timeoutMs);
}

// False also covers a missing tool bar and a program that does not answer in 5 seconds, so it does
// not by itself prove that the button is disabled.
bool AppProcess::ToolButtonEnabled(int command) const {
    HWND main = MainWindow();
    HWND toolBar = nullptr;
    EnumChildWindows(main, FindToolBar, reinterpret_cast<LPARAM>(&toolBar));
    DWORD_PTR enabled = 0;
    return toolBar &&
           SendMessageTimeoutW(toolBar, TB_ISBUTTONENABLED, command, 0, SMTO_NORMAL, 5000, &enabled) != 0 &&
           enabled != 0;
}

namespace {

struct ChildSearch {
    const wchar_t* className;
    const wchar_t* text;
    bool visibleOnly;
    HWND found;
};

// EnumChildWindows also visits nested children. The class is compared without regard to case,
// unlike in FindTopLevel, but the text must match exactly; a null text accepts any.
BOOL CALLBACK FindChildWindow(HWND child, LPARAM data) {
    auto* search = reinterpret_cast<ChildSearch*>(data);
    wchar_t name[64];
    GetClassNameW(child, name, 64);
    if (_wcsicmp(name, search->className) != 0) return TRUE;
    if (search->text && WindowText(child) != search->text) return TRUE;
    if (search->visibleOnly && !IsWindowVisible(child)) return TRUE;
    search->found = child;
    return FALSE;
}

}  // namespace

HWND AppProcess::FindChild(HWND parent, const wchar_t* className, const wchar_t* text, bool visibleOnly) {
    ChildSearch search{className, text, visibleOnly, nullptr};
    // With a null parent EnumChildWindows would go through the top-level windows of the desktop,
    // so the search is skipped and the result is null.
    if (parent) EnumChildWindows(parent, FindChildWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The caption is the button's full window text, including any & that marks its access key. True
// means only that the click was posted.
bool AppProcess::ClickButton(HWND window, const wchar_t* caption) {
    HWND button = FindChild(window, L"Button", caption);
    if (!button || !IsWindowEnabled(button)) return false;
    // Posted: the click may open a modal loop of its own.
    PostMessageW(button, BM_CLICK, 0, 0);
    return true;
}

bool AppProcess::SelectListRow(HWND list, int row) const {
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, Id());
    if (!process) return false;
    LVITEMW item{};
    // stateMask names the bits to change and state gives their new values, so the row is both
    // selected and focused.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    void* remote = VirtualAllocEx(process, nullptr, sizeof item, MEM_COMMIT, PAGE_READWRITE);
    bool done = false;
    if (remote && WriteProcessMemory(process, remote, &item, sizeof item, nullptr)) {
        // SendMessageW returns only after the list has handled the message, so the buffer can be
        // freed right afterwards.
        done = SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(remote)) != 0;
    }
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return done;
}

std::wstring AppProcess::ListRowText(HWND list, int row) const { return ListCellText(list, row, 0); }

bool AppProcess::PressCtrlAltD() const {
    HWND main = MainWindow();
    if (!main) return false;
    // SendInput goes to whatever window has the keyboard, so nothing is typed until the main
    // window is in front.
    SetForegroundWindow(main);
    if (!WaitUntil([&] { return GetForegroundWindow() == main; }, 5000)) return false;
    INPUT keys[6] = {};
    const WORD codes[3] = {VK_CONTROL, VK_MENU, 'D'};
    // Fills the array from both ends, so keys are released in reverse order: Ctrl is pressed in
    // keys[0] and released in keys[5], D is pressed in keys[2] and released in keys[3].
    for (int i = 0; i < 3; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = codes[i];
        keys[5 - i].type = INPUT_KEYBOARD;
        keys[5 - i].ki.wVk = codes[i];
        keys[5 - i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    return SendInput(6, keys, sizeof(INPUT)) == 6;
}

bool AppProcess::CancelWizard(DWORD timeoutMs) const {
    // The wizard lists the devices before it shows itself: a box without devices comes first.
    HWND wizard = nullptr;
    bool shown = WaitUntil(
        [&] {
            // Checked on every poll, because the box holds the wizard back until it is answered.
            if (HWND box = FindWindowOfClass(L"#32770")) {
                if (HWND ok = GetDlgItem(box, IDOK)) SendMessageW(ok, BM_CLICK, 0, 0);
            }
            return (wizard = FindWindowOfClass(TW_CLASS_CONFIG_WIZARD_FORM)) != nullptr;
        },
        timeoutMs);
    if (!shown) return false;
    // The close box cancels the wizard as its Cancel button does.
    PostMessageW(wizard, WM_CLOSE, 0, 0);
    // The full timeout applies again here, so the whole call can take about twice timeoutMs.
    return WaitUntil([&] { return !IsWindow(wizard) || !IsWindowVisible(wizard); }, timeoutMs);
}

bool AppProcess::WaitForExit(DWORD timeoutMs) const {
    return m_info.hProcess && WaitForSingleObject(m_info.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

// Gives STILL_ACTIVE while the program runs and also when there is no process handle. Read it
// after WaitForExit and before Kill, which drops the handle.
DWORD AppProcess::ExitCode() const {
    DWORD code = STILL_ACTIVE;
    if (m_info.hProcess) GetExitCodeProcess(m_info.hProcess, &code);
    return code;
}

void AppProcess::Kill() {
    if (!m_info.hProcess) return;
    // A program that has already ended is not terminated again; only its handles are closed.
    if (WaitForSingleObject(m_info.hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(m_info.hProcess, 9);
        // TerminateProcess only starts the ending; the wait lets it finish before a test looks at
        // what the run left behind.
        WaitForSingleObject(m_info.hProcess, 10000);
    }
    CloseHandle(m_info.hProcess);
    CloseHandle(m_info.hThread);
    // With the handles cleared, a second Kill, such as the destructor's, returns at once.
    m_info = {};
}

// The handles stay open, so ExitCode still works afterwards. Without a main window nothing is
// posted and the call just waits for the exit.
bool AppProcess::Quit(DWORD timeoutMs) {
    HWND main = MainWindow();
    if (main) PostMessageW(main, WM_CLOSE, 0, 0);
    return WaitForExit(timeoutMs);
}

std::wstring AppProcess::ListCellText(HWND list, int row, int column) const {
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, Id());
    if (!process) return L"";
    const int chars = 512;
    // One block holds the item followed by its text: the LVITEMW at the start, then room for 512
    // characters.
    const SIZE_T size = sizeof(LVITEMW) + chars * sizeof(wchar_t);
    auto* remote = static_cast<BYTE*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    std::wstring text;
    if (remote) {
        LVITEMW item{};
        item.iSubItem = column;
        item.cchTextMax = chars;
        // This address is meaningful only in the program; the test reaches the text through
        // ReadProcessMemory.
        item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
        // The message returns the number of characters, so an empty cell and a failed request both
        // give an empty string.
        if (WriteProcessMemory(process, remote, &item, sizeof item, nullptr) &&
            SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote)) > 0) {
            std::vector<wchar_t> buffer(chars + 1, 0);
            ReadProcessMemory(process, remote + sizeof(LVITEMW), buffer.data(), chars * sizeof(wchar_t), nullptr);
            text = buffer.data();
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return text;
}
