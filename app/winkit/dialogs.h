// The save-file dialog.
#pragma once

#include "app/winkit/winkit_platform.h"

#include <string>

class TSaveDialog {
public:
    // Added to a name typed without an extension, for example "avi".
    std::wstring DefaultExt;
    // Pairs of description and pattern separated by "|": "AVI files|*.avi|All files|*.*".
    std::wstring Filter;
    std::wstring FileName;
    std::wstring Title;
    bool HideReadOnly = true;
    bool PathMustExist = true;
    bool OverwritePrompt = false;

    // Shows the dialog owned by the window; true with FileName set when the user chose a file.
    bool Execute(HWND owner);
};
