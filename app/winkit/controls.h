// The standard controls the program's windows use: buttons, check and radio boxes, labels, edits,
// combo and list boxes, track bars, images and bevel lines.
#pragma once

#include "app/winkit/control.h"
#include "app/winkit/form.h"

#include <string>
#include <vector>

class TButton : public TWinControl {
public:
    TButton(TWinControl* parent, const std::wstring& caption = L"");
    ~TButton() override;
    // The default button answers Enter, the cancel button Escape (on its form).
    void SetDefault(bool isDefault);
    void SetCancel(bool isCancel);
    bool Default() const { return m_default; }
    bool Cancel() const { return m_cancel; }
    // Given to the form's ModalResult after OnClick.
    int ModalResult = mrNone;
    std::function<void()> OnClick;
    // What a press does: OnClick, then the modal result.
    void Click();

protected:
    void HandleCommand(WORD code, WORD id) override;

private:
    bool m_default = false;
    bool m_cancel = false;
};

// Check and radio boxes. A radio button clears the other radio buttons of its parent when checked.
class TCheckBox : public TWinControl {
public:
    TCheckBox(TWinControl* parent, const std::wstring& caption = L"");
    bool Checked() const;
    void SetChecked(bool checked);
    std::function<void()> OnClick;

protected:
    TCheckBox(TWinControl* parent, const std::wstring& caption, DWORD buttonStyle);
    void HandleCommand(WORD code, WORD id) override;
};

class TRadioButton : public TCheckBox {
public:
    TRadioButton(TWinControl* parent, const std::wstring& caption = L"");
};

enum TAlignment { taLeftJustify, taCenter, taRightJustify };

// A static text. With AutoSize it fits its text after every change: with WordWrap its width stays
// (within the width constraints) and its height follows the wrapped lines; without, both follow.
class TLabel : public TWinControl {
public:
    TLabel(TWinControl* parent, const std::wstring& caption = L"");
    void SetText(const std::wstring& text) override;
    void SetFont(const TFont& font) override;
    void SetBounds(int left, int top, int width, int height) override;
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wordWrap);
    void SetAlignment(TAlignment alignment);
    // 0: no constraint.
    void SetConstraints(int minWidth, int maxWidth);
    // Set: the label reports clicks.
    std::function<void()> OnClick;
    void AdjustBounds();

protected:
    void HandleCommand(WORD code, WORD id) override;

private:
    void UpdateStyle();
    bool m_autoSize = true;
    bool m_wordWrap = false;
    bool m_adjusting = false;
    TAlignment m_alignment = taLeftJustify;
    int m_minWidth = 0;
    int m_maxWidth = 0;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TWinControl* parent);
    void SetReadOnly(bool readOnly);
    std::function<void()> OnChange;

protected:
    void HandleCommand(WORD code, WORD id) override;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

// Items by index; ItemIndex -1 is no selection. OnChange follows the user's choice or typing.
class TComboBox : public TWinControl {
public:
    TComboBox(TWinControl* parent, TComboBoxStyle style = csDropDownList);
    int AddItem(const std::wstring& text);
    void Clear();
    int Count() const;
    std::wstring Item(int index) const;
    int ItemIndex() const;
    void SetItemIndex(int index);
    std::function<void()> OnChange;

protected:
    void HandleCommand(WORD code, WORD id) override;
};

class TListBox : public TWinControl {
public:
    explicit TListBox(TWinControl* parent);
    int AddItem(const std::wstring& text);
    void Clear();
    int Count() const;
    std::wstring Item(int index) const;
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The user changed the selection.
    std::function<void()> OnClick;

protected:
    void HandleCommand(WORD code, WORD id) override;
};

// A horizontal track bar; the range is set with separate messages, so it may exceed 16 bits.
class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TWinControl* parent);
    void SetRange(int minimum, int maximum);
    int Min() const;
    int Max() const;
    int Position() const;
    // Moves the thumb and, when it moved, calls OnChange.
    void SetPosition(int position);
    void SetTickMarks(bool shown);
    std::function<void()> OnChange;

protected:
    void HandleScroll(WORD code) override;

private:
    int m_lastPosition = 0;
};

// Shows an icon (not owned: the caller keeps it alive).
class TImage : public TWinControl {
public:
    explicit TImage(TWinControl* parent);
    HICON Icon() const { return m_icon; }
    void SetIcon(HICON icon);

private:
    HICON m_icon = nullptr;
};

// An etched line along the top of its bounds.
class TBevel : public TWinControl {
public:
    explicit TBevel(TWinControl* parent);
};

// A row of tabs (shown only; selecting one does nothing else).
class TTabSet : public TWinControl {
public:
    explicit TTabSet(TWinControl* parent);
    void AddTab(const std::wstring& caption);
    int TabCount() const;
    int TabIndex() const;
    void SetTabIndex(int index);
};
