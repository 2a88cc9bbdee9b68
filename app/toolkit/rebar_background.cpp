/*
 * Paints a control's background when Windows asks for it to be erased, and reports the message as
 * handled so that no default erasing follows. The theme is opened and closed on each paint, so a
 * theme change needs no extra handling here.
 */
#include "app/toolkit/rebar_background.h"

#include <uxtheme.h>

TRebarBackground::TRebarBackground(TWinControl* parent) : TCustomControl(parent, L"TRebarBackground") {
    SetColor(clBtnFace);
}

LRESULT TRebarBackground::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        EraseBackground(reinterpret_cast<HDC>(wParam));
        return 1;
    }
    return TCustomControl::WindowProc(message, wParam, lParam);
}

void TRebarBackground::EraseBackground(HDC dc) {
    RECT client;
    GetClientRect(Handle(), &client);
    HTHEME theme = IsAppThemed() && IsThemeActive() ? OpenThemeData(Handle(), L"Rebar") : nullptr;
    if (!theme) {
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    // An edge without its flag is moved one pixel outside the client area, where clipping hides
    // it.
    RECT area = client;
    if (!(BevelEdges & beLeft)) area.left -= 1;
    if (!(BevelEdges & beTop)) area.top -= 1;
    if (!(BevelEdges & beRight)) area.right += 1;
    if (!(BevelEdges & beBottom)) area.bottom += 1;
    RECT content = area;
    // BF_ADJUST stores the area inside the edges in content, which the background then fills.
    DrawThemeEdge(theme, dc, 0, 0, &area, BDR_RAISEDINNER, BF_RECT | BF_ADJUST, &content);
    DrawThemeBackground(theme, dc, 0, 0, &content, nullptr);
    CloseThemeData(theme);
}
