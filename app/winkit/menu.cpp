/*
 * Keeps a tree of menu items and derives the Win32 menu bar and accelerator table from it. Each
 * change to an item through its setters, and each added item, ends in a full rebuild that swaps
 * both handles, so a handle fetched earlier must not be kept. In the other direction, a command
 * identifier is looked up in the tree and the item found runs its handler. Identifiers are
 * therefore kept unique across the bar, with 0 reserved for entries that cannot be dispatched.
 */
#include "app/winkit/menu.h"

#include "app/winkit/form.h"

std::wstring TShortCut::Text() const {
    std::wstring text;
    if (Modifiers & FCONTROL) text += L"Ctrl+";
    if (Modifiers & FSHIFT) text += L"Shift+";
    if (Modifiers & FALT) text += L"Alt+";
    // The function key codes are consecutive, so VK_F10 gives VK_F10 - VK_F1 + 1 = 10.
    if (Key >= VK_F1 && Key <= VK_F24) return text + L"F" + std::to_wstring(Key - VK_F1 + 1);
    if ((Key >= L'A' && Key <= L'Z') || (Key >= L'0' && Key <= L'9')) return text + static_cast<wchar_t>(Key);
    wchar_t name[32] = {};
    // GetKeyNameTextW expects the scan code in bits 16 to 23, as in the lParam of a key message.
    GetKeyNameTextW(static_cast<LONG>(MapVirtualKeyW(Key, MAPVK_VK_TO_VSC)) << 16, name, 32);
    return text + name;
}

TMenuItem::TMenuItem(TMainMenu* menu, std::wstring caption, TShortCut shortCut, std::function<void()> onClick,
                     int command)
    : OnClick(std::move(onClick)), m_menu(menu), m_caption(std::move(caption)), m_shortCut(shortCut),
      m_command(command) {}

TMenuItem* TMenuItem::Add(const std::wstring& caption, TShortCut shortCut, std::function<void()> onClick,
                          int command) {
    // Taken before the item is stored: when the identifier is refused, the exception leaves the
    // menu as it was.
    int identifier = m_menu->TakeCommand(command);
    m_items.push_back(std::make_unique<TMenuItem>(m_menu, caption, shortCut, std::move(onClick), identifier));
    m_menu->ItemChanged();
    // The item is held by pointer, so this address stays valid when the vector grows.
    return m_items.back().get();
}

TMenuItem* TMenuItem::AddSeparator() {
    m_items.push_back(std::make_unique<TMenuItem>(m_menu, L"-", TShortCut{}, nullptr, 0));
    m_menu->ItemChanged();
    return m_items.back().get();
}

void TMenuItem::SetCaption(const std::wstring& caption) {
    m_caption = caption;
    m_menu->ItemChanged();
}

void TMenuItem::SetEnabled(bool enabled) {
    // The state is written into the Win32 entry when that is built, so the bar must be built again
    // to show it.
    m_enabled = enabled;
    m_menu->ItemChanged();
}

void TMenuItem::SetVisible(bool visible) {
    m_visible = visible;
    m_menu->ItemChanged();
}

void TMenuItem::SetChecked(bool checked) {
    m_checked = checked;
    m_menu->ItemChanged();
}

void TMenuItem::Click() {
    if (m_enabled && OnClick) OnClick();
}

TMainMenu::TMainMenu(TForm* form, int firstCommand) : m_form(form), m_nextCommand(firstCommand) {
    // The form must know its menu before the first rebuild attaches the still empty bar.
    m_form->SetMenu(this);
    Rebuild();
}

TMainMenu::~TMainMenu() {
    // Another menu may have taken this one's place at the form; that one stays registered.
    if (m_form->Menu() == this) m_form->SetMenu(nullptr);
    if (IsWindow(m_form->Handle())) ::SetMenu(m_form->Handle(), nullptr);
    if (m_bar) DestroyMenu(m_bar);
    if (m_accelerators) DestroyAcceleratorTable(m_accelerators);
}

TMenuItem* TMainMenu::Add(const std::wstring& caption) {
    m_items.push_back(std::make_unique<TMenuItem>(this, caption, TShortCut{}, nullptr, 0));
    ItemChanged();
    return m_items.back().get();
}

