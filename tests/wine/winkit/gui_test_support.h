// Helpers of the class library's window tests: pumping this thread's messages until a condition holds.
#pragma once

#include "app/winkit/application.h"

#include <windows.h>

#include <cwchar>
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

// A top-level window of this process by class and caption (test programs run in parallel on one
// desktop, so a search by name alone may find another program's window).
inline HWND FindProcessWindow(const wchar_t* className, const wchar_t* caption) {
    struct Search {
        const wchar_t* className;
        const wchar_t* caption;
        HWND found;
    } search{className, caption, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL CALLBACK {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            wchar_t name[64] = {}, text[64] = {};
            GetClassNameW(window, name, 64);
            GetWindowTextW(window, text, 64);
            if (pid == GetCurrentProcessId() && wcscmp(name, s->className) == 0 && wcscmp(text, s->caption) == 0) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}
