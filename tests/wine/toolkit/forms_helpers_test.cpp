// The toolkit's helpers of the forms under the X display: the form font, text widths and the themed
// tool bar background.
#include <gtest/gtest.h>

#include "app/toolkit/localization.h"
#include "app/toolkit/rebar_background.h"
#include "app/winkit/containers.h"
#include "app/winkit/controls.h"
#include "app/winkit/form.h"

namespace {

// Asks the window itself for its font through WM_GETFONT, so the check reaches the font the
// control was really given and not just the TFont property. A null font or a failed GetObjectW
// gives an empty string, which cannot match an expected face.
std::wstring FaceOf(HWND window) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    LOGFONTW logFont = {};
    if (!font || !GetObjectW(font, sizeof(logFont), &logFont)) return L"";
    return logFont.lfFaceName;
}

TEST(FormHelpers, LocalizeFormGivesTheFormAndEveryLabelTheDialogFont) {
    TForm form(nullptr, L"TLocalizeForm");
    TFont formFont = form.Font();
    // Size 10 differs from the labels' 14, so a label that LocalizeForm passes over still shows
    // 14.
    formFont.Size = 10;
    form.SetFont(formFont);
    auto* direct = new TLabel(&form, L"Direct");
    auto* panel = new TPanel(&form);
    // The parent here is the panel, so the font reaches this label only if LocalizeForm goes below
    // the form's direct children.
    auto* nested = new TLabel(panel, L"Nested");
    TFont other;
    other.Name = L"Arial";
    other.Size = 14;
    other.Bold = true;
    direct->SetFont(other);
    nested->SetFont(other);

    LocalizeForm(form);
    EXPECT_EQ(form.Font().Name, L"MS Shell Dlg 2");
    for (TLabel* label : {direct, nested}) {
        EXPECT_EQ(label->Font().Name, L"MS Shell Dlg 2");
        EXPECT_EQ(label->Font().Size, 10);
        EXPECT_TRUE(label->Font().Bold) << "only name and size come from the form";
        EXPECT_EQ(FaceOf(label->Handle()), L"MS Shell Dlg 2");
    }
}

TEST(FormHelpers, TextWidthInTheFormsFont) {
    TForm form(nullptr, L"TTextWidthForm");
    EXPECT_EQ(GetTextWidth(L"", form), 0);
    int wide = GetTextWidth(L"WWWW", form), narrow = GetTextWidth(L"iiii", form);
    EXPECT_GT(wide, narrow);
    EXPECT_GT(narrow, 0);
    TFont big = form.Font();
    big.Size = 24;
    form.SetFont(big);
    EXPECT_GT(GetTextWidth(L"WWWW", form), wide);
}

TEST(FormHelpers, RebarBackgroundErasesWithTheTheme) {
    TForm form(nullptr, L"TRebarForm");
    form.SetClientSize(300, 60);
    auto* rebar = new TRebarBackground(&form);
    rebar->SetBounds(0, 0, 300, 40);
    rebar->BevelEdges = 0;
    form.Show();

    HDC screen = GetDC(nullptr);
    // A memory bitmap filled with magenta stands in for the screen: a pixel that is still magenta
    // after the erase was not painted.
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 40);
    ReleaseDC(nullptr, screen);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    RECT all = {0, 0, 300, 40};
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &all, magenta);
    DeleteObject(magenta);

    EXPECT_EQ(SendMessageW(rebar->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    EXPECT_NE(GetPixel(dc, 150, 20), RGB(255, 0, 255)) << "the middle is drawn";
    EXPECT_NE(GetPixel(dc, 0, 0), RGB(255, 0, 255)) << "the corner is drawn";

    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a DC.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace
