/*
 * Turns the WM_TIMER messages of a message-only window into OnTimer calls. The constructor creates
 * the window, stores the object's pointer in it and starts the timer, and Update restarts it when
 * a setting changes. Ticks come through the creating thread's message loop, so none arrive while
 * that thread pumps no messages.
 */
#include "app/winkit/timer.h"

#include "app/winkit/application.h"
#include "app/winkit/exception.h"

namespace {

const wchar_t kTimerClass[] = L"TTimerWindow";

void RegisterTimerClass(WNDPROC procedure) {
    // Initialised once for all timers; a failed registration is remembered too, and makes later
    // constructors throw.
    static const bool registered = [procedure] {
        WNDCLASSEXW windowClass{sizeof(windowClass)};
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kTimerClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    if (!registered) throw Exception(L"Could not register the timer window class!");
}

}  // namespace

TTimer::TTimer(UINT interval, bool enabled) : m_interval(interval), m_enabled(enabled) {
    RegisterTimerClass(WindowProc);
    m_window = CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
    if (!m_window) throw Exception(L"Could not create a timer window: " + SysErrorMessage(GetLastError()));
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    Update();
}

TTimer::~TTimer() {
    KillTimer(m_window, 1);
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    Update();
}

void TTimer::SetInterval(UINT interval) {
    m_interval = interval;
    Update();
}

void TTimer::Update() {
    // Killing first makes one path serve start, restart and stop; an interval of 0 keeps the timer
    // off.
    KillTimer(m_window, 1);
    if (m_enabled && m_interval > 0) SetTimer(m_window, 1, m_interval, nullptr);
}

LRESULT CALLBACK TTimer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        auto* timer = reinterpret_cast<TTimer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // KillTimer leaves an already queued WM_TIMER in place, so a late tick is dropped here
        // after disabling.
        if (timer && timer->m_enabled && timer->OnTimer) {
            try {
                timer->OnTimer();
            } catch (...) {
                Application().HandleException();
            }
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
