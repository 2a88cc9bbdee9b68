#include "app/toolkit/localization.h"

#include "app/toolkit/windows_version.h"

std::wstring LocalizedFontName() { return IsWindowsVersion(6) ? L"MS Shell Dlg 2" : L"MS Shell Dlg"; }

std::wstring LocalizeString(int, int, int, const std::wstring& defaultText) { return defaultText; }
