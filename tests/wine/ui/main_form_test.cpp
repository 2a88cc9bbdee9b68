// The main window in-process over a preview graph of the test's own: the enabling rules, the status
// texts, the DriverLoaded flag, Load's clean-up, a failing recording and the fit to the screen.
#include <gtest/gtest.h>

#include <objbase.h>

#include <stdexcept>

#include "app/ui/command_ids.h"
#include "app/ui/main_form.h"
#include "app/winkit/application.h"
#include "app/winkit/exception.h"
#include "shared/tw_registry.h"

namespace {

// Settings and observations of the fake graph. They live in the fixture and not in the graph,
// because the form destroys its graph on unloading and the tests still have to read the state
// afterwards, the destroyed flag above all.
struct GraphState {
    bool openFails = false;
    bool recordFails = false;
    bool transport = false;
    bool recording = false;
    int width = 1280, height = 480;
    bool inRot = false;
    int runs = 0;
    bool destroyed = false;
};

class FakeGraph : public TPreviewGraph {
public:
    // Clears the flag again so that it speaks of the latest graph when a test loads more than
    // once. The state is held by reference and must outlive the graph.
    explicit FakeGraph(GraphState& state) : m_state(state) { m_state.destroyed = false; }
    ~FakeGraph() override { m_state.destroyed = true; }
    // Throws for any other device name, so a form that asks for the wrong device fails in every
    // test that loads. The second exception is the failure that loading has to clean up after.
    void Open(const std::wstring& name, bool) override {
        if (name != L"Twinloom") throw Exception(L"wrong device " + name);
        if (m_state.openFails) throw Exception(L"Could not create capture device!");
    }
    void SetVideoOwner(int, HWND) override {}
    void SetVideoPosition(int, int, int, int, int) override {}
    void GetVideoSize(int& width, int& height) override {
        width = m_state.width;
        height = m_state.height;
    }
    HRESULT Run() override {
        ++m_state.runs;
        return S_OK;
    }
    HRESULT Pause() override { return S_OK; }
    HRESULT Stop() override { return S_OK; }
    void FastForward(double) override {}
    void Rewind(double) override {}
    void StepForward() override {}
    void StepBackward() override {}
    // One flag answers all five queries, so a test switches the whole transport on or off at once.
    bool CanStop() override { return m_state.transport; }
    bool CanFastForward() override { return m_state.transport; }
    bool CanRewind() override { return m_state.transport; }
    bool CanStepForward() override { return m_state.transport; }
    bool CanStepBackward() override { return m_state.transport; }
    bool Recording() override { return m_state.recording; }
    void SetOnChooseEncoder(TPreviewChooseEncoder) override {}
    void StartRecording() override {
        // Throws before the flag is set, so a failed start leaves the graph reporting that it
        // doesn't record.
        if (m_state.recordFails) throw Exception(L"Could not add 'AVI Mux' filter to the graph.");
        m_state.recording = true;
    }
    void StopRecording() override { m_state.recording = false; }
    // Fixed figures, which the status text of the recording test must show: 120 captured, 3
    // dropped and the remark about the disk.
    bool GetStatistics(TPreviewStatistics& statistics) override {
        statistics.Captured = 120;
        statistics.Dropped = 3;
        statistics.DiskTooSlow = true;
        return true;
    }
    std::wstring GetFormatText() override { return L"1280 x 480, YUY2 (YUV 4:2:2)"; }
    void AddToRot() override { m_state.inRot = true; }
    bool ShowDeviceProperties(HWND) override { return true; }
    void ShowFormatProperties(HWND) override {}
    TGraph* Core() override { return nullptr; }

private:
    GraphState& m_state;
};

DWORD DriverLoaded() {
    // Starts at 7, a number the tests never expect. If the value is missing, RegGetValueW leaves
    // it alone and a check for 0 or 1 fails, where a start at 0 would pass for a flag that was
    // written.
    DWORD value = 7, size = sizeof value;
    RegGetValueW(HKEY_CURRENT_USER, TWRegistryKey, TWRegDriverLoaded, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

// Builds the form over replaced services, so the tests need neither an installed driver nor a
// capture device. What the form reports as an error is collected in m_errors.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // Removes what an earlier run may have left under the key, before the form exists and
        // could read it.
        RegDeleteTreeW(HKEY_CURRENT_USER, TWRegistryKey);
        Application().OnException = [this](std::exception_ptr error) {
            m_errors.push_back(Application().ExceptionMessage(error));
        };
        TMainForm::Services services;
        // Each load gets a new fake over the same m_graph, so settings made before a load reach
        // the graph and carry over to the next load.
        services.CreateGraph = [this] { return std::make_unique<FakeGraph>(m_graph); };
        // Reads the member at each call, so a test can change m_registered while the form is
        // alive.
        services.IsDriverRegistered = [this] { return m_registered; };
        services.CreateElevatedHelper = [](HWND) { return ComPtr<ITwinloomElevated>(); };
        m_form = std::make_unique<TMainForm>(services);
    }
    void TearDown() override {
        // The form goes first, while the graph state, the exception handler and COM are still
        // there for it. The handler captures the fixture and is therefore removed before the
        // fixture ends. The key is deleted after the form, so nothing written while closing
        // remains.
        m_form.reset();
        Application().OnException = nullptr;
        RegDeleteTreeW(HKEY_CURRENT_USER, TWRegistryKey);
        CoUninitialize();
    }
    // The menu item gives the answer. Where the tool bar has a button for the command, the button
    // must agree, so each enabling check in the tests covers both. A difference is reported
    // without ending the test.
    bool Enabled(int command) {
        TMenuItem* item = m_form->Item(command);
        TToolButton* button = m_form->ToolBar->FindButton(command);
        if (button) EXPECT_EQ(button->Enabled(), item->Enabled()) << "tool button and menu item differ: " << command;
        return item->Enabled();
    }
    // Runs a menu command as the menu does (exceptions go to the application's handler).
    void Run(int command) {
        try {
            m_form->MainMenu->DispatchCommand(command);
        } catch (...) {
            // The call takes no argument, so it has to stand inside the catch block, where the
            // exception is still the current one. From there the message reaches m_errors through
            // OnException.
            Application().HandleException();
        }
    }
    std::wstring Status() { return m_form->StatusBar->SimpleText(); }

    GraphState m_graph;
    bool m_registered = true;
    std::vector<std::wstring> m_errors;
    // Declared last and so destroyed first: even without TearDown the form would not outlive the
    // state its graph refers to.
    std::unique_ptr<TMainForm> m_form;
};

TEST_F(MainWindow, EnablingFollowsTheStateOfDriverGraphAndRecording) {
    // One column for each state of the window, holding whether the command is enabled in it. Play
    // and Pause are available while loaded but not while recording, and Stop is the other way
    // round, as the fake has no transport here. Record stays enabled in both.
    struct Row {
        int command;
        bool installed, loaded, recording, notInstalled;
    };
    const Row table[] = {
        {cmdInstall, false, false, false, true},         {cmdUninstall, true, false, false, false},
        {cmdLoad, true, false, false, false},            {cmdUnload, false, true, true, false},
        {cmdDeviceProperties, false, true, true, false}, {cmdFormatProperties, false, true, true, false},
        {cmdFilters, false, true, true, false},          {cmdRecord, false, true, true, false},
        {cmdZoom25, false, true, true, false},           {cmdZoom100, false, true, true, false},
        {cmdPlay, false, true, false, false},            {cmdPause, false, true, false, false},
        {cmdStop, false, false, true, false},            {cmdFastForward, false, false, false, false},
        {cmdStepBackward, false, false, false, false},
    };
    // The pointer to member picks the column, so the same table serves all the states. Failures
    // name the state and the command.
    auto check = [&](const char* state, bool Row::*column) {
        for (const Row& row : table) EXPECT_EQ(Enabled(row.command), row.*column) << state << ", command " << row.command;
    };
    EXPECT_EQ(Status(), L"Driver not loaded");
    check("installed", &Row::installed);
    Run(cmdLoad);
    ASSERT_TRUE(m_form->Graph);
    EXPECT_EQ(Status(), L"1280 x 480, YUY2 (YUV 4:2:2)");
    EXPECT_EQ(DriverLoaded(), 1u);
    // Loading starts the preview by itself, and only once.
    EXPECT_EQ(m_graph.runs, 1);
    EXPECT_FALSE(m_graph.inRot) << "only developer mode registers the graph";
    check("loaded", &Row::loaded);
    Run(cmdRecord);
    ASSERT_TRUE(m_graph.recording);
    check("recording", &Row::recording);
    // Calls the timer's handler directly, so the test doesn't have to wait for the timer.
    m_form->StatusTimerTimer();
    EXPECT_EQ(Status(), L"120 frames captured, 3 frames dropped (disk too slow)");
    Run(cmdStop);
    EXPECT_FALSE(m_graph.recording);
    // Stopping the recording must lead back to exactly the loaded state, Stop itself disabled
    // again included.
    check("stopped recording", &Row::loaded);
    Run(cmdUnload);
    EXPECT_FALSE(m_form->Graph);
    EXPECT_TRUE(m_graph.destroyed);
    EXPECT_EQ(DriverLoaded(), 0u);
    m_registered = false;
    // Changing m_registered tells the form nothing; it asks the service again when its controls
    // are updated. Of the commands in the table only Install is then left.
    m_form->UpdateControls();
    EXPECT_EQ(Status(), L"Driver not installed");
    check("not installed", &Row::notInstalled);
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(MainWindow, TransportControlsNeedATransportAndNoRecording) {
    m_graph.transport = true;
    Run(cmdLoad);
    for (int command : {cmdStop, cmdFastForward, cmdRewind, cmdStepForward, cmdStepBackward})
        EXPECT_TRUE(Enabled(command)) << command;
    // Recording takes precedence over the transport: the graph still says it can wind and step,
    // yet those commands are disabled. Stop and Record remain.
    Run(cmdRecord);
    for (int command : {cmdFastForward, cmdRewind, cmdStepForward, cmdStepBackward, cmdPlay, cmdPause})
        EXPECT_FALSE(Enabled(command)) << command;
    EXPECT_TRUE(Enabled(cmdStop));
    EXPECT_TRUE(Enabled(cmdRecord));
}

TEST_F(MainWindow, FailedLoadUndoesItselfAndReportsTheError) {
    m_graph.openFails = true;
    Run(cmdLoad);
    EXPECT_FALSE(m_form->Graph);
    // The graph must really be deleted, not just dropped from the form's sight.
    EXPECT_TRUE(m_graph.destroyed);
    // Zero here means that the value exists, as a missing one would give 7.
    EXPECT_EQ(DriverLoaded(), 0u);
    // Comparing the whole list also proves that the error was reported once and nothing followed
    // it.
    EXPECT_EQ(m_errors, std::vector<std::wstring>{L"Could not create capture device!"});
    EXPECT_TRUE(Enabled(cmdLoad));
    EXPECT_EQ(Status(), L"Driver not loaded");
}

TEST_F(MainWindow, FailedRecordingStartLeavesNoRecordingControlsBehind) {
    Run(cmdLoad);
    m_graph.recordFails = true;
    // The graph reports a recording while it builds one and fails half-way.
    m_graph.recording = false;
    Run(cmdRecord);
    EXPECT_EQ(m_errors, std::vector<std::wstring>{L"Could not add 'AVI Mux' filter to the graph."});
    // Play is disabled during a recording, so finding it enabled shows that the form went by the
    // graph's state and not by the attempt to record.
    EXPECT_TRUE(Enabled(cmdPlay)) << "controls updated after the failure";
    EXPECT_EQ(Status(), L"1280 x 480, YUY2 (YUV 4:2:2)");
}

TEST_F(MainWindow, DeveloperModeRegistersTheGraph) {
    m_form->DeveloperMode = true;
    Run(cmdLoad);
    EXPECT_TRUE(m_graph.inRot);
    m_form->DeveloperMode = false;
}

TEST_F(MainWindow, VideoThatDoesNotFitTheScreenIsShownAtHalfOrQuarterSize) {
    // The video sizes are derived from the real screen, so the cases hold at whatever resolution
    // the test runs.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Wider than the screen, half of it fits: 50 %.
    m_graph.width = screenWidth + 200;
    // On a screen of 1024 x 768 the video is 1224 x 384: too wide at full size, while half of it,
    // 612 x 192, fits.
    m_graph.height = screenHeight / 2;
    Run(cmdLoad);
    EXPECT_EQ(m_form->VideoPanel->ClientWidth(), m_graph.width / 2);
    EXPECT_EQ(m_form->VideoPanel->ClientHeight(), m_graph.height / 2);
    // A zoom chosen by hand replaces the fitted one: 1224 / 4 = 306 in the same example.
    Run(cmdZoom25);
    EXPECT_EQ(m_form->VideoPanel->ClientWidth(), m_graph.width / 4);
    // The size is chosen while loading, so each case unloads before it changes the graph's width.
    Run(cmdUnload);
    // Twice as wide as the screen: 25 %.
    m_graph.width = screenWidth * 2 + 400;
    // With 1024 pixels the video is 2448 wide. Half of it, 1224, is still too wide, and a quarter,
    // 612, fits.
    Run(cmdLoad);
    EXPECT_EQ(m_form->VideoPanel->ClientWidth(), m_graph.width / 4);
    Run(cmdUnload);
    // Small: 100 %.
    m_graph.width = 320;
    m_graph.height = 240;
    Run(cmdLoad);
    EXPECT_EQ(m_form->VideoPanel->ClientWidth(), 320);
    EXPECT_EQ(m_form->VideoPanel->ClientHeight(), 240);
}

TEST_F(MainWindow, MenusHaveTheirCaptionsAndShortcuts) {
    struct Row {
        int command;
        const wchar_t* caption;
        const wchar_t* shortCut;
    };
    const Row rows[] = {
        {cmdInstall, L"&Install", L"Ctrl+I"},       {cmdUninstall, L"&Uninstall", L""},
        {cmdLoad, L"Load", L"Ctrl+L"},              {cmdUnload, L"Unload", L"Ctrl+U"},
        {cmdConfigurationWizard, L"Configuration Wizard...", L"Ctrl+W"},
        {cmdTwinloomProperties, L"Twinloom Properties", L"F10"},
        {cmdDeviceProperties, L"&Device Properties...", L"Ctrl+D"},
        {cmdFormatProperties, L"Format Properties...", L"Ctrl+F"},
        {cmdFilters, L"Filters...", L""},           {cmdRunAsAdministrator, L"Run as Administrator...", L""},
        {cmdExit, L"&Exit", L""},                   {cmdPlay, L"&Play", L"Ctrl+P"},
        {cmdPause, L"&Pause", L"Ctrl+B"},           {cmdStop, L"&Stop", L"Ctrl+S"},
        {cmdFastForward, L"Fast Forward", L"F12"},  {cmdRewind, L"Rewind", L"F11"},
        {cmdStepForward, L"Step Forward", L""},     {cmdStepBackward, L"Step Backward", L""},
        {cmdRecord, L"Record...", L""},             {cmdZoom25, L"25%", L""},
        {cmdZoom50, L"50%", L""},                   {cmdZoom100, L"100%", L""},
        {cmdReadme, L"&Readme", L""},               {cmdHomepage, L"&Homepage", L""},
        {cmdAbout, L"&About Twinloom...", L""},
    };
    for (const Row& row : rows) {
        TMenuItem* item = m_form->Item(row.command);
        // Ends the test on a missing item, because the next lines use the pointer.
        ASSERT_NE(item, nullptr) << row.command;
        EXPECT_EQ(item->Caption(), row.caption);
        EXPECT_EQ(item->ShortCut().Text(), row.shortCut) << NarrowText(row.caption);
    }
    // Item also finds hidden items, which is why their captions and shortcuts could be checked in
    // the loop above.
    EXPECT_FALSE(m_form->Item(cmdTwinloomProperties)->Visible());
    EXPECT_FALSE(m_form->Item(cmdRunAsAdministrator)->Visible()) << "Wine's processes are elevated";
    EXPECT_EQ(m_form->Caption(), L"Twinloom");
    EXPECT_EQ(m_form->ClientWidth(), m_form->Scale(600));
    // Collected first and compared as a whole, which checks the number and the order of the menus
    // too and shows the entire bar on a mismatch.
    std::vector<std::wstring> bar;
    for (const auto& menu : m_form->MainMenu->Items()) bar.push_back(menu->Caption());
    EXPECT_EQ(bar, (std::vector<std::wstring>{L"&Driver", L"&Control", L"&Zoom", L"&Help"}));
    EXPECT_EQ(m_form->ToolBar->ButtonCount(), 11) << "eight buttons and three separators";
}

}  // namespace
