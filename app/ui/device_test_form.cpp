/*
 * Opens test windows for a capture device and keeps a list of those that are running.
 * ShowTestDeviceWindow opens the graph first, hands it to a new form, fits the form to the video,
 * starts the graph and lists the form last; a failure on the way frees what was built, shows a
 * warning and returns null. The list holds plain pointers and also marks a form as complete:
 * FormResize and CloseTestDeviceWindow look a form up there before they act on it.
 */
#include "app/ui/device_test_form.h"

#include <uxtheme.h>

#include <algorithm>

#include "app/toolkit/debug_log.h"
#include "app/winkit/application.h"

namespace {

std::vector<TTestDeviceForm*>& OpenWindows() {
    static std::vector<TTestDeviceForm*> windows;
    return windows;
}

// Does nothing for a form that is not listed, so the close handler, the destructor and
// CloseTestDeviceWindow may each call it for the same form.
void Unlist(TTestDeviceForm* window) {
    auto& windows = OpenWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

const wchar_t kTestFailedText[] =
    L"Testing the capture device failed!\r\rThe capture device might be in use or does not support the selected "
    L"format.";

}  // namespace

TTestDeviceForm::TTestDeviceForm(TForm* owner) : TForm(owner, L"TTestDeviceForm") {
    SetColor(clBlack);
    SetBorderStyle(bsSizeToolWin);
    SetBorderIcons(false, false);
    Position = poScreenCenter;
    Panel = new TPanel(this);
    Panel->SetColor(clBlack);
    Panel->SetBevelOuter(bvLowered);
    Panel->SetAlign(alClient);
    // The panel takes no focus: Escape is seen by the form.
    KeyPreview = true;
    OnKeyDown = [this](WORD& key, TShiftState) {
        if (key == VK_ESCAPE) {
            key = 0;
            Close();
        }
    };
    OnClose = [this](TCloseAction& action) {
        Unlist(this);
        action = caFree;
    };
    OnResize = [this] { FormResize(); };
}

TTestDeviceForm::~TTestDeviceForm() {
    // A form can be freed without passing through OnClose; its pointer must not stay in the list
    // after that.
    Unlist(this);
    // Freeing the graph stops it before its video window's owner goes.
    Graph.reset();
}

void TTestDeviceForm::FormResize() {
    // Only a complete, running window follows its size; while it is being set up the sizes are set
    // step by step.
    const auto& open = OpenWindows();
    if (!Graph || std::find(open.begin(), open.end(), this) == open.end()) return;
    if (IsAppThemed())
        Graph->SetVideoPosition(0, 0, ClientWidth(), ClientHeight());
    else
        Graph->SetVideoPosition(1, 1, ClientWidth() - 2, ClientHeight() - 2);
}

TTestDeviceForm* ShowTestDeviceWindow(const TWizardDevice& device, const TWizardFormat* format, TForm* owner) {
    std::unique_ptr<TTestWindowGraph> graph;
    try {
        graph = CreateTestWindowGraph();
        graph->Open(device, format);
    } catch (...) {
        DebugOut(L"Test graph: " + TApplication::ExceptionMessage(std::current_exception()));
        // The graph goes before the message box, which blocks, so it does not linger while the
        // user reads.
        graph.reset();
        ShowMessageBox(nullptr, kTestFailedText, MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    // The window owns the graph from the start, so that every failure below frees both.
    auto window = std::make_unique<TTestDeviceForm>(owner);
    window->Graph = std::move(graph);
    TTestWindowGraph* running = window->Graph.get();
    try {
        std::wstring caption = device.Name;
        if (format)
            caption += L" (" + std::to_wstring(format->Width) + L" x " + std::to_wstring(format->Height) + L", " +
                       GetColorspaceName(*format) + L")";
        window->SetText(caption);
        window->Show();
        running->SetVideoOwner(window->Panel->Handle());
        int width = 0, height = 0;
        running->GetVideoSize(width, height);
        // The size is halved once when either side exceeds the screen: 2560 x 1440 on a 1920 x
        // 1080 screen becomes 1280 x 720.
        if (GetSystemMetrics(SM_CXSCREEN) < width || GetSystemMetrics(SM_CYSCREEN) < height) {
            width /= 2;
            height /= 2;
        }
        const bool themed = IsAppThemed();
        // Without themes the panel keeps its lowered bevel and the video sits one pixel inside it:
        // 640 x 480 goes to (1, 1) in a client area of 642 x 482. FormResize takes the same two
        // pixels off again.
        const int inset = themed ? 0 : 1;
        running->SetVideoPosition(inset, inset, width, height);
        if (themed) window->Panel->SetBevelOuter(bvNone);
        window->SetClientSize(width + 2 * inset, height + 2 * inset);
        window->SetBounds((GetSystemMetrics(SM_CXSCREEN) - window->Width()) / 2,
                          (GetSystemMetrics(SM_CYSCREEN) - window->Height()) / 2, window->Width(), window->Height());
        running->Run();
    } catch (...) {
        DebugOut(L"Test window: " + TApplication::ExceptionMessage(std::current_exception()));
        // Freeing the window frees its graph first, which gives the video window back.
        window.reset();
        ShowMessageBox(nullptr, kTestFailedText, MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    OpenWindows().push_back(window.get());
    // The caller gets a pointer to look up or close, not to delete: the close handler asks for the
    // form to be freed through caFree.
    return window.release();
}

void CloseTestDeviceWindow(TTestDeviceForm* window) {
    auto& windows = OpenWindows();
    // Up to this test the pointer is compared and not followed, because the form behind it may be
    // gone already.
    if (std::find(windows.begin(), windows.end(), window) == windows.end()) return;
    Unlist(window);
    window->Close();
}

void CloseAllTestDeviceWindows() {
    // Each close takes the window off the list: walk a copy.
    const std::vector<TTestDeviceForm*> windows = OpenWindows();
    for (TTestDeviceForm* window : windows) CloseTestDeviceWindow(window);
    OpenWindows().clear();
}

const std::vector<TTestDeviceForm*>& OpenTestWindows() { return OpenWindows(); }
