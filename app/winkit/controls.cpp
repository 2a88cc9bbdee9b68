/*
 * Wraps the standard system window classes as controls: a constructor makes the window through
 * CreateHandle and gives it a first size. List items, check marks, selections and positions live
 * in the system window and are asked for by message on each call, while the objects keep what the
 * system does not, such as a label's layout choices or a track bar's last reported position.
 * Notifications arrive through HandleCommand or HandleScroll and end in OnClick or OnChange.
 * Buttons also register with their form, which answers Enter and Escape through those pointers.
 */
#include "app/winkit/controls.h"

#include <algorithm>
#include <vector>

// --- TButton

TButton::TButton(TWinControl* parent, const std::wstring& caption) : TWinControl(parent) {
    CreateHandle(L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, caption);
    SetBounds(0, 0, 75, 25);
}

// The form keeps plain pointers to its default and cancel buttons, so both are withdrawn here;
// otherwise Enter or Escape could reach a freed button. The form clears a pointer only if it names
// this button, so destroying an ordinary button changes nothing.
TButton::~TButton() {
    if (TForm* form = ParentForm()) {
        form->SetDefaultButton(this, false);
        form->SetCancelButton(this, false);
    }
}

// The message changes only how the button is drawn. What makes Enter press it is the pointer kept
// by the form, which TForm::PreTranslate reads.
void TButton::SetDefault(bool isDefault) {
    m_default = isDefault;
    SendMessageW(Handle(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    if (TForm* form = ParentForm()) form->SetDefaultButton(this, isDefault);
}

void TButton::SetCancel(bool isCancel) {
    m_cancel = isCancel;
    if (TForm* form = ParentForm()) form->SetCancelButton(this, isCancel);
}

// Reached from HandleCommand for a press on the window and straight from TForm::PreTranslate for
// Enter and Escape. ModalResult is read after OnClick, so a handler can still change it, for
// example to mrNone to keep a modal form open; if the handler throws, the form's result is not
// set. The button must outlive its own OnClick.
void TButton::Click() {
    if (OnClick) OnClick();
    if (ModalResult != mrNone) {
        if (TForm* form = ParentForm()) form->ModalResult = ModalResult;
    }
}

void TButton::HandleCommand(WORD code, WORD) {
    if (code == BN_CLICKED) Click();
}

// --- TCheckBox, TRadioButton

TCheckBox::TCheckBox(TWinControl* parent, const std::wstring& caption)
    : TCheckBox(parent, caption, BS_AUTOCHECKBOX) {}

TCheckBox::TCheckBox(TWinControl* parent, const std::wstring& caption, DWORD buttonStyle) : TWinControl(parent) {
    CreateHandle(L"BUTTON", WS_VISIBLE | WS_TABSTOP | buttonStyle, 0, caption);
    SetBounds(0, 0, 97, 17);
}

bool TCheckBox::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// BM_SETCHECK leaves the other buttons of a group alone, unlike a user's click on an automatic
// radio button, so the siblings are cleared by hand. The recursion is one level deep: the calls
// for the siblings pass false and return at the check below.
void TCheckBox::SetChecked(bool checked) {
    SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (!checked || !dynamic_cast<TRadioButton*>(this) || !Parent()) return;
    for (TWinControl* sibling : Parent()->Controls()) {
        if (sibling != this && dynamic_cast<TRadioButton*>(sibling)) static_cast<TRadioButton*>(sibling)->SetChecked(false);
    }
}

// The automatic styles change the mark before BN_CLICKED is sent, so the handler already reads the
// new state from Checked. SetChecked causes no BN_CLICKED and so does not call OnClick.
void TCheckBox::HandleCommand(WORD code, WORD) {
    if (code == BN_CLICKED && OnClick) OnClick();
}

TRadioButton::TRadioButton(TWinControl* parent, const std::wstring& caption)
    : TCheckBox(parent, caption, BS_AUTORADIOBUTTON) {}

// --- TLabel

TLabel::TLabel(TWinControl* parent, const std::wstring& caption) : TWinControl(parent) {
    // Without SS_NOTIFY a static window sends no STN_CLICKED and OnClick would stay silent.
    // SS_NOPREFIX shows "&" as typed, matching DT_NOPREFIX in AdjustBounds.
    CreateHandle(L"STATIC", WS_VISIBLE | SS_NOTIFY | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, caption);
    AdjustBounds();
}

// The static types are numbers within SS_TYPEMASK, not separate bits, so the whole mask is removed
// when a new type is set. Only left-aligned text has a type without wrapping.
void TLabel::UpdateStyle() {
    DWORD type = m_alignment == taCenter ? SS_CENTER : m_alignment == taRightJustify ? SS_RIGHT : SS_LEFT;
    if (!m_wordWrap && m_alignment == taLeftJustify) type = SS_LEFTNOWORDWRAP;
    SetStyle(type, SS_TYPEMASK);
    InvalidateRect(Handle(), nullptr, TRUE);
    AdjustBounds();
}

void TLabel::SetText(const std::wstring& text) {
    TWinControl::SetText(text);
    AdjustBounds();
}

void TLabel::SetFont(const TFont& font) {
    TWinControl::SetFont(font);
    AdjustBounds();
}

void TLabel::SetBounds(int left, int top, int width, int height) {
    TWinControl::SetBounds(left, top, width, height);
    AdjustBounds();
}

void TLabel::SetAutoSize(bool autoSize) {
    m_autoSize = autoSize;
    AdjustBounds();
}

void TLabel::SetWordWrap(bool wordWrap) {
    m_wordWrap = wordWrap;
    UpdateStyle();
}

void TLabel::SetAlignment(TAlignment alignment) {
    m_alignment = alignment;
    UpdateStyle();
}

void TLabel::SetConstraints(int minWidth, int maxWidth) {
    m_minWidth = minWidth;
    m_maxWidth = maxWidth;
    AdjustBounds();
}

// Fits the window to the text and constraints, and is called after each change that can affect
// either. The maximum is applied last, so it wins over a larger minimum. Without AutoSize only the
// width is constrained and the height stays.
void TLabel::AdjustBounds() {
    // The flag stops a second entry while the base class resizes the window, for instance when a
    // resize handler touches the label again.
    if (m_adjusting || !Handle()) return;
    int width = Width();
    if (m_minWidth > 0) width = std::max(width, m_minWidth);
    if (m_maxWidth > 0) width = std::min(width, m_maxWidth);
    int height = Height();
    if (m_autoSize) {
        HDC dc = GetDC(Handle());
        // A fresh device context holds the system font, so the label's own must be selected for
        // the measure to match what is drawn. The old one goes back before the context is
        // released.
        HGDIOBJ oldFont = SelectObject(dc, FontHandle());
        std::wstring text = Text();
        // An empty label keeps the height of one line.
        if (text.empty()) text = L" ";
        // With WordWrap the box fixes the width and DrawTextW extends its bottom: a 200 wide label
        // with a maximum of 120 is measured at 120 and grows by lines. Without it the box starts
        // at 0 and its right edge becomes the text's width, so a text 180 wide under the same
        // maximum ends at 120 and is cut off.
        RECT box{0, 0, m_wordWrap ? width : 0, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
                  DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (m_wordWrap ? DT_WORDBREAK : 0));
        SelectObject(dc, oldFont);
        ReleaseDC(Handle(), dc);
        if (!m_wordWrap) {
            width = box.right;
            if (m_minWidth > 0) width = std::max(width, m_minWidth);
            if (m_maxWidth > 0) width = std::min(width, m_maxWidth);
        }
        height = box.bottom;
    }
    if (width == Width() && height == Height()) return;
    m_adjusting = true;
    TWinControl::SetBounds(Left(), Top(), width, height);
    m_adjusting = false;
}

void TLabel::HandleCommand(WORD code, WORD) {
    if (code == STN_CLICKED && OnClick) OnClick();
}

// --- TEdit

TEdit::TEdit(TWinControl* parent) : TWinControl(parent) {
    CreateHandle(L"EDIT", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, L"");
    SetBounds(0, 0, 121, 21);
}

void TEdit::SetReadOnly(bool readOnly) { SendMessageW(Handle(), EM_SETREADONLY, readOnly, 0); }

// A single-line edit sends EN_CHANGE when its text is set by the program as well as when the user
// types, so a handler that sets the text can be entered again.
void TEdit::HandleCommand(WORD code, WORD) {
    if (code == EN_CHANGE && OnChange) OnChange();
}

// --- TComboBox

TComboBox::TComboBox(TWinControl* parent, TComboBoxStyle style) : TWinControl(parent) {
    CreateHandle(L"COMBOBOX",
                 WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_AUTOHSCROLL |
                     (style == csDropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN),
                 0, L"");
    // The height includes the dropped-down list.
    SetBounds(0, 0, 145, 200);
}

// Returns the new item's index, or a negative value on failure. The list is made without a sort
// style, so items keep the order in which they were added.
int TComboBox::AddItem(const std::wstring& text) {
    return static_cast<int>(SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}
void TComboBox::Clear() { SendMessageW(Handle(), CB_RESETCONTENT, 0, 0); }
int TComboBox::Count() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCOUNT, 0, 0)); }
// The reported length leaves out the ending zero that the second message writes, hence the extra
// character that is trimmed afterwards. An index outside the list gives an empty text, just as an
// empty item does.
std::wstring TComboBox::Item(int index) const {
    LRESULT length = SendMessageW(Handle(), CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR) return {};
    std::wstring text(length + 1, L'\0');
    SendMessageW(Handle(), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}
int TComboBox::ItemIndex() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)); }
void TComboBox::SetItemIndex(int index) { SendMessageW(Handle(), CB_SETCURSEL, index, 0); }

