/*
 * Wraps the Win32 dialog-item calls so that the pages can read and write a control by dialog
 * handle and id; nothing is kept between calls.
 */
#include "filters/pages/page_controls.h"

#include <commctrl.h>

#include <cstdarg>
#include <cwchar>
#include <vector>

namespace page_controls {

void SetText(HWND dialog, int id, size_t limit, const wchar_t* format, ...) {
  // One element more than `limit` leaves room for the terminator, and the zero fill makes the
  // buffer an empty string from the start.
  std::vector<wchar_t> text(limit + 1, L'\0');
  va_list args;
  va_start(args, format);
  vswprintf(text.data(), text.size(), format, args);
  va_end(args);
  SetDlgItemTextW(dialog, id, text.data());
}

std::wstring Text(HWND dialog, int id, size_t limit) {
  std::vector<wchar_t> text(limit + 1, L'\0');
  GetDlgItemTextW(dialog, id, text.data(), static_cast<int>(text.size()));
  return text.data();
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void Check(HWND dialog, int id, bool checked) { CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED); }

void Enable(HWND dialog, int id, bool enabled) { EnableWindow(GetDlgItem(dialog, id), enabled); }

void SetSliderRange(HWND dialog, int id, int minimum, int maximum) {
  // The minimum is set without a redraw and the maximum with one, so the slider is painted once,
  // with both bounds in place.
  SendDlgItemMessageW(dialog, id, TBM_SETRANGEMIN, FALSE, minimum);
  SendDlgItemMessageW(dialog, id, TBM_SETRANGEMAX, TRUE, maximum);
}

void SetSliderPosition(HWND dialog, int id, int position) {
  SendDlgItemMessageW(dialog, id, TBM_SETPOS, TRUE, position);
}

int SliderPosition(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessageW(dialog, id, TBM_GETPOS, 0, 0));
}

}  // namespace page_controls
