/*
 * Ties a window to a C++ object and gives controls their tree, messages, layout, fonts and
 * colours. A window handle leads to its object in two ways: the window procedure of the library's
 * own classes uses the window's user data, while FromHandle reads a window property that system
 * controls carry too. System controls send their notifications to the parent window, whose
 * WindowProc finds the child and calls its HandleCommand, HandleNotify or HandleScroll. A parent
 * deletes its children, realigns them when sizes change, and supplies the font they inherit.
 */
#include "app/winkit/control.h"

#include "app/winkit/application.h"
#include "app/winkit/exception.h"
#include "app/winkit/form.h"

#include <algorithm>

namespace {

// common_controls.cpp sets a property of the same name on the tool tip window, so the two texts
// must match.
const wchar_t kControlProperty[] = L"TwinloomControl";

const TFont& DefaultFont() {
    static const TFont font;
    return font;
}

HFONT DefaultFontHandle() {
    // One handle shared by the controls that have no font of their own and inherit none. It is
    // made at first use and kept until the process ends.
    static const TFontHandle handle(DefaultFont());
    return handle.Handle();
}

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

}  // namespace

// Joins the parent's list, which makes the parent delete this object unless it is destroyed
// earlier. There is no window yet: CreateHandle makes it.
TWinControl::TWinControl(TWinControl* parent) : m_parent(parent) {
    if (m_parent) m_parent->AddChild(this);
}

TWinControl::~TWinControl() {
    // Keeps RemoveChild from realigning the remaining children while all of them are being
    // deleted.
    m_destroying = true;
    // Children go first, the last made first.
    while (!m_children.empty()) delete m_children.back();
    // Each child takes itself out of the list here, which is what ends the parent's deletion loop.
    if (m_parent) m_parent->RemoveChild(this);
    if (m_handle) {
        RemovePropW(m_handle, kControlProperty);
        // DestroyWindow sends more messages. With the user data cleared they go to DefWindowProcW
        // and not to an object whose derived parts are already gone.
        SetWindowLongPtrW(m_handle, GWLP_USERDATA, 0);
        DestroyWindow(m_handle);
    }
}

void TWinControl::AddChild(TWinControl* child) { m_children.push_back(child); }

void TWinControl::RemoveChild(TWinControl* child) {
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
    // Removing an aligned child frees space, which the others then take up.
    if (!m_destroying && child->m_align != alNone) Realign();
}

// Returns null for a null handle and for windows that have no object, such as a group box's frame.
TWinControl* TWinControl::FromHandle(HWND window) {
    return window ? static_cast<TWinControl*>(GetPropW(window, kControlProperty)) : nullptr;
}

TForm* TWinControl::ParentForm() {
    TWinControl* control = this;
    while (control->m_parent) control = control->m_parent;
    // Null when the topmost control is not a form. A form without a parent returns itself.
    return dynamic_cast<TForm*>(control);
}

void TWinControl::RegisterOwnClass(const wchar_t* className, UINT classStyle, HBRUSH background) {
    WNDCLASSEXW existing{sizeof(existing)};
    // The first registration of a name decides: a later call with another style or background
    // changes nothing.
    if (GetClassInfoExW(Instance(), className, &existing)) return;
    WNDCLASSEXW windowClass{sizeof(windowClass)};
    windowClass.style = classStyle;
    windowClass.lpfnWndProc = OwnWindowProc;
    windowClass.hInstance = Instance();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = className;
    windowClass.hIcon = LoadIconW(Instance(), MAKEINTRESOURCEW(1));
    if (!RegisterClassExW(&windowClass)) {
        throw Exception(L"Could not register window class " + std::wstring(className) + L": " +
                        SysErrorMessage(GetLastError()));
    }
}

