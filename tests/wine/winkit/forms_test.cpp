// Forms: modal showing disables the process's other windows and gives them back; the ways a modal form
// ends; the application's loop and Terminate.
#include "app/winkit/application.h"
#include "app/winkit/controls.h"
#include "app/winkit/form.h"
#include "app/winkit/timer.h"
#include "gui_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A modal dialog with OK (default) and Cancel (cancel) buttons.
struct Dialog {
    // Pressing either button hands its ModalResult to the form, and that value is what ShowModal
    // returns, so a test can tell from the result which button ended the dialog.
    explicit Dialog(TForm* owner = nullptr) : form(owner, L"TTestDialog") {
        form.SetBorderStyle(bsDialog);
        form.Position = poScreenCenter;
        form.SetCaption(L"Modal");
        form.SetClientSize(200, 80);
        ok = new TButton(&form, L"OK");
        ok->SetBounds(20, 40, 75, 25);
        ok->ModalResult = mrOk;
        ok->SetDefault(true);
        cancel = new TButton(&form, L"&Cancel");
        cancel->SetBounds(105, 40, 75, 25);
        cancel->ModalResult = mrCancel;
        cancel->SetCancel(true);
    }
    TForm form;
    TButton* ok;
    TButton* cancel;
};

// Runs step once, inside the modal loop that starts next.
class InsideModalLoop {
public:
    // The timer is enabled at once, but its tick arrives only when messages are dispatched, so the
    // step waits for the ShowModal that follows. The handler captures this, so the object has to
    // stay in place until that loop is over.
    explicit InsideModalLoop(std::function<void()> step) : m_timer(1, true) {
        m_timer.OnTimer = [this, step] {
            // Switched off before the step, because a step may pump messages itself, as a nested
            // ShowModal does, and another tick would then start the step again.
            m_timer.SetEnabled(false);
            step();
        };
    }

private:
    TTimer m_timer;
};

