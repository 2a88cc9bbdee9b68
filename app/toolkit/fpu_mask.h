// Scoped guards around calls into other components: a floating-point exception mask, a disabled window.
#pragma once

#include <float.h>

#include "app/toolkit/toolkit_platform.h"

// Masks the given floating-point exceptions for the scope (some filters and codecs divide by zero
// or make invalid operations in their own code); the previous mask comes back at the end.
class FpuExceptionMask {
public:
    explicit FpuExceptionMask(unsigned int exceptions) : m_previous(_controlfp(0, 0)) {
        _controlfp(m_previous | exceptions, _MCW_EM);
    }
    ~FpuExceptionMask() { _controlfp(m_previous, _MCW_EM); }
    FpuExceptionMask(const FpuExceptionMask&) = delete;
    FpuExceptionMask& operator=(const FpuExceptionMask&) = delete;

private:
    unsigned int m_previous;
};

// Disables a window for the scope (nothing for no window), so that it takes no input while a
// modal frame of another component is open.
class WindowDisabler {
public:
    explicit WindowDisabler(HWND window) : m_window(window && IsWindowEnabled(window) ? window : nullptr) {
        if (m_window) EnableWindow(m_window, FALSE);
    }
    ~WindowDisabler() {
        if (m_window) EnableWindow(m_window, TRUE);
    }
    WindowDisabler(const WindowDisabler&) = delete;
    WindowDisabler& operator=(const WindowDisabler&) = delete;

private:
    HWND m_window;
};