// Creates the window with no size, so the caller has to set its bounds. The parent's window must
// already exist, and owner matters only when there is no parent.
void TWinControl::CreateHandle(const wchar_t* className, DWORD style, DWORD exStyle, const std::wstring& text,
                               HWND owner) {
    HWND parentWindow = m_parent ? m_parent->Handle() : owner;
    if (m_parent) style |= WS_CHILD | WS_CLIPSIBLINGS;
    // Own classes find the object through the creation parameter before their first message returns.
    m_handle = CreateWindowExW(exStyle, className, text.c_str(), style, 0, 0, 0, 0, parentWindow, nullptr, Instance(),
                               this);
    if (!m_handle) {
        throw Exception(L"Could not create a window of class " + std::wstring(className) + L": " +
                        SysErrorMessage(GetLastError()));
    }
    // Set for own and system classes alike, since parents find the sender of a notification
    // through it. Messages sent during creation come too early for FromHandle.
    SetPropW(m_handle, kControlProperty, this);
    // A new system control would otherwise draw with the system font. FontHandle gives the
    // inherited one.
    SendMessageW(m_handle, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle()), FALSE);
}

// Removal is applied before addition, so a bit named in both ends up set. Windows caches frame
// data, and SWP_FRAMECHANGED makes the new style take effect.
void TWinControl::SetStyle(DWORD add, DWORD remove) {
    LONG_PTR style = GetWindowLongPtrW(m_handle, GWL_STYLE);
    SetWindowLongPtrW(m_handle, GWL_STYLE, (style & ~static_cast<LONG_PTR>(remove)) | add);
    SetWindowPos(m_handle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

LRESULT CALLBACK TWinControl::OwnWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* control = static_cast<TWinControl*>(create->lpCreateParams);
        // A window of an own class made by someone else, without its object: refuse it.
        if (!control) return FALSE;
        // Stored at the first chance, so that the messages after WM_NCCREATE already reach the
        // object. m_handle is set here as well because WindowProc uses it before CreateWindowExW
        // has returned.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
        control->m_handle = window;
    }
    auto* control = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Covers messages that arrive before WM_NCCREATE and those sent after the destructor has
    // cleared the user data.
    if (!control) return DefWindowProcW(window, message, wParam, lParam);
    if (message == TForm::WM_RELEASE_FORM) {
        // A form closed with "free": deleted here, after the messages that closed it are done.
        delete control;
        return 0;
    }
    // Exceptions must not travel through the system code that called this procedure, so they end
    // here and the message counts as answered with 0.
    try {
        return control->WindowProc(message, wParam, lParam);
    } catch (...) {
        Application().HandleException();
        return 0;
    }
}

// Sets the child's text colour, or this control's when child is null, on this control's
// background. The brush is made on demand and kept until SetColor; it stays owned here, so callers
// must not delete it.
HBRUSH TWinControl::ChildColors(TWinControl* child, HDC dc) {
    SetTextColor(dc, ColorToRGB(child ? child->Font().Color : Font().Color));
    SetBkColor(dc, ColorToRGB(m_color));
    if (!m_brush) m_brush = std::make_unique<TBrushHandle>(m_color);
    return m_brush->Handle();
}

