// Drives Twinloom.exe as a first-time user does: the wizard with the first two devices, the install
// that follows it, the live preview (a screenshot of the main window), and a recording of a few
// seconds without encoder. Used by the main job when there is no display for a person.
//
// drive_twinloom <program folder> <AVI file> <screenshot PNG> <seconds>
#include <cstdio>
#include <string>

#include "app/ui/command_ids.h"
#include "app_process.h"
#include "support/window_capture.h"

namespace {

int Fail(AppProcess& app, const char* what) {
    std::fprintf(stderr, "drive_twinloom: %s\n", what);
    if (auto box = app.WaitForMessageBox(500)) {
        std::fprintf(stderr, "drive_twinloom: the program says: %ls\n", box->text.c_str());
        app.Answer(*box, IDOK);
    }
    app.Kill();
    return 1;
}

// The video panel shows a picture: its centre is not black. Wine 8's video window takes its owner's
// left on the screen as its own left inside the owner when the program sets left and top: it is put
// back at the panel's origin, where the program asked for it.
bool PreviewShows(HWND main) {
    HWND panel = AppProcess::FindChild(main, TW_CLASS_VIDEO_PANEL);
    HWND video = panel ? GetWindow(panel, GW_CHILD) : nullptr;
    if (!video) return false;
    SetWindowPos(video, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT rect;
    GetWindowRect(panel, &rect);
    HDC screen = GetDC(nullptr);
    COLORREF centre = GetPixel(screen, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    ReleaseDC(nullptr, screen);
    return centre != RGB(0, 0, 0) && centre != CLR_INVALID;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: drive_twinloom <program folder> <AVI file> <screenshot PNG> <seconds>\n");
        return 2;
    }
    std::wstring folder = argv[1];
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    const std::wstring avi = argv[2], screenshot = argv[3];
    const int seconds = _wtoi(argv[4]);

    AppProcess app;
    if (!app.Start(folder)) return Fail(app, "Twinloom.exe did not start");
    if (!app.WaitForWindow(TW_CLASS_MAIN_FORM)) return Fail(app, "no main window");
    std::printf("== the wizard\n");
    HWND wizard = app.WaitForWindow(TW_CLASS_CONFIG_WIZARD_FORM);
    if (!wizard) return Fail(app, "no configuration wizard at the first start");
    // Page 1, the devices: the first two.
    if (!WaitUntil([&] { return AppProcess::ClickButton(wizard, L"&Next >"); }))
        return Fail(app, "the devices page did not let the user go on");
    // Page 2, the format: one the virtual cameras deliver themselves, RGB 32 when it is offered: the
    // run's prefix gives Twinloom.exe no Direct3D, so the preview goes to the GDI video renderer, whose
    // picture shows in the screenshot (the default renderer's does not under Wine; scripts/run.sh).
    HWND list = AppProcess::FindChild(wizard, L"SysListView32");
    if (!WaitUntil([&] { return IsWindowVisible(list) && !app.ListRowText(list, 0).empty(); }))
        return Fail(app, "no formats offered");
    int chosen = -1;
    for (int row = 0;; ++row) {
        std::wstring caption = app.ListRowText(list, row);
        if (caption.empty()) break;
        if (caption == L"RGB 32, 640 x 480 pixels, 32 bits per pixel") chosen = row;
        if (caption == L"YUY2, 640 x 480 pixels, 16 bits per pixel" && chosen < 0) chosen = row;
    }
    if (chosen >= 0) app.SelectListRow(list, chosen);
    if (!AppProcess::ClickButton(wizard, L"&Next >")) return Fail(app, "the format page did not let the user go on");
    // Page 3, frame rate and flips, then page 4, the options.
    if (!WaitUntil([&] { return !IsWindowVisible(list); })) return Fail(app, "the format page stays");
    // A preferred frame rate of 25: the recording's stream then states its frame time.
    HWND rate = nullptr;
    WaitUntil([&] { return (rate = AppProcess::FindChild(wizard, L"ComboBox", nullptr, true)) != nullptr; });
    AppProcess::ClickButton(wizard, L"Prefer the following frame rate:");
    if (rate) SendMessageW(rate, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"25"));
    if (!AppProcess::ClickButton(wizard, L"&Next >")) return Fail(app, "the frame-rate page did not let the user go on");
    if (!WaitUntil([&] { return AppProcess::ClickButton(wizard, L"&Finish"); }))
        return Fail(app, "the options page has no Finish");
    if (!WaitUntil([&] { return !IsWindowVisible(wizard); })) return Fail(app, "the wizard did not finish");

    std::printf("== install and live preview\n");
    if (!WaitUntil([&] {
            std::wstring status = app.StatusText();
            return !status.empty() && status.rfind(L"Driver not", 0) != 0;
        }, 30000)) {
        return Fail(app, "the preview did not start");
    }
    std::printf("status: %ls\n", app.StatusText().c_str());
    HWND main = app.MainWindow();
    if (!WaitUntil([&] { return PreviewShows(main); }, 15000)) std::printf("the preview stays black\n");
    CaptureWindowToPng(main, screenshot);

    std::printf("== recording %d s\n", seconds);
    DeleteFileW(avi.c_str());
    app.Command(cmdRecord);
    HWND record = app.WaitForWindow(TW_CLASS_RECORD_FORM, 30000);
    if (!record) return Fail(app, "no recording dialog");
    HWND encoders = AppProcess::FindChild(record, L"SysListView32");
    HWND edit = AppProcess::FindChild(record, L"Edit");
    if (!encoders || !edit || !app.SelectListRow(encoders, 0)) return Fail(app, "the recording dialog has no encoder list");
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(avi.c_str()));
    if (!WaitUntil([&] { return AppProcess::ClickButton(record, L"&Start"); }))
        return Fail(app, "Start stays disabled");
    if (!WaitUntil([&] { return app.StatusText().find(L"frames captured") != std::wstring::npos; }, 30000))
        return Fail(app, "the recording did not start");
    DWORD start = GetTickCount();
    Sleep(static_cast<DWORD>(seconds) * 1000);  // the user lets it record
    std::printf("status: %ls (%lu ms)\n", app.StatusText().c_str(), GetTickCount() - start);
    app.Command(cmdStop);
    if (!WaitUntil([&] { return app.StatusText().find(L"frames captured") == std::wstring::npos; }, 30000))
        return Fail(app, "Stop did not end the recording");
    if (!app.Quit(30000)) return Fail(app, "the program did not end");
    std::printf("screenshot: %ls\nrecording:  %ls\n", screenshot.c_str(), avi.c_str());
    return 0;
}
