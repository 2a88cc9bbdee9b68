/*
 * Runs the program's top-level windows: their frame and placement, showing and closing, modal
 * loops and keyboard handling. PreTranslate offers a message to the menu's accelerators, the
 * form's key preview and the default or cancel button before the system's dialog navigation gets
 * it. ShowModal pumps messages itself until a button or Close sets ModalResult and the close
 * handlers agree. For a form that is not modal, Close asks the same handlers directly, then hides
 * the form, has it released or ends the application.
 */
#include "app/winkit/form.h"

#include "app/winkit/application.h"
#include "app/winkit/controls.h"
#include "app/winkit/exception.h"
#include "app/winkit/menu.h"

#include <vector>

// GetKeyState is negative while a key is down. It tells the state as of the message being handled,
// not of the present moment, so it fits the key press it is read for.
TShiftState KeyShiftState() {
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
    return shift;
}

namespace {

DWORD StyleOf(TBorderStyle border) {
    switch (border) {
        case bsDialog: return WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        case bsSingle: return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        default: return WS_OVERLAPPEDWINDOW;
    }
}

DWORD ExStyleOf(TBorderStyle border) {
    DWORD exStyle = WS_EX_CONTROLPARENT;
    if (border == bsDialog) exStyle |= WS_EX_DLGMODALFRAME;
    if (border == bsSizeToolWin) exStyle |= WS_EX_TOOLWINDOW;
    return exStyle;
}

// These cover the frame bits StyleOf and ExStyleOf choose between, so that SetBorderStyle can
// clear the old frame before adding the new one. A border style that uses another bit needs it
// here too, or the bit would stay after a change.
const DWORD kFrameStyles = WS_OVERLAPPEDWINDOW | WS_POPUP | DS_MODALFRAME;
const DWORD kFrameExStyles = WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW;

struct WindowSearch {
    HWND except;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevelWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == GetCurrentProcessId() && window != search->except && IsWindowVisible(window) && IsWindowEnabled(window)) {
        search->found.push_back(window);
    }
    return TRUE;
}

