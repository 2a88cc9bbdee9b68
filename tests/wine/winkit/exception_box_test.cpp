// An exception thrown in a button handler, a timer, a menu command, a worker thread or a modal form's
// handler reaches the application's default handler: one box with the exact message, captioned
// "Twinloom", with the error icon. The watcher answers the boxes and checks caption and icon.
#include "app/winkit/application.h"
#include "app/winkit/containers.h"
#include "app/winkit/controls.h"
#include "app/winkit/exception.h"
#include "app/winkit/form.h"
#include "app/winkit/menu.h"
#include "app/winkit/thread.h"
#include "app/winkit/timer.h"
#include "gui_test_support.h"
#include "support/message_box_watcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using Texts = std::vector<std::wstring>;

class ExceptionBox : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Application().OnException) << "the default handler is in place";
        form.SetClientSize(200, 100);
        form.Show();
    }
    void TearDown() override { EXPECT_EQ(boxes.Problems(), Texts{}); }

    MessageBoxWatcher boxes;
    TForm form;
};

TEST_F(ExceptionBox, ThrownInAButtonHandler) {
    auto* button = new TButton(&form, L"Go");
    button->OnClick = [] { throw Exception(L"Interface not available (IMediaControl)!"); };
    // The box is modal inside the handler: when the click returns, it has been shown and answered.
    SendMessageW(button->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(boxes.Texts(), Texts{L"Interface not available (IMediaControl)!"});
    EXPECT_TRUE(IsWindow(form.Handle()));
}

TEST_F(ExceptionBox, ThrownInATimer) {
    TTimer timer(1, true);
    int ticks = 0;
    timer.OnTimer = [&] {
        ++ticks;
        timer.SetEnabled(false);
        throw Exception(L"Could not set format!");
    };
    ASSERT_TRUE(PumpUntil([&] { return !boxes.Texts().empty(); }));
    EXPECT_EQ(boxes.Texts(), Texts{L"Could not set format!"});
    EXPECT_EQ(ticks, 1);
}

TEST_F(ExceptionBox, ThrownInAWorkerThread) {
    struct Failing : TThread {
        void Execute() override { throw Exception(L"Command failed!\r\r(second line)"); }
    } worker;
    worker.Start();
    worker.WaitFor();
    EXPECT_EQ(boxes.Texts(), Texts{L"Command failed!\r\r(second line)"});
}

TEST_F(ExceptionBox, ThrownInAMenuCommandAndByTheStandardLibrary) {
    TMainMenu menu(&form);
    TMenuItem* file = menu.Add(L"&File");
    TMenuItem* item = file->Add(L"&Load", CtrlKey(L'L'), [] { throw std::runtime_error("out of range"); });
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(item->Command(), 0), 0);
    EXPECT_EQ(boxes.Texts(), Texts{L"out of range"});
}

TEST_F(ExceptionBox, ThrownInTheWindowProcedureOfAPaintedControl) {
    // A control of its own class that overrides the window procedure, as the video panel does.
    struct Panel : TCustomControl {
        explicit Panel(TWinControl* parent) : TCustomControl(parent, L"TTestPanel") {}
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_LBUTTONDOWN) throw Exception(L"Graph not available!");
            return TCustomControl::WindowProc(message, wParam, lParam);
        }
    };
    auto* panel = new Panel(&form);
    LRESULT result = SendMessageW(panel->Handle(), WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(boxes.Texts(), Texts{L"Graph not available!"});
}

TEST_F(ExceptionBox, ThrownInAModalFormKeepsItOpen) {
    TForm dialog(&form, L"TTestDialog");
    auto* fail = new TButton(&dialog, L"Fail");
    fail->OnClick = [] { throw ERegistryException(L"Could not write registry value \"Device1\"!"); };
    auto* close = new TButton(&dialog, L"Close");
    close->ModalResult = mrCancel;
    bool openAfterBox = false;
    TTimer step(1, true);
    step.OnTimer = [&] {
        step.SetEnabled(false);
        SendMessageW(fail->Handle(), BM_CLICK, 0, 0);
        openAfterBox = IsWindowVisible(dialog.Handle()) && dialog.ModalResult == mrNone;
        SendMessageW(close->Handle(), BM_CLICK, 0, 0);
    };
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_TRUE(openAfterBox);
    EXPECT_EQ(boxes.Texts(), Texts{L"Could not write registry value \"Device1\"!"});
}

}  // namespace
