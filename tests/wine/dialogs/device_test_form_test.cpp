// The device test window: a virtual camera in the chosen format, its caption and size, Escape and the
// wizard's close; the warning when the graph cannot be opened or shown, with the graph given back.
//
// This program runs with Direct3D off (WINE_D3D_CONFIG, see CMakeLists.txt) and the cameras in RGB32, so
// that the graph renders without OpenGL. Under Wine 8 with libX11 1.8.4 a running renderer's GL present
// thread and a window move or hide on the window thread deadlock inside Xlib: the window thread holds
// the display's user lock (x11drv's expect-error section) across an XSync while the present thread's
// XGetGeometry meets an X error, whose handling waits for that same lock. Opening or closing a second
// test window while the first one runs hung that way.
#include "app/ui/device_test_form.h"

#include <gtest/gtest.h>
#include <uxtheme.h>

#include "dialogs_environment.h"
#include "support/message_box_watcher.h"
#include "test_devices_client.h"

namespace {

const wchar_t kFailedText[] =
    L"Testing the capture device failed!\r\rThe capture device might be in use or does not support the selected "
    L"format.";

TWizardDevice Camera(int index) { return CameraDevice(index); }

// Both cameras offer RGB32 only, the type the renderer takes without Direct3D.
struct DeviceTestWindow : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(TestDevices::Get().Configure(0, L"RGB32 320x240 400000; RGB32 640x480 400000"), S_OK);
        ASSERT_EQ(TestDevices::Get().Configure(1, L"RGB32 640x480 400000"), S_OK);
    }
    void TearDown() override {
        CloseAllTestDeviceWindows();
        TestDevices::Get().ResetConfiguration();
    }
};

bool IsOpen(TTestDeviceForm* window) {
    const auto& open = OpenTestWindows();
    return std::find(open.begin(), open.end(), window) != open.end();
}

TEST_F(DeviceTestWindow, ShowsTheCameraInTheChosenFormatUntilEscape) {
    MessageBoxWatcher boxes;
    const TWizardFormat format{0, 640, 480, 32};
    TTestDeviceForm* window = ShowTestDeviceWindow(Camera(0), &format, nullptr);
    ASSERT_NE(window, nullptr) << testing::PrintToString(boxes.Texts());
    EXPECT_TRUE(IsOpen(window));
    EXPECT_EQ(window->Text(), L"Virtual Camera A (640 x 480, RGB 32)");
    RECT client{};
    GetClientRect(window->Handle(), &client);
    const int frame = IsAppThemed() ? 0 : 2;
    EXPECT_EQ(client.right, 640 + frame);
    EXPECT_EQ(client.bottom, 480 + frame);
    Screenshot(window->Handle(), L"device_test_window");

    HWND handle = window->Handle();
    PostMessageW(handle, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(handle); }));
    EXPECT_FALSE(IsOpen(window));
    CloseTestDeviceWindow(window);  // closed already: nothing happens
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(DeviceTestWindow, WithoutAFormatTheCaptionIsTheDeviceNameAndAllCloseTogether) {
    MessageBoxWatcher boxes;
    TTestDeviceForm* first = ShowTestDeviceWindow(Camera(0), nullptr, nullptr);
    TTestDeviceForm* second = ShowTestDeviceWindow(Camera(1), nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->Text(), L"Virtual Camera A");
    EXPECT_EQ(OpenTestWindows().size(), 2u);
    HWND handles[] = {first->Handle(), second->Handle()};
    CloseAllTestDeviceWindows();
    EXPECT_TRUE(OpenTestWindows().empty());
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(handles[0]) && !IsWindow(handles[1]); }));
}

