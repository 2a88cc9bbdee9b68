// The open-file dialog for overlay images.
#pragma once

#include <windows.h>

inline constexpr DWORD kImagePathCapacity = 2048;  // characters, with the terminating NUL

// The system's open-file dialog owned by owner, titled "Open Image". path (kImagePathCapacity
// characters) holds the proposed name on entry and the chosen path on return; true when the
// user chose a file.
bool ChooseImageFile(HWND owner, wchar_t* path);
