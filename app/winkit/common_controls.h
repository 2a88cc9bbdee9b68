// The common controls the main window and dialogs use: image lists, tool bars, status bars and
// report lists.
#pragma once

#include "app/winkit/control.h"

#include <memory>
#include <string>
#include <vector>

// Owns an image list of equally sized glyphs.
class TImageList {
public:
    TImageList(int width = 16, int height = 16);
    ~TImageList();
    TImageList(const TImageList&) = delete;
    TImageList& operator=(const TImageList&) = delete;
    HIMAGELIST Handle() const { return m_list; }
    // Returns the new image's index.
    int AddIcon(HICON icon);
    int AddMasked(HBITMAP bitmap, COLORREF maskColor);
    int Count() const;

private:
    HIMAGELIST m_list;
};

class TToolBar;

struct TToolButton {
    TToolBar* ToolBar;
    int Command;
    int ImageIndex;
    std::wstring Hint;
    std::function<void()> OnClick;
    bool Enabled() const;
    void SetEnabled(bool enabled);
};

// Flat tool buttons with glyphs from an image list and their hints as tool tips. A button's press
// reaches its OnClick.
class TToolBar : public TWinControl {
public:
    explicit TToolBar(TWinControl* parent);
    void SetImages(TImageList* images);
    TToolButton* AddButton(int command, int imageIndex, const std::wstring& hint, std::function<void()> onClick);
    void AddSeparator();
    TToolButton* FindButton(int command) const;
    int ButtonCount() const { return static_cast<int>(SendMessageW(Handle(), TB_BUTTONCOUNT, 0, 0)); }

protected:
    void HandleCommand(WORD code, WORD id) override;
    LRESULT HandleNotify(NMHDR* header) override;

private:
    std::vector<std::unique_ptr<TToolButton>> m_buttons;
};

// A status bar along the bottom of its parent showing one text across its width.
class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TWinControl* parent);
    const std::wstring& SimpleText() const { return m_text; }
    void SetSimpleText(const std::wstring& text);

private:
    std::wstring m_text;
};

// A report list: columns, rows with a data pointer each, one selected row at most.
class TListView : public TWinControl {
public:
    explicit TListView(TWinControl* parent);
    // width: pixels, or LVSCW_AUTOSIZE_USEHEADER.
    void AddColumn(const std::wstring& caption, int width);
    void SetColumnWidth(int column, int width);
    int ColumnWidth(int column) const;
    void SetShowColumnHeaders(bool shown);
    void SetRowSelect(bool rowSelect);
    // Returns the new row's index.
    int AddItem(const std::wstring& caption, void* data = nullptr, const std::vector<std::wstring>& subItems = {});
    void Clear();
    int Count() const;
    std::wstring ItemText(int index, int column = 0) const;
    void* ItemData(int index) const;
    // -1 when no row is selected.
    int Selected() const;
    void SetSelected(int index);
    void MakeVisible(int index);
    // A row was selected or deselected (by the user or by SetSelected).
    std::function<void(int index, bool selected)> OnSelectItem;

protected:
    LRESULT HandleNotify(NMHDR* header) override;
};