TEST(ModalForm, DisablesTheOtherWindowsWhileShownAndEnablesThemAfter) {
    TForm first, second, alreadyDisabled;
    for (TForm* f : {&first, &second, &alreadyDisabled}) {
        f->SetClientSize(100, 50);
        f->Show();
    }
    // Disabled before ShowModal, so that the end of the modal state has a window it must leave
    // alone.
    alreadyDisabled.SetEnabled(false);
    Dialog dialog(&first);
    // Each flag starts opposite to its expected value, so a step that never ran fails the checks.
    bool firstEnabled = true, secondEnabled = true, dialogEnabled = false, dialogVisible = false;
    HWND dialogFound = nullptr;
    InsideModalLoop inside([&] {
        firstEnabled = IsWindowEnabled(first.Handle());
        secondEnabled = IsWindowEnabled(second.Handle());
        dialogEnabled = IsWindowEnabled(dialog.form.Handle());
        dialogVisible = IsWindowVisible(dialog.form.Handle());
        dialogFound = FindProcessWindow(L"TTestDialog", L"Modal");
        // Comes last in the step: this click ends the modal loop, and the states read above hold
        // only while it runs.
        SendMessageW(dialog.ok->Handle(), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(dialog.form.ShowModal(), mrOk);
    EXPECT_FALSE(firstEnabled);
    EXPECT_FALSE(secondEnabled);
    EXPECT_TRUE(dialogEnabled);
    EXPECT_TRUE(dialogVisible);
    EXPECT_EQ(dialogFound, dialog.form.Handle()) << "found by its class and caption";
    EXPECT_TRUE(IsWindowEnabled(first.Handle()));
    EXPECT_TRUE(IsWindowEnabled(second.Handle()));
    EXPECT_FALSE(IsWindowEnabled(alreadyDisabled.Handle())) << "a window disabled before stays disabled";
    EXPECT_FALSE(IsWindowVisible(dialog.form.Handle()));
    EXPECT_FALSE(dialog.form.Modal());
}

TEST(ModalForm, EndsByEscapeEnterCloseBoxAndCloseQuery) {
    struct Case {
        const char* name;
        std::function<void(Dialog&)> act;
        int result;
    };
    // Escape goes to the OK button, whose own result is mrOk; getting mrCancel shows that the key
    // was passed on to the cancel button.
    const Case cases[] = {
        {"Escape presses the cancel button",
         [](Dialog& d) { PostMessageW(d.ok->Handle(), WM_KEYDOWN, VK_ESCAPE, 0); }, mrCancel},
        {"Enter presses the default button",
         [](Dialog& d) {
             // With no window focused and Enter posted to the form itself, no button gets the key
             // directly, so mrOk has to come through the default button.
             SetFocus(nullptr);
             PostMessageW(d.form.Handle(), WM_KEYDOWN, VK_RETURN, 0);
         },
         mrOk},
        {"the close box cancels", [](Dialog& d) { PostMessageW(d.form.Handle(), WM_CLOSE, 0, 0); }, mrCancel},
        {"Close cancels", [](Dialog& d) { d.form.Close(); }, mrCancel},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so no result or focus carries over from the one before.
        Dialog dialog;
        InsideModalLoop inside([&] { c.act(dialog); });
        EXPECT_EQ(dialog.form.ShowModal(), c.result) << c.name;
    }
}

TEST(ModalForm, CloseQueryKeepsItOpenUntilItAgrees) {
    Dialog dialog;
    int asked = 0;
    // The first call makes asked 1, and 1 > 1 refuses; the second makes it 2 and agrees.
    dialog.form.OnCloseQuery = [&](bool& canClose) { canClose = ++asked > 1; };
    InsideModalLoop inside([&] { SendMessageW(dialog.cancel->Handle(), BM_CLICK, 0, 0); });
    // The loop asks on its turn after the click; this step runs after that.
    TTimer again(20, true);
    again.OnTimer = [&] {
        // A tick that comes before the query leaves the timer running and tries again 20 ms later.
        if (asked == 0) return;
        again.SetEnabled(false);
        EXPECT_TRUE(IsWindowVisible(dialog.form.Handle())) << "refused the first time";
        // Refusing also takes back the mrCancel of the first click; the form needs a new result
        // before it can end, here the mrOk of the second click.
        EXPECT_EQ(dialog.form.ModalResult, mrNone);
        SendMessageW(dialog.ok->Handle(), BM_CLICK, 0, 0);
    };
    EXPECT_EQ(dialog.form.ShowModal(), mrOk);
    EXPECT_EQ(asked, 2);
}

TEST(ModalForm, NestedModalFormsGiveBackEachLevel) {
    TForm main;
    main.Show();
    Dialog outer(&main);
    Dialog inner(&outer.form);
    bool outerEnabledInside = true, mainEnabledAfterInner = true, outerEnabledAfterInner = false;
    InsideModalLoop inside([&] {
        // Created inside the outer step, so its timer is served by the inner form's loop. The
        // ShowModal below blocks this step until the inner form has ended.
        InsideModalLoop innerStep([&] {
            outerEnabledInside = IsWindowEnabled(outer.form.Handle());
            SendMessageW(inner.ok->Handle(), BM_CLICK, 0, 0);
        });
        inner.form.ShowModal();
        // Only the inner level has ended here: it gives back the outer form, which it had
        // disabled, but not the main window, which was already disabled when it began.
        mainEnabledAfterInner = IsWindowEnabled(main.Handle());
        outerEnabledAfterInner = IsWindowEnabled(outer.form.Handle());
        SendMessageW(outer.cancel->Handle(), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(outer.form.ShowModal(), mrCancel);
    EXPECT_FALSE(outerEnabledInside);
    EXPECT_FALSE(mainEnabledAfterInner) << "the outer modal level still holds the main window";
    EXPECT_TRUE(outerEnabledAfterInner);
    EXPECT_TRUE(IsWindowEnabled(main.Handle()));
}

TEST(ModalForm, EndsWhenTheApplicationTerminatesAndLeavesTheEndToTheLoop) {
    TForm main;
    main.Show();
    Dialog dialog(&main);
    InsideModalLoop inside([] { Application().Terminate(); });
    // Terminate ends the modal loop with the same result as a cancel, yet Terminated stays true so
    // that the enclosing loop also learns of it.
    EXPECT_EQ(dialog.form.ShowModal(), mrCancel);
    EXPECT_TRUE(IsWindowEnabled(main.Handle()));
    EXPECT_TRUE(Application().Terminated());
    // The program's loop then ends at once.
    TTimer never(1, true);
    bool ticked = false;
    never.OnTimer = [&] { ticked = true; };
    // Run finds the request pending, returns before the 1 ms timer can tick, and clears the flag,
    // so a later Run starts afresh.
    Application().Run();
    EXPECT_FALSE(ticked);
    EXPECT_FALSE(Application().Terminated());
}

TEST(Form, CloseWithFreeDeletesTheFormAfterItsMessages) {
    bool destroyed = false;
    // Allocated with new because caFree makes the form delete itself; the pointer must not be used
    // once the close message has been handled.
    auto* form = new TForm;
    form->OnClose = [](TCloseAction& action) { action = caFree; };
    form->OnDestroy = [&] { destroyed = true; };
    form->Show();
    // The handle is saved now, since the form can no longer be asked for it at the end.
    HWND window = form->Handle();
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return destroyed; }));
    EXPECT_FALSE(IsWindow(window));
}

TEST(Application, TerminateEndsTheLoopAndClosingTheMainFormDoesToo) {
    EXPECT_EQ(Application().Title, L"Twinloom");
    {
        bool terminated = false;
        TTimer timer(1, true);
        timer.OnTimer = [&] {
            Application().Terminate();
            // Read inside the handler, because Run resets the flag before it returns.
            terminated = Application().Terminated();
        };
        Application().Run();
        EXPECT_TRUE(terminated);
    }
    {
        TForm main;
        // As the main form, its closing ends Run without a call to Terminate.
        Application().SetMainForm(&main);
        main.Show();
        bool closed = false;
        main.OnClose = [&](TCloseAction&) { closed = true; };
        TTimer timer(1, true);
        timer.OnTimer = [&] { PostMessageW(main.Handle(), WM_CLOSE, 0, 0); };
        Application().Run();
        EXPECT_TRUE(closed);
    }
    // The main form was destroyed at the end of the block above, and the application no longer
    // points to it.
    EXPECT_EQ(Application().MainForm(), nullptr);
}

}  // namespace
