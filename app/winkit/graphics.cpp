/*
 * Turns colour, font and cursor descriptions into Win32 values and handles. The override cursor is
 * one process-wide variable, stored before any window is asked to update, so a window that reads
 * it while answering already sees the new value. Font heights follow the screen's resolution,
 * which is queried anew at each call.
 */
#include "app/winkit/graphics.h"

COLORREF ColorToRGB(TColor color) {
    if (color & 0x80000000u) return GetSysColor(static_cast<int>(color & 0xFF));
    return color;
}

TFontHandle::TFontHandle(const TFont& font) {
    // A negative height asks for the character height without internal leading: 8 points at 96
    // dots per inch give -MulDiv(8, 96, 72) = -11.
    int height = -MulDiv(font.Size, Screen::PixelsPerInch(), 72);
    m_font = CreateFontW(height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, font.Underline, FALSE,
                         DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, font.Name.c_str());
}

TFontHandle::~TFontHandle() {
    if (m_font) DeleteObject(m_font);
}

HCURSOR CursorHandle(TCursor cursor) {
    switch (cursor) {
        case crHandPoint: return LoadCursorW(nullptr, IDC_HAND);
        case crHourGlass: return LoadCursorW(nullptr, IDC_WAIT);
        default: return LoadCursorW(nullptr, IDC_ARROW);
    }
}

namespace Screen {

namespace {
TCursor g_cursor = crDefault;
}

TCursor Cursor() { return g_cursor; }

void SetCursor(TCursor cursor) {
    g_cursor = cursor;
    // Shown at once; the windows keep it up at their next WM_SETCURSOR.
    POINT point;
    GetCursorPos(&point);
    HWND window = WindowFromPoint(point);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (cursor != crDefault) {
        ::SetCursor(CursorHandle(cursor));
    } else if (window && pid == GetCurrentProcessId()) {
        // The window under the mouse puts its own cursor back.
        LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
        // WM_SETCURSOR carries the hit-test code in its low word, hence the WM_NCHITTEST before
        // it.
        SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(hit, WM_MOUSEMOVE));
    }
}

int Width() { return GetSystemMetrics(SM_CXSCREEN); }
int Height() { return GetSystemMetrics(SM_CYSCREEN); }
int PixelsPerInch() {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

}  // namespace Screen
