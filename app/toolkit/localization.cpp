/*
 * Gives a form and its labels the system's dialog font and measures text in a form's font.
 * LocalizeForm changes the form first and then passes the same font down the whole tree of
 * controls. LocalizeString ignores its keys.
 */
#include "app/toolkit/localization.h"

#include "app/toolkit/windows_version.h"
#include "app/winkit/controls.h"
#include "app/winkit/form.h"

namespace {

void LocalizeLabels(TWinControl& parent, const TFont& formFont) {
    for (TWinControl* child : parent.Controls()) {
        if (auto* label = dynamic_cast<TLabel*>(child)) {
            // Starts from the label's own font, so attributes such as bold, underline and colour
            // survive.
            TFont font = label->Font();
            font.Name = formFont.Name;
            font.Size = formFont.Size;
            label->SetFont(font);
        }
        LocalizeLabels(*child, formFont);
    }
}

}  // namespace

std::wstring LocalizedFontName() { return IsWindowsVersion(6) ? L"MS Shell Dlg 2" : L"MS Shell Dlg"; }

void LocalizeForm(TForm& form) {
    TFont font = form.Font();
    font.Name = LocalizedFontName();
    form.SetFont(font);
    LocalizeLabels(form, font);
}

std::wstring LocalizeString(int, int, int, const std::wstring& defaultText) { return defaultText; }

int GetTextWidth(const std::wstring& text, TForm& form) {
    HDC dc = GetDC(form.Handle());
    if (!dc) return 0;
    HGDIOBJ previous = SelectObject(dc, form.FontHandle());
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // The form's font must be deselected before the context is released. A failed measurement
    // leaves the width at 0.
    SelectObject(dc, previous);
    ReleaseDC(form.Handle(), dc);
    return size.cx;
}