// Several windows run at once, two of them for the same device: the wizard's close takes one away and
// leaves the others running; the user then closes the rest at the same time.
TEST_F(DeviceTestWindow, WindowsOfOneDeviceRunSideBySideAndCloseAtOnce) {
    MessageBoxWatcher boxes;
    TTestDeviceForm* first = ShowTestDeviceWindow(Camera(0), nullptr, nullptr);
    TTestDeviceForm* again = ShowTestDeviceWindow(Camera(0), nullptr, nullptr);
    TTestDeviceForm* other = ShowTestDeviceWindow(Camera(1), nullptr, nullptr);
    ASSERT_NE(first, nullptr) << testing::PrintToString(boxes.Texts());
    ASSERT_NE(again, nullptr) << testing::PrintToString(boxes.Texts());
    ASSERT_NE(other, nullptr) << testing::PrintToString(boxes.Texts());
    EXPECT_EQ(again->Text(), L"Virtual Camera A");
    ASSERT_EQ(OpenTestWindows(), (std::vector<TTestDeviceForm*>{first, again, other}));

    HWND closedByWizard = again->Handle();
    CloseTestDeviceWindow(again);
    EXPECT_EQ(OpenTestWindows(), (std::vector<TTestDeviceForm*>{first, other}));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(closedByWizard); }));
    EXPECT_TRUE(IsWindowVisible(first->Handle()));
    EXPECT_TRUE(IsWindowVisible(other->Handle()));

    HWND handles[] = {first->Handle(), other->Handle()};
    for (HWND handle : handles) PostMessageW(handle, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(handles[0]) && !IsWindow(handles[1]); }));
    EXPECT_TRUE(OpenTestWindows().empty());
    CloseAllTestDeviceWindows();  // nothing left to close
    EXPECT_TRUE(boxes.Texts().empty()) << testing::PrintToString(boxes.Texts());
}

TEST_F(DeviceTestWindow, AFormatTheCameraCannotDeliverWarnsOnceAndOpensNothing) {
    MessageBoxWatcher boxes;
    const TWizardFormat format{0, 1234, 56, 32};
    EXPECT_EQ(ShowTestDeviceWindow(Camera(0), &format, nullptr), nullptr);
    EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{kFailedText});
    EXPECT_TRUE(OpenTestWindows().empty());
    EXPECT_EQ(FindWindowW(L"TTestDeviceForm", nullptr), nullptr);
}

// A graph that opens and then fails at one video-window step, counting its lives.
struct FailingGraph : TTestWindowGraph {
    enum Step { Owner, Size, Position, Running };
    FailingGraph(Step step, int* alive) : step(step), alive(alive) { ++*alive; }
    ~FailingGraph() override { --*alive; }
    void Open(const TWizardDevice&, const TWizardFormat*) override {}
    void SetVideoOwner(HWND) override { Fail(Owner); }
    void GetVideoSize(int& w, int& h) override {
        Fail(Size);
        w = 320;
        h = 240;
    }
    void SetVideoPosition(int, int, int, int) override { Fail(Position); }
    void Run() override { Fail(Running); }
    void Fail(Step at) {
        if (at == step) throw std::runtime_error("video window");
    }
    Step step;
    int* alive;
};

TEST_F(DeviceTestWindow, AFailingVideoWindowGivesBackTheGraphAndTheWindow) {
    MessageBoxWatcher boxes;
    for (FailingGraph::Step step : {FailingGraph::Owner, FailingGraph::Size, FailingGraph::Position, FailingGraph::Running}) {
        int alive = 0;
        SetTestWindowGraphFactory([&] { return std::make_unique<FailingGraph>(step, &alive); });
        boxes.Clear();
        EXPECT_EQ(ShowTestDeviceWindow(TWizardDevice{L"Cam", nullptr}, nullptr, nullptr), nullptr) << step;
        EXPECT_EQ(alive, 0) << "graph freed, step " << step;
        EXPECT_TRUE(OpenTestWindows().empty()) << step;
        EXPECT_EQ(FindWindowW(L"TTestDeviceForm", L"Cam"), nullptr) << step;
        EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{kFailedText}) << step;
    }
    SetTestWindowGraphFactory(nullptr);
}

}  // namespace
