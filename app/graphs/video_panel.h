// TVideoPanel: the host of one video window, an opaque black child window that paints itself once and
// afterwards neither erases nor paints (the video covers it), and that hands its mouse messages to a
// message drain. Its window exists from the first time it gets a parent.
#pragma once

#include "app/toolkit/toolkit_platform.h"

class TVideoPanel {
public:
    TVideoPanel() = default;
    ~TVideoPanel();
    TVideoPanel(const TVideoPanel&) = delete;
    TVideoPanel& operator=(const TVideoPanel&) = delete;

    // Makes parent the panel's parent window (creating the panel's window the first time).
    void SetParentWindow(HWND parent);
    HWND ParentWindow() const { return m_parent; }
    // 0 until the panel has a parent.
    HWND Handle() const { return m_window; }
    void SetBounds(int left, int top, int width, int height);

    // Window that receives WM_MOUSEMOVE to WM_MOUSEWHEEL; 0 = none.
    HWND MessageDrain = nullptr;
    // True until the panel has painted itself once.
    bool FirstPaint = true;

    static constexpr wchar_t kClassName[] = L"TVideoPanel";

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    HWND m_parent = nullptr;
    RECT m_bounds = {0, 0, 0, 0};
};
