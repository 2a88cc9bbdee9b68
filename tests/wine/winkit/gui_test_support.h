// Helpers of the class library's window tests: pumping this thread's messages until a condition holds.
#pragma once

#include "app/winkit/application.h"

#include <windows.h>

#include <functional>

// Handles this thread's messages until done() holds or the time runs out; returns done().
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) return false;
        Application().ProcessMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}
