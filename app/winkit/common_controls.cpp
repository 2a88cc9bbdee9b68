/*
 * Wraps the system's tool bar, status bar, report list and image list as TWinControl classes. Each
 * control's constructor registers the common control classes, creates its window and gives it a
 * first size, and the methods then mostly translate calls into window messages. Button states,
 * rows and columns live in the system control, while the C++ side keeps the button records and the
 * status text. Input comes back by way of the parent window, which hands a control's WM_COMMAND
 * and WM_NOTIFY to HandleCommand and HandleNotify here, and these call OnClick or OnSelectItem.
 */
#include "app/winkit/common_controls.h"

#include "app/winkit/exception.h"

namespace {

// The common controls' window classes, registered once per process.
void InitCommonControlClasses() {
    // The static initializer runs at the first call, and later calls skip it. Its result is not
    // examined here: a class that is still missing surfaces as the exception CreateHandle throws.
    static const bool done = [] {
        INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_WIN95_CLASSES};
        return InitCommonControlsEx(&init) != FALSE;
    }();
    (void)done;
}

// Must stay the same text as the property name in control.cpp, because FromHandle looks windows up
// by it.
const wchar_t kControlProperty[] = L"TwinloomControl";

}  // namespace

// --- TImageList

TImageList::TImageList(int width, int height)
    : m_list(ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 8, 8)) {
    // A list that could not be created stops construction, so the other methods can rely on a
    // valid handle.
    if (!m_list) throw Exception(L"Could not create an image list!");
}

// Controls given this list hold just its handle, so the list has to outlive their use of it.
TImageList::~TImageList() { ImageList_Destroy(m_list); }

// The list stores its own copy, so the caller still owns the icon. The result is -1 on failure.
int TImageList::AddIcon(HICON icon) { return ImageList_AddIcon(m_list, icon); }
// Pixels of maskColor become transparent. As with AddIcon, the bitmap remains the caller's and -1
// means failure.
int TImageList::AddMasked(HBITMAP bitmap, COLORREF maskColor) { return ImageList_AddMasked(m_list, bitmap, maskColor); }
int TImageList::Count() const { return ImageList_GetImageCount(m_list); }

// --- TToolBar

bool TToolButton::Enabled() const {
    // The tool bar itself holds the state, addressed by command id and not by position.
    return SendMessageW(ToolBar->Handle(), TB_ISBUTTONENABLED, Command, 0) != 0;
}

void TToolButton::SetEnabled(bool enabled) {
    SendMessageW(ToolBar->Handle(), TB_ENABLEBUTTON, Command, MAKELONG(enabled ? TRUE : FALSE, 0));
}

// The order matters: the class must exist before the window, and the tool bar must know the size
// of TBBUTTON before a button is added.
TToolBar::TToolBar(TWinControl* parent) : TWinControl(parent) {
    InitCommonControlClasses();
    CreateHandle(TOOLBARCLASSNAMEW,
                 WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0,
                 L"");
    SendMessageW(Handle(), TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // The tool tips ask this control for the hints.
    if (HWND tips = reinterpret_cast<HWND>(SendMessageW(Handle(), TB_GETTOOLTIPS, 0, 0))) {
        // The tips are a window of their own, and their notifications carry that window's handle.
        // With this property FromHandle resolves it to the tool bar, so the parent can route the
        // request to HandleNotify.
        SetPropW(tips, kControlProperty, this);
    }
    SetBounds(0, 0, 150, 26);
}

// Null takes the images away. The tool bar does not take ownership of the list.
void TToolBar::SetImages(TImageList* images) {
    SendMessageW(Handle(), TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images ? images->Handle() : nullptr));
}

