/*
 * Implements the windows that this library paints or scrolls itself. Their messages arrive at the
 * virtual WindowProc, where TCustomControl turns WM_PAINT into a call of Paint; the setters for
 * bevels and colours store a value and invalidate, so the change shows at the next paint. The
 * group box keeps a system frame window behind its controls and has to pass text, font and size on
 * to it. The scroll box moves its child windows and records the offset in m_position, which must
 * agree with where the children really are.
 */
#include "app/winkit/containers.h"

#include <algorithm>

// --- TCustomControl

TCustomControl::TCustomControl(TWinControl* parent, const wchar_t* className) : TWinControl(parent) {
    // The class must be registered before the window is made. Messages sent during creation reach
    // this class's overrides and not those of a derived class, whose constructor has not run yet.
    RegisterOwnClass(className);
    CreateHandle(className, WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, L"");
}

LRESULT TCustomControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        // BeginPaint marks the area as painted, without which WM_PAINT would keep coming, and has
        // the background erased first if that is due.
        HDC dc = BeginPaint(Handle(), &paint);
        Paint(dc);
        EndPaint(Handle(), &paint);
        return 0;
    }
    return TWinControl::WindowProc(message, wParam, lParam);
}

// --- TPanel

TPanel::TPanel(TWinControl* parent, const wchar_t* className) : TCustomControl(parent, className) {
    SetBounds(0, 0, 185, 41);
}