// The enabled, visible top-level windows of this process other than the given one.
std::vector<HWND> OtherTopLevelWindows(HWND except) {
    WindowSearch search{except, {}};
    EnumWindows(CollectTopLevelWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

TForm::TForm(TForm* owner, const wchar_t* className)
    : TWinControl(nullptr), m_owner(owner), m_pixelsPerInch(Screen::PixelsPerInch()) {
    // Without CS_DBLCLKS the windows of this class would get no double-click messages.
    RegisterOwnClass(className, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
    CreateHandle(className, StyleOf(m_borderStyle) | WS_CLIPCHILDREN, ExStyleOf(m_borderStyle), L"",
                 owner ? owner->Handle() : nullptr);
}

// OnDestroy runs while the window and its children still exist. An exception must not leave a
// destructor, as that would end the program, so it goes to the application's handler.
TForm::~TForm() {
    if (OnDestroy) {
        try {
            OnDestroy();
        } catch (...) {
            Application().HandleException();
        }
    }
    if (Application().MainForm() == this) Application().SetMainForm(nullptr);
}

// AdjustWindowRectEx grows the rectangle outwards, so its left and top turn negative and the
// differences give the outer size. With side frames of 8, a client width of 400 becomes -8 to 408,
// a window 416 wide.
void TForm::SetClientSize(int width, int height) {
    RECT rect{0, 0, width, height};
    AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE)), GetMenu(Handle()) != nullptr,
                       static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
    SetWindowPos(Handle(), nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The client size is read before the frame changes and restored after it, so the contents keep
// their room. The minimize and maximize boxes go back to those of the new style; call
// SetBorderIcons afterwards.
void TForm::SetBorderStyle(TBorderStyle style) {
    int width = ClientWidth(), height = ClientHeight();
    m_borderStyle = style;
    SetStyle(StyleOf(style), kFrameStyles);
    LONG_PTR exStyle = GetWindowLongPtrW(Handle(), GWL_EXSTYLE);
    SetWindowLongPtrW(Handle(), GWL_EXSTYLE, (exStyle & ~static_cast<LONG_PTR>(kFrameExStyles)) | ExStyleOf(style));
    SetClientSize(width, height);
}

void TForm::SetBorderIcons(bool minimize, bool maximize) {
    DWORD add = (minimize ? WS_MINIMIZEBOX : 0) | (maximize ? WS_MAXIMIZEBOX : 0);
    DWORD remove = (minimize ? 0 : WS_MINIMIZEBOX) | (maximize ? 0 : WS_MAXIMIZEBOX);
    SetStyle(add | WS_SYSMENU, remove);
}

// Centres the form on its owner, or on the screen when it has none. On a screen 1920 wide, a form
// 400 wide gets left = 760. Negative results become 0, so a form larger than its area still shows
// its top left corner.
void TForm::PlaceForShow() {
    RECT area{0, 0, Screen::Width(), Screen::Height()};
    if (Position == poOwnerFormCenter && m_owner) GetWindowRect(m_owner->Handle(), &area);
    if (Position == poDesigned) return;
    int left = area.left + (area.right - area.left - Width()) / 2;
    int top = area.top + (area.bottom - area.top - Height()) / 2;
    SetWindowPos(Handle(), nullptr, left < 0 ? 0 : left, top < 0 ? 0 : top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetVisible(bool visible) {
    if (visible == Visible()) return;
    // Placed on the first showing only; later ones keep the position the user left it at.
    if (visible && !m_shown) {
        m_shown = true;
        PlaceForShow();
    }
    ShowWindow(Handle(), visible ? SW_SHOW : SW_HIDE);
    // The keyboard goes to the first control in tab order unless one of the form's already has it.
    if (visible && !IsChild(Handle(), GetFocus())) {
        if (HWND first = GetNextDlgTabItem(Handle(), nullptr, FALSE)) ::SetFocus(first);
    }
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(canClose);
    return canClose;
}

// A modal form only records mrCancel here, and the loop in ShowModal then asks the close handlers,
// so they are not asked twice.
void TForm::Close() {
    if (m_modal) {
        ModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    if (OnClose) OnClose(action);
    if (action == caNone) return;
    if (Application().MainForm() == this) {
        Application().Terminate();
        return;
    }
    Hide();
    // Posted rather than deleted on the spot, because Close may be running inside one of this
    // form's own handlers.
    if (action == caFree) PostMessageW(Handle(), WM_RELEASE_FORM, 0, 0);
}

int TForm::ShowModal() {
    if (m_modal || Visible()) throw Exception(L"Cannot make a visible window modal");
    HWND previous = GetActiveWindow();
    // Only windows that are enabled now are collected. With nested modal forms, those disabled by
    // the outer one are left out and so stay disabled when the inner one ends.
    std::vector<HWND> disabled = OtherTopLevelWindows(Handle());
    for (HWND window : disabled) EnableWindow(window, FALSE);
    ModalResult = mrNone;
    m_modal = true;
    Show();
    SetActiveWindow(Handle());
    for (;;) {
        MSG message;
        if (!Application().HandleMessage(message)) {
            // The application ends: leave the quit message for the outer loop.
            PostQuitMessage(static_cast<int>(message.wParam));
            ModalResult = mrCancel;
            break;
        }
        // A handler may have hidden the form without setting a result; without this the loop would
        // never end and the other windows would stay disabled.
        if (ModalResult == mrNone && !Visible()) ModalResult = mrCancel;
        if (ModalResult == mrNone) continue;
        TCloseAction action = caHide;
        try {
            // A refusal, caNone or an exception keeps the form open, and the result is reset below
            // to wait for the next one. Other actions just end the loop: caFree releases nothing
            // here.
            if (!CloseQuery()) action = caNone;
            else if (OnClose) OnClose(action);
        } catch (...) {
            Application().HandleException();
            action = caNone;
        }
        if (action != caNone) break;
        ModalResult = mrNone;
    }
    // Re-enabled before this form hides, so that activation returns to them.
    for (HWND window : disabled) {
        if (IsWindow(window)) EnableWindow(window, TRUE);
    }
    m_modal = false;
    Hide();
    if (previous && IsWindow(previous)) SetActiveWindow(previous);
    return ModalResult;
}

// Clearing works only for the button that is registered: if A was the default and B took over, a
// later call for A with false leaves B in place.
void TForm::SetDefaultButton(TButton* button, bool isDefault) {
    if (isDefault) m_defaultButton = button;
    else if (m_defaultButton == button) m_defaultButton = nullptr;
}

void TForm::SetCancelButton(TButton* button, bool isCancel) {
    if (isCancel) m_cancelButton = button;
    else if (m_cancelButton == button) m_cancelButton = nullptr;
}

LRESULT TForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            Close();
            return 0;
        case WM_SHOWWINDOW:
            if (wParam && OnShow) OnShow();
            break;
        case WM_COMMAND:
            // lParam is 0 for menu and accelerator commands; for controls it holds their window,
            // and the base class passes those on.
            if (lParam == 0 && m_menu) {
                m_menu->DispatchCommand(LOWORD(wParam));
                return 0;
            }
            break;
        default: break;
    }
    return TWinControl::WindowProc(message, wParam, lParam);
}

// Returns true when the message has been used up and must not be dispatched. Windows whose root is
// not a TForm, such as system message boxes, are left alone.
bool TForm::PreTranslate(MSG& message) {
    if (!message.hwnd) return false;
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    auto* form = dynamic_cast<TForm*>(FromHandle(root));
    if (!form) return false;
    try {
        if (form->m_menu && form->m_menu->Accelerators() &&
            TranslateAcceleratorW(root, form->m_menu->Accelerators(), &message)) {
            return true;
        }
        if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
            WORD key = static_cast<WORD>(message.wParam);
            if (form->KeyPreview && form->OnKeyDown) {
                form->OnKeyDown(key, KeyShiftState());
                // The handler swallows a key by setting it to 0.
                if (key == 0) return true;
            }
            if (message.message == WM_KEYDOWN && key == VK_RETURN) {
                // A focused button takes Enter ahead of the default one. If the button is disabled
                // or hidden, the key goes on to the dialog handling below.
                auto* focused = dynamic_cast<TButton*>(FromHandle(GetFocus()));
                TButton* button = focused ? focused : form->m_defaultButton;
                if (button && button->Enabled() && button->Visible()) {
                    button->Click();
                    return true;
                }
            }
            if (message.message == WM_KEYDOWN && key == VK_ESCAPE && form->m_cancelButton &&
                form->m_cancelButton->Enabled() && form->m_cancelButton->Visible()) {
                form->m_cancelButton->Click();
                return true;
            }
        }
    } catch (...) {
        Application().HandleException();
        return true;
    }
    // Gives the form the keyboard behaviour of a dialog, such as moving between controls with Tab.
    return IsDialogMessageW(root, &message) != FALSE;
}

int ShowMessageBox(HWND owner, const std::wstring& text, UINT type) {
    return MessageBoxW(owner, text.c_str(), Application().Title.c_str(), type);
}