LRESULT TWinControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam));
            // Menu commands have a null lParam, so no child is found and they fall through to the
            // default handling.
            if (child && child != this) {
                child->HandleCommand(HIWORD(wParam), LOWORD(wParam));
                return 0;
            }
            break;
        }
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            TWinControl* child = FromHandle(header->hwndFrom);
            // The child's result goes back as the reply, since some notifications use it as an
            // answer.
            if (child && child != this) return child->HandleNotify(header);
            break;
        }
        case WM_HSCROLL:
        case WM_VSCROLL: {
            TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam));
            // A null lParam means the window's own scroll bar, which is left to the default
            // handling.
            if (child && child != this) {
                child->HandleScroll(LOWORD(wParam));
                return 0;
            }
            break;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            // The returned brush paints the control's background, so labels and buttons blend into
            // their parent.
            return reinterpret_cast<LRESULT>(ChildColors(FromHandle(reinterpret_cast<HWND>(lParam)),
                                                         reinterpret_cast<HDC>(wParam)));
        case WM_SETCURSOR: {
            // The screen-wide cursor takes precedence over a control's own. Both apply to client
            // areas only, so borders keep their sizing arrows.
            if (Screen::Cursor() != crDefault && LOWORD(lParam) == HTCLIENT) {
                SetCursor(CursorHandle(Screen::Cursor()));
                return TRUE;
            }
            // wParam names the window under the pointer, which may be this one, so there is no
            // test against this here.
            TWinControl* child = FromHandle(reinterpret_cast<HWND>(wParam));
            if (child && child->Cursor != crDefault && LOWORD(lParam) == HTCLIENT) {
                SetCursor(CursorHandle(child->Cursor));
                return TRUE;
            }
            break;
        }
        case WM_ERASEBKGND: {
            RECT area;
            GetClientRect(m_handle, &area);
            // Fills the client area with the control's colour, whatever background brush the class
            // was registered with.
            FillRect(reinterpret_cast<HDC>(wParam), &area, ChildColors(nullptr, reinterpret_cast<HDC>(wParam)));
            return TRUE;
        }
        case WM_SIZE:
            Resized();
            break;
        default: break;
    }
    return DefaultHandler(message, wParam, lParam);
}

LRESULT TWinControl::DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(m_handle, message, wParam, lParam);
}

void TWinControl::Resized() {
    // Children are aligned before OnResize runs, so the handler sees their new bounds.
    Realign();
    if (OnResize) OnResize();
}

