// The window tests of the wizard, the device test window and the recording dialog: one apartment
// thread with the virtual devices registered, helpers that drive controls by their messages.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/ui/capture_device_source.h"
#include "app/winkit/timer.h"

// Handles this thread's messages until done() holds or the time runs out; returns done().
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);
// Presses a button as the user does: the button's own click message.
void Click(HWND button);
// Chooses an entry of a drop-down list and tells its parent, as a choice with the mouse does.
void ChooseComboEntry(HWND combo, const std::wstring& text);
std::wstring WindowText(HWND window);
std::vector<std::wstring> ComboEntries(HWND combo);
// Writes the window's picture to <test folder>\screenshots\<name>.png and checks that it was written.
void Screenshot(HWND window, const std::wstring& name);

// A virtual camera as the system lists it.
TWizardDevice CameraDevice(int index);

// Runs step once from inside the next modal loop of this thread.
class InsideModalLoop {
public:
    explicit InsideModalLoop(std::function<void()> step) : m_timer(50, true) {
        m_timer.OnTimer = [this, step] {
            m_timer.SetEnabled(false);
            step();
        };
    }

private:
    TTimer m_timer;
};
