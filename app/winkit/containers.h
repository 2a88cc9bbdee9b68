// Windows of this library's own that hold or paint: the painted control base, panels, group boxes,
// scroll boxes and shapes.
#pragma once

#include "app/winkit/control.h"

// A child window of its own class that paints itself. Derived classes override Paint, or the whole
// WindowProc (calling the base for what they do not handle).
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TWinControl* parent, const wchar_t* className = L"TCustomControl");

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Draws the client area; the background is already filled with Color.
    virtual void Paint(HDC dc) {}
};

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TCustomControl {
public:
    explicit TPanel(TWinControl* parent, const wchar_t* className = L"TPanel");
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut cut);
    void SetBevelInner(TBevelCut cut);

protected:
    void Paint(HDC dc) override;

private:
    TBevelCut m_bevelOuter = bvRaised;
    TBevelCut m_bevelInner = bvNone;
};

// A framed box with a caption; its controls lie inside it.
class TGroupBox : public TCustomControl {
public:
    TGroupBox(TWinControl* parent, const std::wstring& caption = L"");
    void SetText(const std::wstring& text) override;
    void SetFont(const TFont& font) override;

protected:
    void Resized() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND m_frame = nullptr;
};

// Holds controls larger than itself and scrolls them vertically.
class TScrollBox : public TCustomControl {
public:
    explicit TScrollBox(TWinControl* parent);
    // No border.
    void SetBorderless(bool borderless);
    // Fits the scroll range to the controls (call after moving or resizing them).
    void UpdateScrollRange();
    int ScrollPosition() const { return m_position; }
    void ScrollTo(int position);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Resized() override;

private:
    int m_position = 0;
};

enum TShapeType { stRectangle };

// A filled rectangle with an outline.
class TShape : public TCustomControl {
public:
    explicit TShape(TWinControl* parent);
    TColor BrushColor() const { return m_brushColor; }
    void SetBrushColor(TColor color);
    void SetPenColor(TColor color);

protected:
    void Paint(HDC dc) override;

private:
    TColor m_brushColor = clWhite;
    TColor m_penColor = clBlack;
};