namespace {

RECT WindowRectInParent(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    // For a top-level window GetParent can return its owner, so the style is tested: such windows
    // keep screen coordinates.
    HWND parent = (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : nullptr;
    // The rectangle is converted as two points, its top left and bottom right corners.
    if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace

int TWinControl::Left() const { return WindowRectInParent(m_handle).left; }
int TWinControl::Top() const { return WindowRectInParent(m_handle).top; }
int TWinControl::Width() const {
    RECT r = WindowRectInParent(m_handle);
    return r.right - r.left;
}
int TWinControl::Height() const {
    RECT r = WindowRectInParent(m_handle);
    return r.bottom - r.top;
}
int TWinControl::ClientWidth() const {
    RECT r;
    GetClientRect(m_handle, &r);
    return r.right;
}
int TWinControl::ClientHeight() const {
    RECT r;
    GetClientRect(m_handle, &r);
    return r.bottom;
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    MoveWindow(m_handle, left, top, std::max(width, 0), std::max(height, 0), TRUE);
    // The parent overrides most of what was asked: a control aligned to the top keeps its new
    // height but gets its position and width from the parent.
    if (m_align != alNone && m_parent) m_parent->Realign();
}

void TWinControl::SetAlign(TAlign align) {
    m_align = align;
    // Runs for alNone too, so the siblings take over the space the control gives up.
    if (m_parent) m_parent->Realign();
}

void TWinControl::Realign() {
    // Children or messages may call for a layout before the window exists.
    if (!m_handle) return;
    RECT area;
    GetClientRect(m_handle, &area);
    auto place = [](TWinControl* child, int left, int top, int width, int height) {
        MoveWindow(child->m_handle, left, top, std::max(width, 0), std::max(height, 0), TRUE);
    };
    // Edges are served in this order and each takes its strip from what is left. In a 400 by 300
    // client area, a top bar 30 high and a bottom bar 20 high leave a left panel 100 wide the area
    // 0,30 to 100,280, and an alClient child then gets 100,30 to 400,280.
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TWinControl* child : m_children) {
            // Hidden children take no space. Within one pass, the child made first lies nearest
            // the edge.
            if (child->m_align != pass || !child->Visible()) continue;
            int w = area.right - area.left, h = area.bottom - area.top;
            switch (pass) {
                case alTop:
                    place(child, area.left, area.top, w, child->Height());
                    // The height is read back after the move, so the strip matches the size the
                    // window really took.
                    area.top += child->Height();
                    break;
                case alBottom:
                    place(child, area.left, area.bottom - child->Height(), w, child->Height());
                    area.bottom -= child->Height();
                    break;
                case alLeft:
                    place(child, area.left, area.top, child->Width(), h);
                    area.left += child->Width();
                    break;
                case alRight:
                    place(child, area.right - child->Width(), area.top, child->Width(), h);
                    area.right -= child->Width();
                    break;
                // Nothing is subtracted for alClient, so several such children would lie on top of
                // each other.
                default: place(child, area.left, area.top, w, h); break;
            }
        }
    }
}

// Reads the control's own style bit, so a control on a hidden parent still counts as visible.
bool TWinControl::Visible() const { return (GetWindowLongPtrW(m_handle, GWL_STYLE) & WS_VISIBLE) != 0; }

void TWinControl::SetVisible(bool visible) {
    if (visible == Visible()) return;
    ShowWindow(m_handle, visible ? SW_SHOW : SW_HIDE);
    if (m_align != alNone && m_parent) m_parent->Realign();
}

bool TWinControl::Enabled() const { return IsWindowEnabled(m_handle) != FALSE; }
void TWinControl::SetEnabled(bool enabled) { EnableWindow(m_handle, enabled); }
// Child windows send this id in the low word of WM_COMMAND, where HandleCommand receives it as 16
// bits.
void TWinControl::SetControlId(int id) { SetWindowLongPtrW(m_handle, GWLP_ID, id); }
void TWinControl::SetFocus() { ::SetFocus(m_handle); }
// Leaves the painting to a later WM_PAINT, whereas Repaint has it done before it returns. Both
// include the children.
void TWinControl::Invalidate() { RedrawWindow(m_handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN); }
void TWinControl::Repaint() {
    RedrawWindow(m_handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

std::wstring TWinControl::Text() const {
    int length = GetWindowTextLengthW(m_handle);
    // One extra character is for the terminator, and the result is then cut to what was copied:
    // "abc" needs a buffer of 4 and is resized to 3.
    std::wstring text(length + 1, L'\0');
    int copied = GetWindowTextW(m_handle, text.data(), length + 1);
    text.resize(copied);
    return text;
}

void TWinControl::SetText(const std::wstring& text) { SetWindowTextW(m_handle, text.c_str()); }

// The nearest ancestor with a font of its own decides, and the default font applies when there is
// none.
const TFont& TWinControl::Font() const {
    if (m_font) return *m_font;
    return m_parent ? m_parent->Font() : DefaultFont();
}

HFONT TWinControl::FontHandle() const {
    // SetFont fills m_font and m_fontHandle together, so this search ends at the same control as
    // the one in Font.
    if (m_fontHandle) return m_fontHandle->Handle();
    return m_parent ? m_parent->FontHandle() : DefaultFontHandle();
}

void TWinControl::SetFont(const TFont& font) {
    m_font = std::make_unique<TFont>(font);
    auto handle = std::make_unique<TFontHandle>(font);
    // The old handle moves into the local variable and lives until the function ends, by which
    // time ApplyFont has given the windows the new one.
    std::swap(m_fontHandle, handle);
    ApplyFont();
}

void TWinControl::ApplyFont() {
    SendMessageW(m_handle, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle()), TRUE);
    for (TWinControl* child : m_children) {
        // A child with its own font is skipped together with everything below it, since those
        // controls inherit from that child.
        if (!child->m_font) child->ApplyFont();
    }
}

void TWinControl::SetColor(TColor color) {
    m_color = color;
    // The cached brush has the old colour. ChildColors makes a new one when it is next needed.
    m_brush.reset();
    InvalidateRect(m_handle, nullptr, TRUE);
}
