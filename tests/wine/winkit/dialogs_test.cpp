// The save dialog, answered from another thread the way a user would fill it in; key preview.
#include "app/winkit/controls.h"
#include "app/winkit/dialogs.h"
#include "app/winkit/form.h"
#include "app/winkit/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct DialogSearch {
    const wchar_t* title;
    HWND found = nullptr;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<DialogSearch*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t className[16] = {}, title[64] = {};
    GetClassNameW(window, className, 16);
    GetWindowTextW(window, title, 64);
    if (pid == GetCurrentProcessId() && IsWindowVisible(window) && wcscmp(className, L"#32770") == 0 &&
        wcscmp(title, search->title) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Waits for the dialog, types the name into its file name field and presses its OK button.
void AnswerSaveDialog(const wchar_t* title, const wchar_t* name, std::atomic<bool>& answered) {
    for (int i = 0; i < 1000 && !answered; ++i) {
        DialogSearch search{title};
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            // The file name field: a combo box (cmb13) in the explorer style, an edit (edt1) in the old one.
            HWND field = GetDlgItem(search.found, 0x47c);
            if (!field) field = GetDlgItem(search.found, 0x480);
            if (field) {
                SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name));
                PostMessageW(GetDlgItem(search.found, IDOK), BM_CLICK, 0, 0);
                answered = true;
                return;
            }
        }
        Sleep(10);
    }
}

TEST(SaveDialog, AddsTheDefaultExtensionToTheChosenName) {
    TForm owner;
    owner.Show();
    TSaveDialog dialog;
    dialog.Title = L"Save recording";
    dialog.DefaultExt = L"avi";
    dialog.Filter = L"AVI files|*.avi|All files|*.*";
    std::atomic<bool> answered{false};
    std::thread user(AnswerSaveDialog, L"Save recording", L"C:\\windows\\temp\\capture", std::ref(answered));
    bool chosen = dialog.Execute(owner.Handle());
    user.join();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(dialog.FileName, L"C:\\windows\\temp\\capture.avi");
}

TEST(KeyPreview, TheFormSeesKeysBeforeItsControlsAndMayConsumeThem) {
    TForm form;
    form.KeyPreview = true;
    form.Show();
    auto* edit = new TEdit(&form);
    // Its result tells a pressed cancel button from the close box.
    auto* close = new TButton(&form, L"&Close");
    close->ModalResult = mrNo;
    close->SetCancel(true);
    std::vector<WORD> seen;
    form.OnKeyDown = [&](WORD& key, TShiftState) {
        seen.push_back(key);
        if (key == VK_ESCAPE) key = 0;
    };
    TTimer step(1, true);
    step.OnTimer = [&] {
        step.SetEnabled(false);
        PostMessageW(edit->Handle(), WM_KEYDOWN, VK_F5, 0);
        PostMessageW(edit->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
        // Escape was consumed, so the cancel button is not pressed; the close box ends the test.
        PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
    };
    form.Hide();
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(seen, (std::vector<WORD>{VK_F5, VK_ESCAPE}));
}

}  // namespace
