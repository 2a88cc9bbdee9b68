#include "filters/pages/choose_image_file.h"

#include <commdlg.h>

bool ChooseImageFile(HWND owner, wchar_t* path) {
  if (!path) return false;
  // Pairs of description and pattern, each ended by a NUL, the list by a second one.
  static const wchar_t kFilter[] = L"Image Files\0*.bmp;*.gif;*.tif;*.jpg;*.png\0All Files\0*.*\0";
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = kFilter;
  dialog.lpstrFile = path;
  dialog.nMaxFile = kImagePathCapacity;
  dialog.lpstrTitle = L"Open Image";
  dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_DONTADDTORECENT;
  return GetOpenFileNameW(&dialog) != FALSE;
}
