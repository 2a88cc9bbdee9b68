// Top-level windows: shown modeless or modal, closed through their close events.
//
// ShowModal disables every other enabled top-level window of the process, runs the message loop until
// ModalResult is set (a button with a modal result, Close, or the window's close box), re-enables those
// windows and hides the form. Closing the main form ends the application's message loop.
#pragma once

#include "app/winkit/control.h"

class TButton;
class TMainMenu;

enum TModalResult { mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrYes = IDYES, mrNo = IDNO };
enum TCloseAction { caNone, caHide, caFree };
enum TBorderStyle { bsSizeable, bsDialog, bsSingle, bsSizeToolWin };
enum TPosition { poDesigned, poScreenCenter, poOwnerFormCenter };

// Modifier keys held with a key.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4;
TShiftState KeyShiftState();

class TForm : public TWinControl {
public:
    // Posted to a form that closed with caFree; its window procedure deletes the form.
    static constexpr UINT WM_RELEASE_FORM = WM_APP + 0x3F0;

    // className: the window class (forms of different kinds get classes of their own names, so that a
    // window can be found by its class). owner: the form that owns this one (it stays above its owner).
    explicit TForm(TForm* owner = nullptr, const wchar_t* className = L"TForm");
    ~TForm() override;

    TForm* Owner() const { return m_owner; }

    void SetClientSize(int width, int height);
    void SetClientWidth(int width) { SetClientSize(width, ClientHeight()); }
    void SetClientHeight(int height) { SetClientSize(ClientWidth(), height); }
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle style);
    // Minimise and maximise boxes (the system menu is always there).
    void SetBorderIcons(bool minimize, bool maximize);
    TPosition Position = poDesigned;
    // The resolution the form is laid out for (the screen's).
    int PixelsPerInch() const { return m_pixelsPerInch; }
    // n pixels at 96 dots per inch, at the form's resolution.
    int Scale(int n) const { return ScaleBy(n, m_pixelsPerInch); }

    void SetVisible(bool visible) override;
    // Asks OnCloseQuery and OnClose; a modal form ends with mrCancel.
    void Close();
    int ShowModal();
    bool Modal() const { return m_modal; }
    int ModalResult = mrNone;

    // Enter presses the default button, Escape the cancel button.
    TButton* DefaultButton() const { return m_defaultButton; }
    TButton* CancelButton() const { return m_cancelButton; }
    TMainMenu* Menu() const { return m_menu; }

    // Key presses reach OnKeyDown before the focused control; setting the key to 0 consumes it.
    bool KeyPreview = false;

    std::function<void()> OnShow;
    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void(TCloseAction& action)> OnClose;
    std::function<void()> OnDestroy;
    std::function<void(WORD& key, TShiftState shift)> OnKeyDown;

    // Accelerators, key preview and dialog keys for a message of one of this form's windows; true when
    // the message was handled. The application's loop calls it before dispatching.
    static bool PreTranslate(MSG& message);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class TButton;
    friend class TMainMenu;
    void SetDefaultButton(TButton* button, bool isDefault);
    void SetCancelButton(TButton* button, bool isCancel);
    void SetMenu(TMainMenu* menu) { m_menu = menu; }
    bool CloseQuery();
    void PlaceForShow();

    TForm* m_owner;
    TBorderStyle m_borderStyle = bsSizeable;
    int m_pixelsPerInch;
    bool m_modal = false;
    bool m_shown = false;
    TButton* m_defaultButton = nullptr;
    TButton* m_cancelButton = nullptr;
    TMainMenu* m_menu = nullptr;
};

// A message box captioned with the application's title.
int ShowMessageBox(HWND owner, const std::wstring& text, UINT type);
