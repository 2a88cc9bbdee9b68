// Small helpers over the controls of a page's dialog.
#pragma once

#include <windows.h>

#include <string>

namespace page_controls {

// Formats into a control's text; the text is cut at `limit` characters.
void SetText(HWND dialog, int id, size_t limit, const wchar_t* format, ...);
std::wstring Text(HWND dialog, int id, size_t limit);

bool Checked(HWND dialog, int id);
void Check(HWND dialog, int id, bool checked);
void Enable(HWND dialog, int id, bool enabled);

// Slider range in two calls, so that bounds past 16 bits keep their value.
void SetSliderRange(HWND dialog, int id, int minimum, int maximum);
void SetSliderPosition(HWND dialog, int id, int position);
int SliderPosition(HWND dialog, int id);

// Runs a modal step (a property frame) with the page's top-level window disabled, so that the
// user cannot re-enter the page or close what the step works on; re-enabled afterwards.
template <class Step>
auto WithTopLevelDisabled(HWND page, Step step) {
  HWND top = page ? GetAncestor(page, GA_ROOT) : nullptr;
  bool disabled = top && !EnableWindow(top, FALSE);
  auto result = step();
  if (disabled) EnableWindow(top, TRUE);
  return result;
}

}  // namespace page_controls
