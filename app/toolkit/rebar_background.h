// The themed background behind the main window's tool bar: the rebar look of the visual theme, or
// the button face colour without themes. It paints only while its background is erased.
#pragma once

#include "app/winkit/containers.h"

enum TBevelEdge : unsigned { beLeft = 1, beTop = 2, beRight = 4, beBottom = 8 };

class TRebarBackground : public TCustomControl {
public:
    explicit TRebarBackground(TWinControl* parent);

    // The edges that keep the theme's raised edge; the others lie one pixel outside the control.
    unsigned BevelEdges = beLeft | beTop | beRight | beBottom;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(HDC) override {}

private:
    void EraseBackground(HDC dc);
};
