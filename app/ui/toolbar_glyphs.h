// The tool bar's eight glyphs, drawn at run time: play, pause, stop, rewind, fast forward, step
// backward, step forward, record.
#pragma once

#include <windows.h>

// The colour that stands for transparent pixels in the glyph strip.
inline constexpr COLORREF kToolBarGlyphMask = RGB(255, 0, 255);
// A strip of eight 16 x 16 glyphs on the mask colour; the caller deletes it. Null when GDI fails.
HBITMAP CreateToolBarGlyphs();