// The returned pointer stays valid for the tool bar's life: growing the vector moves the
// unique_ptrs, not the buttons. The command should be unique and within 0 to 65535, since a press
// reports it as a 16-bit id.
TToolButton* TToolBar::AddButton(int command, int imageIndex, const std::wstring& hint, std::function<void()> onClick) {
    m_buttons.push_back(std::make_unique<TToolButton>(TToolButton{this, command, imageIndex, hint, std::move(onClick)}));
    TBBUTTON button{};
    button.iBitmap = imageIndex;
    button.idCommand = command;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = BTNS_BUTTON;
    SendMessageW(Handle(), TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
    return m_buttons.back().get();
}

void TToolBar::AddSeparator() {
    TBBUTTON button{};
    // For a separator this field is its width in pixels, not an image index.
    button.iBitmap = 6;
    button.fsStyle = BTNS_SEP;
    SendMessageW(Handle(), TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
}

// With duplicate commands the button added first wins. Separators have no record in m_buttons, so
// they cannot be found here although ButtonCount includes them.
TToolButton* TToolBar::FindButton(int command) const {
    for (const auto& button : m_buttons) {
        if (button->Command == command) return button.get();
    }
    return nullptr;
}

void TToolBar::HandleCommand(WORD, WORD id) {
    TToolButton* button = FindButton(id);
    if (button && button->OnClick) button->OnClick();
}

LRESULT TToolBar::HandleNotify(NMHDR* header) {
    if (header->code == TTN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
        if (TToolButton* button = FindButton(static_cast<int>(header->idFrom))) {
            // The tip reads the text through this pointer after the call returns, so it must point
            // into the stored button and not at a temporary.
            info->lpszText = const_cast<wchar_t*>(button->Hint.c_str());
        }
    }
    return 0;
}

// --- TStatusBar

TStatusBar::TStatusBar(TWinControl* parent) : TWinControl(parent) {
    InitCommonControlClasses();
    CreateHandle(STATUSCLASSNAMEW, WS_VISIBLE, 0, L"");
    SendMessageW(Handle(), SB_SIMPLE, TRUE, 0);
    // The window was created with no size. This message makes the status bar work out its own
    // height, which SetAlign needs, because aligning to the bottom keeps a control's current
    // height.
    SendMessageW(Handle(), WM_SIZE, 0, 0);
    SetAlign(alBottom);
}

void TStatusBar::SetSimpleText(const std::wstring& text) {
    m_text = text;
    SendMessageW(Handle(), SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(m_text.c_str()));
}

// --- TListView

TListView::TListView(TWinControl* parent) : TWinControl(parent) {
    InitCommonControlClasses();
    CreateHandle(WC_LISTVIEWW, WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                 WS_EX_CLIENTEDGE, L"");
    SetBounds(0, 0, 250, 150);
}

void TListView::AddColumn(const std::wstring& caption, int width) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<wchar_t*>(caption.c_str());
    // A negative width is a special value that only the set-width message understands, so the
    // column starts at 50 pixels and is resized below. With LVSCW_AUTOSIZE_USEHEADER, which is -2,
    // the insert uses 50 and SetColumnWidth then gets -2.
    column.cx = width < 0 ? 50 : width;
    // The header's item count is the number of columns, so the new one goes after the last.
    int count = static_cast<int>(
        SendMessageW(reinterpret_cast<HWND>(SendMessageW(Handle(), LVM_GETHEADER, 0, 0)), HDM_GETITEMCOUNT, 0, 0));
    int index = static_cast<int>(SendMessageW(Handle(), LVM_INSERTCOLUMNW, count < 0 ? 0 : count,
                                              reinterpret_cast<LPARAM>(&column)));
    if (width < 0) SetColumnWidth(index, width);
}

void TListView::SetColumnWidth(int column, int width) { SendMessageW(Handle(), LVM_SETCOLUMNWIDTH, column, width); }
int TListView::ColumnWidth(int column) const {
    return static_cast<int>(SendMessageW(Handle(), LVM_GETCOLUMNWIDTH, column, 0));
}

// The style bit means "no header", so showing the headers removes it and hiding them adds it.
void TListView::SetShowColumnHeaders(bool shown) { SetStyle(shown ? 0 : LVS_NOCOLUMNHEADER, shown ? LVS_NOCOLUMNHEADER : 0); }

void TListView::SetRowSelect(bool rowSelect) {
    // The first argument is a mask: other extended styles keep their values.
    SendMessageW(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, rowSelect ? LVS_EX_FULLROWSELECT : 0);
}

// The list copies the texts but stores data as a bare pointer, which the caller must keep alive
// while the row may be asked for it.
int TListView::AddItem(const std::wstring& caption, void* data, const std::vector<std::wstring>& subItems) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = Count();
    item.pszText = const_cast<wchar_t*>(caption.c_str());
    item.lParam = reinterpret_cast<LPARAM>(data);
    int index = static_cast<int>(SendMessageW(Handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    for (size_t i = 0; i < subItems.size(); ++i) {
        LVITEMW sub{};
        // Column 0 holds the caption, so subItems[0] goes to column 1 and subItems[1] to column 2.
        sub.iSubItem = static_cast<int>(i + 1);
        sub.pszText = const_cast<wchar_t*>(subItems[i].c_str());
        SendMessageW(Handle(), LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&sub));
    }
    return index;
}

void TListView::Clear() { SendMessageW(Handle(), LVM_DELETEALLITEMS, 0, 0); }
int TListView::Count() const { return static_cast<int>(SendMessageW(Handle(), LVM_GETITEMCOUNT, 0, 0)); }

// Returns at most 511 characters, as the buffer also holds the terminator. It starts zeroed, so a
// row that does not exist gives an empty string.
std::wstring TListView::ItemText(int index, int column) const {
    wchar_t text[512] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 512;
    SendMessageW(Handle(), LVM_GETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item));
    return text;
}

// Null means either that there is no such row or that the row was added without data.
void* TListView::ItemData(int index) const {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    if (!SendMessageW(Handle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
    return reinterpret_cast<void*>(item.lParam);
}

int TListView::Selected() const {
    // Searching from -1 starts before the first row, and the message answers -1 when nothing is
    // selected.
    return static_cast<int>(SendMessageW(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void TListView::SetSelected(int index) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = 0;
    if (index < 0) {
        // Index -1 addresses all rows: with the state zero and both bits in the mask, selection
        // and focus are cleared everywhere.
        SendMessageW(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
        return;
    }
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(Handle(), LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}

void TListView::MakeVisible(int index) { SendMessageW(Handle(), LVM_ENSUREVISIBLE, index, FALSE); }

LRESULT TListView::HandleNotify(NMHDR* header) {
    if (header->code != LVN_ITEMCHANGED || !OnSelectItem) return 0;
    auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    // Changes of text or image are skipped, as are changes reported for all rows at once, where
    // iItem is -1.
    if (!(change->uChanged & LVIF_STATE) || change->iItem < 0) return 0;
    // Focus moves arrive as state changes too. Going from focused to focused and selected reports
    // true, while losing just the focus reports nothing.
    bool was = (change->uOldState & LVIS_SELECTED) != 0, now = (change->uNewState & LVIS_SELECTED) != 0;
    if (was != now) OnSelectItem(change->iItem, now);
    return 0;
}
