/*
 * Draws eight icons side by side into one bitmap with plain GDI calls. CreateToolBarGlyphs paints
 * the whole strip in the mask colour, then moves x one cell to the right per glyph while Fill and
 * Triangle draw bars and arrowheads. The order of the drawing blocks fixes each glyph's index in
 * the strip.
 */
#include "app/ui/toolbar_glyphs.h"

namespace {

constexpr int kSize = 16;
constexpr int kCount = 8;

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
    RECT area{left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(color);
    // FillRect leaves out the right and bottom edges: from x + 4 to x + 7 is three columns.
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

// A triangle pointing right (or left) with its flat side at x.
void Triangle(HDC dc, int x, int width, bool right, COLORREF color) {
    POINT points[3];
    if (right) {
        points[0] = {x, 3};
        points[1] = {x, 13};
        points[2] = {x + width, 8};
    } else {
        points[0] = {x + width, 3};
        points[1] = {x + width, 13};
        points[2] = {x, 8};
    }
    HBRUSH brush = CreateSolidBrush(color);
    // Polygon outlines with the current pen, so it gets the fill colour; the default pen would
    // leave a black edge.
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, points, 3);
    // The old objects go back first, because a brush or pen must not be deleted while it is
    // selected.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

}  // namespace

HBITMAP CreateToolBarGlyphs() {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC, since a new memory DC holds a monochrome bitmap and would give a
    // monochrome strip.
    HBITMAP strip = CreateCompatibleBitmap(screen, kSize * kCount, kSize);
    ReleaseDC(nullptr, screen);
    if (!dc || !strip) {
        if (dc) DeleteDC(dc);
        if (strip) DeleteObject(strip);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(dc, strip);
    Fill(dc, 0, 0, kSize * kCount, kSize, kToolBarGlyphMask);
    const COLORREF ink = RGB(32, 32, 32);
    int x = 0;
    Triangle(dc, x + 5, 7, true, ink);  // play
    x += kSize;
    Fill(dc, x + 4, 3, x + 7, 13, ink);  // pause
    Fill(dc, x + 9, 3, x + 12, 13, ink);
    x += kSize;
    Fill(dc, x + 4, 4, x + 12, 12, ink);  // stop
    x += kSize;
    Triangle(dc, x + 1, 6, false, ink);  // rewind
    Triangle(dc, x + 8, 6, false, ink);
    x += kSize;
    Triangle(dc, x + 2, 6, true, ink);  // fast forward
    Triangle(dc, x + 9, 6, true, ink);
    x += kSize;
    Fill(dc, x + 3, 3, x + 5, 13, ink);  // step backward
    Triangle(dc, x + 6, 6, false, ink);
    x += kSize;
    Triangle(dc, x + 4, 6, true, ink);  // step forward
    Fill(dc, x + 11, 3, x + 13, 13, ink);
    x += kSize;
    HBRUSH red = CreateSolidBrush(RGB(208, 0, 0));  // record
    HPEN redPen = CreatePen(PS_SOLID, 1, RGB(208, 0, 0));
    HGDIOBJ oldBrush = SelectObject(dc, red);
    HGDIOBJ oldPen = SelectObject(dc, redPen);
    Ellipse(dc, x + 3, 3, x + 13, 13);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(red);
    DeleteObject(redPen);
    // Frees the strip from the DC, so that the caller can select it into another one.
    SelectObject(dc, old);
    DeleteDC(dc);
    return strip;
}
