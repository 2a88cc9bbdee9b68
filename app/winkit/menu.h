// A form's menu bar: items with captions, shortcuts (an accelerator table of the form), enabled,
// visible and checked states. Win32 menus have no hidden items, so the bar is rebuilt when an item's
// caption or visibility changes. A shortcut acts only for an item that is enabled and visible.
#pragma once

#include "app/winkit/exception.h"
#include "app/winkit/winkit_platform.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm;
class TMainMenu;

// A key with modifiers: FCONTROL, FALT, FSHIFT (0 for none).
struct TShortCut {
    WORD Key = 0;
    BYTE Modifiers = 0;
    explicit operator bool() const { return Key != 0; }
    // "Ctrl+I", "F10", "Ctrl+Shift+F12".
    std::wstring Text() const;
};
inline TShortCut CtrlKey(WORD key) { return {key, FCONTROL}; }
inline TShortCut PlainKey(WORD key) { return {key, 0}; }

class TMenuItem {
public:
    // Items are made by TMainMenu::Add and TMenuItem::Add.
    TMenuItem(TMainMenu* menu, std::wstring caption, TShortCut shortCut, std::function<void()> onClick, int command);

    // An item of this menu. Command 0 gives it the menu's next free identifier; any other is its fixed
    // identifier, which no other item of the bar may have (EMenuError otherwise).
    TMenuItem* Add(const std::wstring& caption, TShortCut shortCut = {}, std::function<void()> onClick = nullptr,
                   int command = 0);
    // A separator has no identifier.
    TMenuItem* AddSeparator();
    const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return m_items; }

    const std::wstring& Caption() const { return m_caption; }
    void SetCaption(const std::wstring& caption);
    TShortCut ShortCut() const { return m_shortCut; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);
    bool IsSeparator() const { return m_caption == L"-"; }
    // The WM_COMMAND identifier; 0 for separators and the menus of the bar. An item that gets items of
    // its own keeps its identifier, but the menu does not act on it.
    int Command() const { return m_command; }

    std::function<void()> OnClick;
    // Runs OnClick when the item is enabled.
    void Click();

private:
    friend class TMainMenu;
    TMainMenu* m_menu;
    std::wstring m_caption;
    TShortCut m_shortCut;
    int m_command;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_checked = false;
    std::vector<std::unique_ptr<TMenuItem>> m_items;
};

// An item identifier that is taken already or does not fit a WM_COMMAND message.
class EMenuError : public Exception {
public:
    using Exception::Exception;
};

class TMainMenu {
public:
    // Becomes the form's menu; items without a fixed identifier are numbered from firstCommand up,
    // passing over the identifiers that are taken.
    explicit TMainMenu(TForm* form, int firstCommand = 0x100);
    ~TMainMenu();
    TMainMenu(const TMainMenu&) = delete;
    TMainMenu& operator=(const TMainMenu&) = delete;

    // A menu of the bar (it has no identifier).
    TMenuItem* Add(const std::wstring& caption);
    const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return m_items; }
    // The item of that identifier; null for 0 and for identifiers no item has.
    TMenuItem* FindCommand(int command) const;
    HMENU Handle() const { return m_bar; }
    HACCEL Accelerators() const { return m_accelerators; }

    // Rebuilds the bar and the accelerators from the items (done by the items themselves).
    void Rebuild();
    // The form received this WM_COMMAND identifier from the menu or an accelerator.
    void DispatchCommand(int command);

private:
    friend class TMenuItem;
    // The identifier for a new item: the fixed one when it is free, else the next free one.
    int TakeCommand(int fixed);
    void ItemChanged();
    HMENU BuildPopup(const TMenuItem& item);

    TForm* m_form;
    int m_nextCommand;
    std::vector<std::unique_ptr<TMenuItem>> m_items;
    HMENU m_bar = nullptr;
    HACCEL m_accelerators = nullptr;
};