namespace {

TMenuItem* FindIn(const std::vector<std::unique_ptr<TMenuItem>>& items, int command) {
    for (const auto& item : items) {
        if (item->Command() == command) return item.get();
        // Depth first: an item's own entries are searched before its next sibling.
        if (TMenuItem* found = FindIn(item->Items(), command)) return found;
    }
    return nullptr;
}

void CollectShortCuts(const std::vector<std::unique_ptr<TMenuItem>>& items, std::vector<ACCEL>& table) {
    for (const auto& item : items) {
        // Skipping a hidden item also skips everything below it, so shortcuts inside a hidden menu
        // do not act.
        if (!item->Visible()) continue;
        // An item with entries of its own opens a popup and gets no accelerator.
        if (item->ShortCut() && item->Items().empty()) {
            table.push_back(ACCEL{static_cast<BYTE>(FVIRTKEY | item->ShortCut().Modifiers), item->ShortCut().Key,
                                  static_cast<WORD>(item->Command())});
        }
        CollectShortCuts(item->Items(), table);
    }
}

}  // namespace

TMenuItem* TMainMenu::FindCommand(int command) const { return command == 0 ? nullptr : FindIn(m_items, command); }

int TMainMenu::TakeCommand(int fixed) {
    // A WM_COMMAND message carries the identifier in 16 bits: a larger one would reach another item.
    constexpr int kLastCommand = 0xFFFF;
    if (fixed != 0) {
        if (fixed < 0 || fixed > kLastCommand)
            throw EMenuError(L"Menu command " + std::to_wstring(fixed) + L" does not fit a command message!");
        if (FindCommand(fixed)) throw EMenuError(L"Menu command " + std::to_wstring(fixed) + L" is already in use!");
        return fixed;
    }
    while (m_nextCommand > 0 && m_nextCommand <= kLastCommand && FindCommand(m_nextCommand)) ++m_nextCommand;
    // The search ends at the first free number or past the 16-bit range. With 0x100 taken by a
    // fixed item, the next automatic item gets 0x101 and the counter moves on to 0x102.
    if (m_nextCommand <= 0 || m_nextCommand > kLastCommand) throw EMenuError(L"No menu command left!");
    return m_nextCommand++;
}

void TMainMenu::ItemChanged() { Rebuild(); }

// Builds nested popups by recursion. Each popup belongs to the menu it is appended to, so
// destroying the bar destroys them too.
HMENU TMainMenu::BuildPopup(const TMenuItem& parent) {
    HMENU popup = CreatePopupMenu();
    for (const auto& item : parent.Items()) {
        if (!item->Visible()) continue;
        if (item->IsSeparator()) {
            AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT flags = (item->Enabled() ? MF_ENABLED : MF_GRAYED) | (item->Checked() ? MF_CHECKED : MF_UNCHECKED);
        std::wstring text = item->Caption();
        // The tab puts the shortcut's text in a column of its own.
        if (item->ShortCut()) text += L"\t" + item->ShortCut().Text();
        if (item->Items().empty()) {
            AppendMenuW(popup, MF_STRING | flags, static_cast<UINT_PTR>(item->Command()), text.c_str());
        } else {
            AppendMenuW(popup, MF_POPUP | flags, reinterpret_cast<UINT_PTR>(BuildPopup(*item)), text.c_str());
        }
    }
    return popup;
}

void TMainMenu::Rebuild() {
    HMENU bar = CreateMenu();
    for (const auto& item : m_items) {
        if (!item->Visible()) continue;
        UINT flags = MF_POPUP | (item->Enabled() ? MF_ENABLED : MF_GRAYED);
        AppendMenuW(bar, flags, reinterpret_cast<UINT_PTR>(BuildPopup(*item)), item->Caption().c_str());
    }
    std::vector<ACCEL> table;
    CollectShortCuts(m_items, table);
    // Win32 makes no accelerator table without entries, so an empty list is represented by a null
    // handle.
    HACCEL accelerators = table.empty() ? nullptr : CreateAcceleratorTableW(table.data(), static_cast<int>(table.size()));
    ::SetMenu(m_form->Handle(), bar);
    DrawMenuBar(m_form->Handle());
    // SetMenu does not destroy the bar it replaces. The old handles are freed only now, after the
    // window has been given the new bar.
    if (m_bar) DestroyMenu(m_bar);
    if (m_accelerators) DestroyAcceleratorTable(m_accelerators);
    m_bar = bar;
    m_accelerators = accelerators;
}

void TMainMenu::DispatchCommand(int command) {
    TMenuItem* item = FindCommand(command);
    // Checked again here because the identifier alone does not tell whether the item is hidden or
    // has become a submenu; Click checks the enabled state.
    if (item && item->Visible() && item->Items().empty()) item->Click();
}
