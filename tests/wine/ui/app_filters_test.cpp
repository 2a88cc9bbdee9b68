// Journeys 5 and 6: the real Twinloom.exe on the virtual cameras. The filter list of the running
// preview (the filters in graph order, the pins of the selected one with their connections, the
// Details button) and the About box; developer mode switched on by Ctrl+Alt+D, kept across starts and
// acting at the next one: the loaded graph in the running object table, read from this process.
#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/ui/command_ids.h"
#include "app/winkit/exception.h"
#include "app_journey.h"
#include "shared/tw_registry.h"
#include "support/window_capture.h"

namespace {

const wchar_t kPreviewStatus[] = L"640 x 480, YUY2 (YUV 4:2:2)";

std::wstring Text(HWND window) {
    wchar_t text[2048] = {};
    GetWindowTextW(window, text, 2048);
    return text;
}

BOOL CALLBACK FindById(HWND child, LPARAM data) {
    auto* search = reinterpret_cast<std::pair<int, HWND>*>(data);
    if (GetDlgCtrlID(child) != search->first) return TRUE;
    search->second = child;
    return FALSE;
}

// A child window (any depth) of that control id.
HWND ChildWithId(HWND parent, int id) {
    std::pair<int, HWND> search{id, nullptr};
    EnumChildWindows(parent, FindById, reinterpret_cast<LPARAM>(&search));
    return search.second;
}

// The rows of a list box of another process (LB_GETTEXT is marshalled).
std::vector<std::wstring> ListBoxRows(HWND list) {
    std::vector<std::wstring> rows;
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[512] = {};
        if (SendMessageW(list, LB_GETTEXTLEN, i, 0) < 512)
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        rows.push_back(text);
    }
    return rows;
}

// Selects a row as a click would: the list box's selection, then its notification to the dialog.
void SelectListBoxRow(HWND list, int row) {
    SendMessageW(list, LB_SETCURSEL, row, 0);
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(L'\r', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::wstring::npos) return lines;
        start = end + 1;
    }
}

std::string Narrow(const std::vector<std::wstring>& texts) {
    std::string out;
    for (const auto& text : texts) out += "\n  \"" + NarrowText(text) + "\"";
    return out;
}

// "!FilterGraph " + eight upper-case hexadecimal digits + " pid " + eight more.
bool IsGraphEntryName(const std::wstring& name) {
    const std::wstring head = L"!FilterGraph ", middle = L" pid ";
    if (name.size() != head.size() + 8 + middle.size() + 8) return false;
    if (name.compare(0, head.size(), head) != 0 || name.compare(head.size() + 8, middle.size(), middle) != 0)
        return false;
    for (size_t at : {head.size(), head.size() + 8 + middle.size()}) {
        for (size_t i = at; i < at + 8; ++i) {
            if (!iswxdigit(name[i]) || iswlower(name[i])) return false;
        }
    }
    return true;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM data) {
    if (IsWindowVisible(child)) reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
    return TRUE;
}

// The pairs of visible child windows of a dialog that overlap, with their texts; empty when none do.
std::string Overlaps(HWND dialog) {
    std::vector<HWND> children;
    EnumChildWindows(dialog, CollectChild, reinterpret_cast<LPARAM>(&children));
    std::string found;
    for (size_t i = 0; i < children.size(); ++i) {
        for (size_t j = i + 1; j < children.size(); ++j) {
            RECT a, b, both;
            GetWindowRect(children[i], &a);
            GetWindowRect(children[j], &b);
            if (IntersectRect(&both, &a, &b)) {
                found += "\n  \"" + NarrowText(Text(children[i])) + "\" and \"" + NarrowText(Text(children[j])) + "\"";
            }
        }
    }
    return found;
}

// The window stands in the middle of the screen (to a pixel, for odd sizes).
bool CentredOnScreen(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    int dx = rect.left + rect.right - GetSystemMetrics(SM_CXSCREEN);
    int dy = rect.top + rect.bottom - GetSystemMetrics(SM_CYSCREEN);
    return dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
}

bool IsVideoRendererName(const std::wstring& name) {
    return name.rfind(L"Video Renderer", 0) == 0 || name.rfind(L"Video Mixing Renderer", 0) == 0;
}

class AppFilters : public AppJourney {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        SetUpConfiguredProgram(L"twui-filters", TwoVirtualCameras());
    }
    void TearDown() override {
        AppJourney::TearDown();
        CoUninitialize();
    }
    // Starts the program and waits for the preview that a configured device loads at start; a box
    // instead of it is a failure with the box's text.
    bool StartWithPreview(AppProcess& app) {
        return ::StartWithPreview(app, m_folder, [](const std::wstring& status) { return status == kPreviewStatus; });
    }
};