// CBN_EDITCHANGE comes only from the style with an edit field. SetItemIndex causes neither
// notification, so OnChange is not called for it.
void TComboBox::HandleCommand(WORD code, WORD) {
    if ((code == CBN_SELCHANGE || code == CBN_EDITCHANGE) && OnChange) OnChange();
}

// --- TListBox

TListBox::TListBox(TWinControl* parent) : TWinControl(parent) {
    CreateHandle(L"LISTBOX", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                 WS_EX_CLIENTEDGE, L"");
    SetBounds(0, 0, 121, 97);
}

int TListBox::AddItem(const std::wstring& text) {
    return static_cast<int>(SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}
void TListBox::Clear() { SendMessageW(Handle(), LB_RESETCONTENT, 0, 0); }
int TListBox::Count() const { return static_cast<int>(SendMessageW(Handle(), LB_GETCOUNT, 0, 0)); }
std::wstring TListBox::Item(int index) const {
    LRESULT length = SendMessageW(Handle(), LB_GETTEXTLEN, index, 0);
    if (length == LB_ERR) return {};
    std::wstring text(length + 1, L'\0');
    SendMessageW(Handle(), LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}
int TListBox::ItemIndex() const { return static_cast<int>(SendMessageW(Handle(), LB_GETCURSEL, 0, 0)); }
void TListBox::SetItemIndex(int index) { SendMessageW(Handle(), LB_SETCURSEL, index, 0); }

// LBS_NOTIFY in the constructor is what makes the list send this. A selection set through
// SetItemIndex is not reported.
void TListBox::HandleCommand(WORD code, WORD) {
    if (code == LBN_SELCHANGE && OnClick) OnClick();
}

// --- TTrackBar

TTrackBar::TTrackBar(TWinControl* parent) : TWinControl(parent) {
    CreateHandle(TRACKBAR_CLASSW, WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_AUTOTICKS, 0, L"");
    SetBounds(0, 0, 150, 45);
}

// Only the second message redraws, which avoids painting a half-set range. A narrower range can
// push the thumb: at position 80, a new range of 0 to 50 leaves it at 50, and OnChange is called
// for that move.
void TTrackBar::SetRange(int minimum, int maximum) {
    SendMessageW(Handle(), TBM_SETRANGEMIN, FALSE, minimum);
    SendMessageW(Handle(), TBM_SETRANGEMAX, TRUE, maximum);
    if (Position() != m_lastPosition) HandleScroll(TB_ENDTRACK);
}
int TTrackBar::Min() const { return static_cast<int>(SendMessageW(Handle(), TBM_GETRANGEMIN, 0, 0)); }
int TTrackBar::Max() const { return static_cast<int>(SendMessageW(Handle(), TBM_GETRANGEMAX, 0, 0)); }
int TTrackBar::Position() const { return static_cast<int>(SendMessageW(Handle(), TBM_GETPOS, 0, 0)); }

// TBM_SETPOS sends no notification, so the handler is called directly. The control limits the
// position to its range: with 0 to 100, asking for 150 stores 100, and OnChange follows only if it
// was not at 100 already.
void TTrackBar::SetPosition(int position) {
    SendMessageW(Handle(), TBM_SETPOS, TRUE, position);
    HandleScroll(TB_ENDTRACK);
}

void TTrackBar::SetTickMarks(bool shown) { SetStyle(shown ? TBS_AUTOTICKS : TBS_NOTICKS, shown ? TBS_NOTICKS : TBS_AUTOTICKS); }

// The scroll code is ignored and the position compared instead, because one drag brings several
// codes for the same place. The new position is stored before OnChange, so a handler that sets the
// same position again does not loop.
void TTrackBar::HandleScroll(WORD) {
    int position = Position();
    if (position == m_lastPosition) return;
    m_lastPosition = position;
    if (OnChange) OnChange();
}

// --- TImage, TBevel

TImage::TImage(TWinControl* parent) : TWinControl(parent) {
    CreateHandle(L"STATIC", WS_VISIBLE | SS_ICON | SS_REALSIZECONTROL | SS_CENTERIMAGE, 0, L"");
    SetBounds(0, 0, 32, 32);
}

// STM_SETICON returns the icon shown before; it is not destroyed here because icons belong to the
// caller.
void TImage::SetIcon(HICON icon) {
    m_icon = icon;
    SendMessageW(Handle(), STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

TBevel::TBevel(TWinControl* parent) : TWinControl(parent) {
    CreateHandle(L"STATIC", WS_VISIBLE | SS_ETCHEDHORZ, 0, L"");
    SetBounds(0, 0, 50, 2);
}

// --- TTabSet

TTabSet::TTabSet(TWinControl* parent) : TWinControl(parent) {
    // The tab class must be registered before CreateHandle can make a window of it.
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_TAB_CLASSES};
    InitCommonControlsEx(&init);
    CreateHandle(WC_TABCONTROLW, WS_VISIBLE | WS_TABSTOP, 0, L"");
    SetBounds(0, 0, 185, 21);
}

// The current count as index puts the tab at the end. The cast is needed because the same
// structure also serves for reading captions; inserting only reads the text.
void TTabSet::AddTab(const std::wstring& caption) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(caption.c_str());
    SendMessageW(Handle(), TCM_INSERTITEMW, TabCount(), reinterpret_cast<LPARAM>(&item));
}

int TTabSet::TabCount() const { return static_cast<int>(SendMessageW(Handle(), TCM_GETITEMCOUNT, 0, 0)); }
int TTabSet::TabIndex() const { return static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0)); }
void TTabSet::SetTabIndex(int index) { SendMessageW(Handle(), TCM_SETCURSEL, index, 0); }
