// A timer with its own hidden window: OnTimer runs every Interval milliseconds on the thread that made
// it, while Enabled.
#pragma once

#include "app/winkit/winkit_platform.h"

#include <functional>

class TTimer {
public:
    explicit TTimer(UINT interval = 1000, bool enabled = true);
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    UINT Interval() const { return m_interval; }
    void SetInterval(UINT interval);
    std::function<void()> OnTimer;
    HWND Handle() const { return m_window; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Update();

    HWND m_window = nullptr;
    UINT m_interval;
    bool m_enabled;
};
