#include "filters/pages/about_text.h"

#include <cwchar>

namespace {

// Four 16-bit parts need at most 48 characters: 16 for the name, 1 for the line break, 8 for the
// label, 23 for digits and dots.
constexpr size_t kTextLimit = 60;
const wchar_t kProductName[] = L"Corvane Twinloom";

}  // namespace

std::wstring AboutText(unsigned major, unsigned minor, unsigned third, unsigned fourth) {
  wchar_t text[kTextLimit + 1] = {};
  if (fourth != 0) {
    swprintf(text, kTextLimit + 1, L"%ls\nVersion %u.%u.%u.%u", kProductName, major, minor, third, fourth);
  } else if (third != 0) {
    swprintf(text, kTextLimit + 1, L"%ls\nVersion %u.%u.%u", kProductName, major, minor, third);
  } else {
    swprintf(text, kTextLimit + 1, L"%ls\nVersion %u.%u", kProductName, major, minor);
  }
  return text;
}
