// Fonts and texts of the forms. There are no translation tables: every text is its default.
#pragma once

#include <string>

class TForm;

// The dialog font of the forms: "MS Shell Dlg 2" from Windows 2000 on, else "MS Shell Dlg".
std::wstring LocalizedFontName();
// Gives the form that font, and every label on it the form font's name and size.
void LocalizeForm(TForm& form);
// The text named by the three keys; without translations always defaultText.
std::wstring LocalizeString(int formTag, int componentTag, int index, const std::wstring& defaultText);
// Width in pixels of text in the form's font.
int GetTextWidth(const std::wstring& text, TForm& form);