TEST_F(AppFilters, FilterListShowsTheRunningGraphAndTheAboutBoxItsCaption) {
    // In developer mode the graph's own order can be read from the running object table.
    PutDword(TWRegDeveloperMode, 1);
    ASSERT_TRUE(StartWithPreview(m_app));
    std::vector<RegisteredGraph> registered = GraphsOfProcess(m_app.Id());
    ASSERT_EQ(registered.size(), 1u);
    ASSERT_EQ(registered[0].result, S_OK);

    m_app.Command(cmdFilters);
    HWND form = m_app.WaitForWindow(TW_CLASS_FILTER_LIST_FORM);
    ASSERT_NE(form, nullptr) << "no filter list";
    EXPECT_EQ(Text(form), L"Filters");
    EXPECT_TRUE(CentredOnScreen(form));
    EXPECT_FALSE(IsWindowEnabled(m_app.MainWindow())) << "the list is modal";
    HWND list = ChildWithId(form, idFilterListBox);
    HWND pins = ChildWithId(form, idFilterPinsLabel);
    HWND details = ChildWithId(form, idFilterDetailsButton);
    ASSERT_TRUE(list && pins && details);

    // The graph's filters in the graph's own order, the first one selected.
    std::vector<std::wstring> names = ListBoxRows(list);
    EXPECT_EQ(names, registered[0].filters) << "the list:" << Narrow(names) << "\nthe graph:"
                                            << Narrow(registered[0].filters);
    std::vector<std::wstring> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::wstring>{L"Smart Tee", L"Twinloom", L"Video Renderer", L"Virtual Camera A",
                                                 L"Virtual Camera B"}))
        << Narrow(names);
    ASSERT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0) << "the first filter is selected";
    ASSERT_FALSE(names.empty());
    // The renderer has no property pages here, the capture device has.
    const std::map<std::wstring, bool> hasPages{{L"Video Renderer", false}, {L"Twinloom", true}};
    if (hasPages.count(names[0])) {
        EXPECT_EQ(IsWindowEnabled(details) != FALSE, hasPages.at(names[0]))
            << "Details at the start, for " << NarrowText(names[0]);
    }

    // Each pin of the selected filter on a line, in pin order; the capture device's output has the
    // side-by-side picture and its aspect ratio.
    const std::map<std::wstring, std::vector<std::wstring>> expectedPins{
        {L"Twinloom",
         {L"Input 1 connected to Virtual Camera A (YUY2, 16 bpp, 640 x 480)",
          L"Input 2 connected to Virtual Camera B (YUY2, 16 bpp, 640 x 480)",
          L"Output 1 connected to Smart Tee (YUY2, 16 bpp, 1280 x 480, 8:3)"}},
        {L"Smart Tee",
         {L"Input connected to Twinloom (YUY2, 16 bpp, 1280 x 480, 8:3)", L"Capture not connected",
          L"Preview connected to Video Renderer (YUY2, 16 bpp, 1280 x 480, 8:3)"}},
        {L"Video Renderer", {L"VMR Input0 connected to Smart Tee (YUY2, 16 bpp, 1280 x 480, 8:3)"}},
        {L"Virtual Camera A", {L"Capture connected to Twinloom (YUY2, 16 bpp, 640 x 480)"}},
    };
    if (expectedPins.count(names[0])) {
        EXPECT_EQ(Lines(Text(pins)), expectedPins.at(names[0])) << "the first filter's pins at the start";
    }
    int capture = -1;
    for (int i = static_cast<int>(names.size()) - 1; i >= 0; --i) {
        SelectListBoxRow(list, i);
        auto pinsOf = expectedPins.find(names[i]);
        if (pinsOf != expectedPins.end()) {
            EXPECT_EQ(Lines(Text(pins)), pinsOf->second) << "pins of " << NarrowText(names[i]);
        }
        auto pages = hasPages.find(names[i]);
        if (pages != hasPages.end()) {
            EXPECT_EQ(IsWindowEnabled(details) != FALSE, pages->second) << "Details for " << NarrowText(names[i]);
        }
        if (names[i] == L"Twinloom") capture = i;
    }
    ASSERT_GE(capture, 0);
    SelectListBoxRow(list, -1);
    EXPECT_EQ(Text(pins), L"") << "no selection, no pins";
    SelectListBoxRow(list, capture);
    EXPECT_TRUE(CaptureWindowToPng(form, ScreenshotPath(L"filter_list")));

    // Details opens the capture device's property pages over the list (Wine's frame takes no owner:
    // found by its caption).
    ASSERT_TRUE(AppProcess::ClickButton(form, L"&Details..."));
    HWND frame = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        frame = m_app.FindWindowOfClass(L"#32770");
        return frame && Text(frame) == L"Properties for Twinloom";
    })) << "no property frame";
    EXPECT_FALSE(IsWindowEnabled(form)) << "the frame is modal for the list";
    SendMessageW(GetDlgItem(frame, IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(frame) || !IsWindowVisible(frame); }));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(form) != FALSE; }));

    ASSERT_TRUE(AppProcess::ClickButton(form, L"&Close"));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(form) || !IsWindowVisible(form); }));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(m_app.MainWindow()) != FALSE; }));

    m_app.Command(cmdAbout);
    HWND about = m_app.WaitForWindow(TW_CLASS_ABOUT_FORM);
    ASSERT_NE(about, nullptr) << "no About box";
    EXPECT_EQ(Text(about), L"About Twinloom");
    EXPECT_TRUE(CentredOnScreen(about));
    EXPECT_FALSE(IsWindowEnabled(m_app.MainWindow())) << "the box is modal";
    EXPECT_EQ(Text(ChildWithId(about, idAboutTitleLabel)), L"Twinloom");
    EXPECT_EQ(Text(ChildWithId(about, idAboutVersionLabel)), L"Version 1.0") << "the program's version resource";
    EXPECT_EQ(Overlaps(about), "") << "the About box's texts and button stand apart";
    EXPECT_TRUE(CaptureWindowToPng(about, ScreenshotPath(L"about_box")));
    ASSERT_TRUE(AppProcess::ClickButton(about, L"&Close"));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about) || !IsWindowVisible(about); }));
    EXPECT_TRUE(m_app.Quit());
}

