// Texts and fonts of the forms. There are no translation tables: every text is its default.
#pragma once

#include <string>

// The dialog font of the forms: "MS Shell Dlg 2" from Windows 2000 on, else "MS Shell Dlg".
std::wstring LocalizedFontName();
// The text named by the three keys; without translations always defaultText.
std::wstring LocalizeString(int formTag, int componentTag, int index, const std::wstring& defaultText);