// The repaint erases the background, so nothing of the former edge remains.
void TPanel::SetBevelOuter(TBevelCut cut) {
    m_bevelOuter = cut;
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TPanel::SetBevelInner(TBevelCut cut) {
    m_bevelInner = cut;
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TPanel::Paint(HDC dc) {
    RECT area;
    GetClientRect(Handle(), &area);
    // BF_ADJUST shrinks area by the edge just drawn, so the inner bevel lands inside the outer one
    // and the caption is centred in what is left. At 185 by 41, a raised outer edge leaves 1,1 to
    // 184,40, and an inner one after it leaves 2,2 to 183,39.
    auto edge = [&](TBevelCut cut, UINT lowered, UINT raised) {
        if (cut == bvNone) return;
        DrawEdge(dc, &area, cut == bvLowered ? lowered : raised, BF_RECT | BF_ADJUST);
    };
    edge(m_bevelOuter, BDR_SUNKENOUTER, BDR_RAISEDOUTER);
    edge(m_bevelInner, BDR_SUNKENINNER, BDR_RAISEDINNER);
    std::wstring caption = Text();
    if (!caption.empty()) {
        HGDIOBJ oldFont = SelectObject(dc, FontHandle());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ColorToRGB(Font().Color));
        DrawTextW(dc, caption.c_str(), -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The font belongs to a control, not to this paint, so the device context must not keep it
        // selected.
        SelectObject(dc, oldFont);
    }
}

// --- TGroupBox

TGroupBox::TGroupBox(TWinControl* parent, const std::wstring& caption) : TCustomControl(parent, L"TGroupBox") {
    // The frame and caption are a system group box behind the controls; this window receives their
    // notifications, which a system group box would not pass on. It clips the controls above it: a
    // group box may fill its whole face when it paints.
    m_frame = CreateWindowExW(0, L"BUTTON", caption.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_GROUPBOX, 0, 0,
                              0, 0, Handle(),
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    // The frame is a bare window without a TWinControl, so font changes do not reach it unless
    // they are sent here and in SetFont.
    SendMessageW(m_frame, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle()), FALSE);
    SetWindowPos(m_frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The frame covers the whole box and paints only its line and caption: the box paints its face
    // under it, so it must not clip its children.
    SetStyle(0, WS_CLIPCHILDREN);
    // Gives the box's own window the caption as well, which is where Text reads it. The frame
    // already got it at creation.
    TWinControl::SetText(caption);
    // Has to come after the frame is created, because the size change calls Resized, which moves
    // the frame.
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::SetText(const std::wstring& text) {
    TWinControl::SetText(text);
    SetWindowTextW(m_frame, text.c_str());
}

void TGroupBox::SetFont(const TFont& font) {
    TWinControl::SetFont(font);
    // FontHandle is asked after the base call, which replaces the handle.
    SendMessageW(m_frame, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle()), TRUE);
}

// While the constructor is still creating the frame, m_frame is null, so the notice of the frame's
// own creation is passed over.
LRESULT TGroupBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A new control goes below its older siblings, so below the frame: the frame goes to the bottom
    // again, under every control of the box.
    if (message == WM_PARENTNOTIFY && LOWORD(wParam) == WM_CREATE && m_frame)
        SetWindowPos(m_frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TCustomControl::WindowProc(message, wParam, lParam);
}

// The frame is resized first, then the base aligns the controls and calls OnResize.
void TGroupBox::Resized() {
    MoveWindow(m_frame, 0, 0, ClientWidth(), ClientHeight(), TRUE);
    TCustomControl::Resized();
}

// --- TScrollBox

TScrollBox::TScrollBox(TWinControl* parent) : TCustomControl(parent, L"TScrollBox") {
    SetStyle(WS_VSCROLL, 0);
    // SetStyle covers ordinary styles only. The size change in SetBounds makes the window
    // recompute its border.
    SetWindowLongPtrW(Handle(), GWL_EXSTYLE, GetWindowLongPtrW(Handle(), GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    SetBounds(0, 0, 185, 41);
}

void TScrollBox::SetBorderless(bool borderless) {
    LONG_PTR exStyle = GetWindowLongPtrW(Handle(), GWL_EXSTYLE);
    SetWindowLongPtrW(Handle(), GWL_EXSTYLE, borderless ? exStyle & ~WS_EX_CLIENTEDGE : exStyle | WS_EX_CLIENTEDGE);
    // Changes no style bit: the call is made for the frame recalculation it triggers, without
    // which the new border setting would not show.
    SetStyle(0, 0);
}

void TScrollBox::UpdateScrollRange() {
    // The content's extent in unscrolled coordinates.
    int bottom = 0;
    // Child positions are relative to the visible area, so the offset is added back: scrolled by
    // 40, a child whose bottom is at 260 really ends at 300. Hidden children do not count.
    for (TWinControl* child : Controls()) {
        if (child->Visible()) bottom = std::max(bottom, child->Bottom() + m_position);
    }
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS};
    info.nMin = 0;
    // The range includes its last value, so content 300 high gives 0 to 299. With a page of 100
    // the highest position is 299 - 100 + 1 = 200.
    info.nMax = std::max(bottom - 1, 0);
    info.nPage = static_cast<UINT>(ClientHeight());
    int limit = std::max(bottom - ClientHeight(), 0);
    // When the content shrank or the box grew, the position may lie past the new end. ScrollTo
    // changes m_position, so nPos is filled in afterwards.
    if (m_position > limit) ScrollTo(limit);
    info.nPos = m_position;
    SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
}

// Clamps to the range last stored in the scroll bar, so after a layout change UpdateScrollRange
// must run before positions beyond the old range can be reached.
void TScrollBox::ScrollTo(int position) {
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE};
    GetScrollInfo(Handle(), SB_VERT, &info);
    int limit = std::max(info.nMax - static_cast<int>(info.nPage) + 1, 0);
    position = std::clamp(position, 0, limit);
    if (position == m_position) return;
    // The shift is old minus new: going from 40 to 88 moves the content by -48, that is up. The
    // child windows move along, so m_position has to change in the same step.
    ScrollWindowEx(Handle(), 0, m_position - position, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    m_position = position;
    SetScrollPos(Handle(), SB_VERT, position, TRUE);
}

void TScrollBox::Resized() {
    // The base aligns the children first, so the range is measured from their new bounds.
    TCustomControl::Resized();
    UpdateScrollRange();
}

LRESULT TScrollBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A null lParam means the window's own scroll bar. Messages from a scroll bar control go on to
    // the base, which passes them to that control.
    if (message == WM_VSCROLL && lParam == 0) {
        SCROLLINFO info{sizeof(info), SIF_ALL};
        GetScrollInfo(Handle(), SB_VERT, &info);
        int line = 16, page = static_cast<int>(info.nPage);
        switch (LOWORD(wParam)) {
            case SB_LINEUP: ScrollTo(m_position - line); break;
            case SB_LINEDOWN: ScrollTo(m_position + line); break;
            case SB_PAGEUP: ScrollTo(m_position - page); break;
            case SB_PAGEDOWN: ScrollTo(m_position + page); break;
            case SB_THUMBTRACK:
            // The position is taken from the scroll info because the message itself carries only
            // 16 bits of it.
            case SB_THUMBPOSITION: ScrollTo(info.nTrackPos); break;
            case SB_TOP: ScrollTo(0); break;
            // nMax lies past the last valid position, and ScrollTo clamps it: 299 becomes 200 for
            // a page of 100.
            case SB_BOTTOM: ScrollTo(info.nMax); break;
            default: break;
        }
        return 0;
    }
    if (message == WM_MOUSEWHEEL) {
        // One notch is WHEEL_DELTA and moves three lines of 16 pixels, so a notch away from the
        // user lowers the position by 48.
        ScrollTo(m_position - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3 * 16);
        return 0;
    }
    return TCustomControl::WindowProc(message, wParam, lParam);
}

// --- TShape

TShape::TShape(TWinControl* parent) : TCustomControl(parent, L"TShape") { SetBounds(0, 0, 65, 65); }

void TShape::SetBrushColor(TColor color) {
    m_brushColor = color;
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TShape::SetPenColor(TColor color) {
    m_penColor = color;
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TShape::Paint(HDC dc) {
    RECT area;
    GetClientRect(Handle(), &area);
    TBrushHandle brush(m_brushColor);
    HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(m_penColor));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush.Handle());
    // Fills with the brush and outlines with the pen. The right and bottom coordinates are
    // exclusive, so the outline stays just inside the client area.
    Rectangle(dc, area.left, area.top, area.right, area.bottom);
    SelectObject(dc, oldBrush);
    // The pen must be out of the device context before it is deleted.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}
