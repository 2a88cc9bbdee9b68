/*
 * Fills the two text fields of the page on activation: the product name with its version, and the
 * legal notice. The version is read from the version resource of the module's own file on each
 * activation. A failed lookup does not stop the page, which then shows version 0.0.
 */
#include "filters/pages/about_page.h"

#include <vector>

#include "filters/pages/about_text.h"
#include "filters/pages/page_resources.h"

namespace {

const wchar_t kLegalWarning[] =
    L"Warning: this program is protected by copyright law and international treaties. Unauthorised "
    L"copying or distribution of this program, or of any part of it, is prohibited.";

// The product version from the fixed part of this module's version resource; zeros on any failure.
void ProductVersion(unsigned parts[4]) {
  parts[0] = parts[1] = parts[2] = parts[3] = 0;
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(g_hInst, path, MAX_PATH);
  // A result of MAX_PATH means that the path was cut off, so it would not name this module's file.
  if (length == 0 || length >= MAX_PATH) return;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(path, 0, size, data.data())) return;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT infoSize = 0;
  // On success info points into data, so the parts must be copied out before the vector goes.
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) || !info ||
      infoSize < sizeof(VS_FIXEDFILEINFO))
    return;
  // Each DWORD holds two 16-bit parts, the higher one first: 0x00020005 gives 2 and 5.
  parts[0] = HIWORD(info->dwProductVersionMS);
  parts[1] = LOWORD(info->dwProductVersionMS);
  parts[2] = HIWORD(info->dwProductVersionLS);
  parts[3] = LOWORD(info->dwProductVersionLS);
}

}  // namespace

CAboutProperties::CAboutProperties(LPUNKNOWN pUnk, HRESULT* /*phr*/)
    : CBasePropertyPage(TEXT("About page"), pUnk, IDD_ABOUT_PAGE, IDS_ABOUT_TITLE) {}

HRESULT CAboutProperties::OnActivate() {
  unsigned version[4];
  ProductVersion(version);
  SetDlgItemTextW(m_hwnd, IDC_NAME_AND_VERSION, AboutText(version[0], version[1], version[2], version[3]).c_str());
  SetDlgItemTextW(m_hwnd, IDC_LEGAL_WARNING, kLegalWarning);
  return S_OK;
}