TEST_F(AppFilters, DeveloperModeRegistersTheGraphInTheRunningObjectTableFromTheNextStart) {
    ASSERT_TRUE(StartWithPreview(m_app));
    EXPECT_TRUE(GraphsOfProcess(m_app.Id()).empty()) << "no entry without developer mode";

    // Within one run: the first press asks and switches on, the next one switches off at once, a third
    // asks again.
    auto answerQuestion = [&](int button) {
        if (!m_app.PressCtrlAltD()) return false;
        auto question = m_app.WaitForMessageBox();
        if (!question) return false;
        EXPECT_TRUE(question->questionIcon);
        EXPECT_EQ(question->text.rfind(L"Do you really want to enable developer mode?\r\r", 0), 0u)
            << NarrowText(question->text);
        return m_app.Answer(*question, button);
    };
    ASSERT_TRUE(answerQuestion(IDYES));
    ASSERT_TRUE(m_app.PressCtrlAltD());
    auto information = m_app.WaitForMessageBox();
    ASSERT_TRUE(information) << "no box at the second press";
    EXPECT_EQ(information->caption, L"Twinloom");
    EXPECT_EQ(information->text,
              L"Developer mode has been disabled. You must restart Twinloom so that this change takes affect.");
    EXPECT_TRUE(information->informationIcon);
    EXPECT_EQ(information->owner, m_app.MainWindow());
    ASSERT_TRUE(m_app.Answer(*information, IDOK));
    ASSERT_TRUE(answerQuestion(IDYES));
    EXPECT_TRUE(GraphsOfProcess(m_app.Id()).empty()) << "it acts from the next start";
    ASSERT_TRUE(m_app.Quit());
    EXPECT_EQ(ReadDword(TWRegDeveloperMode), 1u) << "saved at exit";

    // The next start registers the loaded graph, under the program's process id.
    AppProcess again;
    ASSERT_TRUE(StartWithPreview(again));
    std::vector<RegisteredGraph> graphs = GraphsOfProcess(again.Id());
    ASSERT_EQ(graphs.size(), 1u) << "one entry for the loaded graph";
    EXPECT_TRUE(IsGraphEntryName(graphs[0].name)) << NarrowText(graphs[0].name);
    ASSERT_EQ(graphs[0].result, S_OK) << "the graph is readable from another process";
    const std::vector<std::wstring>& filters = graphs[0].filters;
    EXPECT_NE(std::find(filters.begin(), filters.end(), L"Twinloom"), filters.end()) << Narrow(filters);
    EXPECT_NE(std::find_if(filters.begin(), filters.end(), IsVideoRendererName), filters.end()) << Narrow(filters);

    // Unload takes the entry out; Load puts a new graph in.
    again.Command(cmdUnload);
    ASSERT_TRUE(again.WaitForStatus(L"Driver not loaded")) << "status " << NarrowText(again.StatusText());
    EXPECT_TRUE(GraphsOfProcess(again.Id()).empty()) << "the freed graph's entry is revoked";
    again.Command(cmdLoad);
    ASSERT_TRUE(again.WaitForStatus(kPreviewStatus)) << "status " << NarrowText(again.StatusText());
    graphs = GraphsOfProcess(again.Id());
    ASSERT_EQ(graphs.size(), 1u);
    EXPECT_EQ(graphs[0].result, S_OK);
    ASSERT_TRUE(again.Quit());
    EXPECT_EQ(ReadDword(TWRegDeveloperMode), 1u) << "kept while not switched off";
    EXPECT_TRUE(GraphsOfProcess(again.Id()).empty()) << "no entry left behind at exit";
}

}  // namespace
