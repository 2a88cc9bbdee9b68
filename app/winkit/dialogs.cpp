/*
 * Runs the system's save-file dialog from the members of TSaveDialog, with FileName as the
 * suggested name going in and the chosen path coming out.
 */
#include "app/winkit/dialogs.h"

#include <commdlg.h>

#include <vector>

bool TSaveDialog::Execute(HWND owner) {
    // The system wants the pairs separated and ended by zero characters.
    std::wstring filter = Filter;
    for (wchar_t& c : filter) {
        if (c == L'|') c = L'\0';
    }
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    // The dialog writes the chosen path back into this buffer, so it has room for long paths.
    // Copying at most one character less than its size keeps the ending zero.
    std::vector<wchar_t> name(32768, L'\0');
    FileName.copy(name.data(), name.size() - 1);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrDefExt = DefaultExt.empty() ? nullptr : DefaultExt.c_str();
    dialog.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | (HideReadOnly ? OFN_HIDEREADONLY : 0) |
                   (PathMustExist ? OFN_PATHMUSTEXIST : 0) | (OverwritePrompt ? OFN_OVERWRITEPROMPT : 0);
    // Cancelling and failing both return false and leave FileName as it was.
    if (!GetSaveFileNameW(&dialog)) return false;
    FileName = name.data();
    return true;
}
