/*
 * Hosts a video picture in a plain child window whose messages are routed to a C++ object. The
 * first SetParentWindow call creates the window from the remembered bounds; later calls only move
 * it to another parent. The object's address sits in the window's user data, where WindowProc
 * finds it and passes each message on to OnMessage. FirstPaint links erasing and painting: both
 * draw black until the first WM_PAINT clears it.
 */
#include "app/graphs/video_panel.h"

namespace {

ATOM RegisterPanelClass() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;  // replaced per window once its object is attached
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = TVideoPanel::kClassName;
    return RegisterClassExW(&wc);
}

}  // namespace

TVideoPanel::~TVideoPanel() {
    if (m_window) {
        // Clearing the user data first sends the messages raised by DestroyWindow to
        // DefWindowProcW instead of to an object being destroyed.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

void TVideoPanel::SetParentWindow(HWND parent) {
    m_parent = parent;
    if (m_window) {
        SetParent(m_window, parent);
        return;
    }
    // A function-local static registers the class once per process, however many panels are
    // created.
    static const ATOM panelClass = RegisterPanelClass();
    (void)panelClass;
    m_window = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                               m_bounds.left, m_bounds.top, m_bounds.right, m_bounds.bottom, parent, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (!m_window) return;
    // The object must be attached before the window procedure is replaced, because WindowProc
    // looks it up for each message.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
}

void TVideoPanel::SetBounds(int left, int top, int width, int height) {
    // The right and bottom members hold width and height, not edges, which is the form
    // CreateWindowExW and MoveWindow take.
    m_bounds = {left, top, width, height};
    if (m_window) MoveWindow(m_window, left, top, width, height, TRUE);
}

LRESULT CALLBACK TVideoPanel::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* panel = reinterpret_cast<TVideoPanel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!panel) return DefWindowProcW(window, message, wParam, lParam);
    return panel->OnMessage(message, wParam, lParam);
}

LRESULT TVideoPanel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // SendMessageW lets the drain finish with the mouse message before the panel goes on to its
    // own default handling.
    if (MessageDrain && message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL)
        SendMessageW(MessageDrain, message, wParam, lParam);
    switch (message) {
    case WM_ERASEBKGND:
        // After the first paint the video covers the panel: erasing would make it flicker.
        if (!FirstPaint) return 1;
        break;
    // BeginPaint and EndPaint run even when nothing is drawn: they validate the region, and
    // without them Windows would keep sending WM_PAINT.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_window, &ps);
        if (FirstPaint) {
            FirstPaint = false;
            FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        EndPaint(m_window, &ps);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}
