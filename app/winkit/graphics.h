// Colours, fonts, cursors and the screen's resolution as the forms and controls use them.
#pragma once

#include "app/winkit/winkit_platform.h"

#include <memory>
#include <string>

// An RGB colour, or a system colour (high bit set, the low byte its COLOR_ index).
using TColor = DWORD;
constexpr TColor SystemColor(int index) { return 0x80000000u | static_cast<DWORD>(index); }
constexpr TColor clBlack = RGB(0, 0, 0);
constexpr TColor clWhite = RGB(255, 255, 255);
constexpr TColor clNavy = RGB(0, 0, 128);
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
COLORREF ColorToRGB(TColor color);

// A font description; the controls turn it into a system font at the screen's resolution.
struct TFont {
    std::wstring Name = L"Tahoma";
    int Size = 8;  // points
    bool Bold = false;
    bool Underline = false;
    TColor Color = clWindowText;
};

// Owns the system font made from a TFont.
class TFontHandle {
public:
    explicit TFontHandle(const TFont& font);
    ~TFontHandle();
    TFontHandle(const TFontHandle&) = delete;
    TFontHandle& operator=(const TFontHandle&) = delete;
    HFONT Handle() const { return m_font; }

private:
    HFONT m_font;
};

// Owns a solid brush.
class TBrushHandle {
public:
    explicit TBrushHandle(TColor color) : m_brush(CreateSolidBrush(ColorToRGB(color))) {}
    ~TBrushHandle() { DeleteObject(m_brush); }
    TBrushHandle(const TBrushHandle&) = delete;
    TBrushHandle& operator=(const TBrushHandle&) = delete;
    HBRUSH Handle() const { return m_brush; }

private:
    HBRUSH m_brush;
};

enum TCursor { crDefault, crHandPoint, crHourGlass };
HCURSOR CursorHandle(TCursor cursor);

// The screen: size, resolution and the cursor that overrides every window's own (crDefault: none).
namespace Screen {
int Width();
int Height();
int PixelsPerInch();
TCursor Cursor();
void SetCursor(TCursor cursor);
}  // namespace Screen

// n pixels designed at 96 dots per inch, at the given resolution (integer division).
inline int ScaleBy(int n, int pixelsPerInch) { return n * pixelsPerInch / 96; }

// Shows a cursor over all the program's windows from construction to destruction.
class TCursorGuard {
public:
    explicit TCursorGuard(TCursor cursor = crHourGlass) : m_previous(Screen::Cursor()) { Screen::SetCursor(cursor); }
    ~TCursorGuard() { Screen::SetCursor(m_previous); }
    TCursorGuard(const TCursorGuard&) = delete;
    TCursorGuard& operator=(const TCursorGuard&) = delete;

private:
    TCursor m_previous;
};
