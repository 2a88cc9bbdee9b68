/*
 * Edits the overlay record that the filter hands out when the page connects, and keeps that record
 * until it disconnects. Activation copies the record into the controls; applying copies the
 * controls back and passes the record to SetOverlay. Choosing an image just fills an edit field
 * and takes effect on apply. The image strings belong to the record and use the COM task
 * allocator, so their replacements must as well.
 */
#include "filters/pages/overlay_page.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "filters/pages/choose_image_file.h"
#include "filters/pages/page_controls.h"
#include "filters/pages/page_resources.h"

using namespace page_controls;

namespace {

// The index in this list is stored as the record's Position, so the order must match the position
// values and the combo box must not sort its entries.
const wchar_t* const kAlignments[] = {L"Custom position", L"Left top",     L"Center top",  L"Right top",
                                      L"Left middle",     L"Center middle", L"Right middle", L"Left bottom",
                                      L"Center bottom",   L"Right bottom"};

// The whole text of an edit, as a string of the record's allocator (the filter frees it).
WCHAR* EditTextCopy(HWND dialog, int id) {
  HWND edit = GetDlgItem(dialog, id);
  int length = GetWindowTextLengthW(edit);
  WCHAR* copy = static_cast<WCHAR*>(CoTaskMemAlloc((static_cast<size_t>(length) + 1) * sizeof(WCHAR)));
  if (!copy) return nullptr;
  // Leaves a valid empty string when the edit has no text or its text cannot be read.
  copy[0] = L'\0';
  GetWindowTextW(edit, copy, length + 1);
  return copy;
}

}  // namespace

CTWOverlayProperties::CTWOverlayProperties(LPUNKNOWN pUnk, HRESULT* /*phr*/)
    : CBasePropertyPage(TEXT("Overlay page"), pUnk, IDD_OVERLAY_PAGE, IDS_OVERLAY_TITLE) {}

HRESULT CTWOverlayProperties::OnConnect(IUnknown* object) {
  if (FAILED(object->QueryInterface(IID_ITWOverlayConfig, m_config.AsVoidOut()))) return E_NOINTERFACE;
  // Without the record there is nothing to show or apply: the page is not shown.
  HRESULT hr = m_config->GetOverlay(0, &m_settings);
  // A call that succeeds without delivering a record is treated as a failure too, so later methods
  // never see an interface without its record.
  if (FAILED(hr) || !m_settings) {
    m_settings = nullptr;
    m_config.Reset();
    return FAILED(hr) ? hr : E_UNEXPECTED;
  }
  m_active = false;
  return S_OK;
}

HRESULT CTWOverlayProperties::OnDisconnect() {
  // The record and the interface are let go each on its own, so that neither keeps the filter alive.
  if (!m_settings && !m_config) return E_UNEXPECTED;
  // The record goes back through the interface that supplied it, so this must come before the
  // interface is released.
  if (m_settings && m_config) m_config->FreeOverlaySettings(m_settings);
  m_settings = nullptr;
  m_config.Reset();
  return S_OK;
}

// Left and Top can be edited only with the custom position; the other entries of the list name a
// fixed place.
void CTWOverlayProperties::EnablePositionEdits() {
  bool custom = SendDlgItemMessageW(m_hwnd, IDC_OVERLAY_ALIGNMENT, CB_GETCURSEL, 0, 0) == TWOverlayPosition_Custom;
  Enable(m_hwnd, IDC_OVERLAY_LEFT, custom);
  Enable(m_hwnd, IDC_OVERLAY_TOP, custom);
}

HRESULT CTWOverlayProperties::OnActivate() {
  if (!m_settings) return E_UNEXPECTED;
  for (const wchar_t* text : kAlignments)
    SendDlgItemMessageW(m_hwnd, IDC_OVERLAY_ALIGNMENT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  // A position outside the list selects nothing.
  SendDlgItemMessageW(m_hwnd, IDC_OVERLAY_ALIGNMENT, CB_SETCURSEL, static_cast<WPARAM>(m_settings->Position), 0);
  if (m_settings->Image1) SetDlgItemTextW(m_hwnd, IDC_OVERLAY_IMAGE1, m_settings->Image1);
  if (m_settings->Image2) SetDlgItemTextW(m_hwnd, IDC_OVERLAY_IMAGE2, m_settings->Image2);
  SetText(m_hwnd, IDC_OVERLAY_BORDER, 31, L"%d", m_settings->Border);
  SetText(m_hwnd, IDC_OVERLAY_LEFT, 31, L"%d", m_settings->Left);
  SetText(m_hwnd, IDC_OVERLAY_TOP, 31, L"%d", m_settings->Top);
  Check(m_hwnd, IDC_OVERLAY_ENABLED, m_settings->Enabled != 0);
  EnablePositionEdits();
  // Set last on purpose: filling the edits above sends change notifications, and with the flag
  // already set they would mark an untouched page as changed.
  m_active = true;
  return S_OK;
}

HRESULT CTWOverlayProperties::OnDeactivate() {
  m_active = false;
  return S_OK;
}

void CTWOverlayProperties::ChooseInto(int editId) {
  // Starts out all NUL, so the dialog proposes no name. A cancelled dialog leaves the edit as it
  // was.
  std::vector<wchar_t> path(kImagePathCapacity, L'\0');
  // The dialog is modal for the window that holds the page.
  if (WithTopLevelDisabled(m_hwnd, [&] { return ChooseImageFile(m_hwnd, path.data()); }))
    SetDlgItemTextW(m_hwnd, editId, path.data());
}

INT_PTR CTWOverlayProperties::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_COMMAND && m_active) {
    int id = LOWORD(wParam);
    // The buttons do not mark the page as changed themselves. When a file is chosen, the new text
    // makes the edit send its own notification, which comes through here and reaches SetDirty.
    if (id == IDC_OVERLAY_CHOOSE1 || id == IDC_OVERLAY_CHOOSE2) {
      ChooseInto(id == IDC_OVERLAY_CHOOSE1 ? IDC_OVERLAY_IMAGE1 : IDC_OVERLAY_IMAGE2);
      return TRUE;
    }
    SetDirty();
    if (id == IDC_OVERLAY_ALIGNMENT && HIWORD(wParam) == CBN_SELCHANGE) EnablePositionEdits();
  }
  return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

HRESULT CTWOverlayProperties::OnApplyChanges() {
  if (!m_config || !m_settings || !m_hwnd) return E_UNEXPECTED;
  // Both copies are made before the record is touched, so running out of memory leaves the old
  // settings whole.
  WCHAR* image1 = EditTextCopy(m_hwnd, IDC_OVERLAY_IMAGE1);
  WCHAR* image2 = EditTextCopy(m_hwnd, IDC_OVERLAY_IMAGE2);
  if (!image1 || !image2) {
    // CoTaskMemFree ignores null, so this frees whichever copy did succeed.
    CoTaskMemFree(image1);
    CoTaskMemFree(image2);
    return E_OUTOFMEMORY;
  }
  // The record owns its strings, so the old ones are freed before their pointers are overwritten.
  CoTaskMemFree(m_settings->Image1);
  CoTaskMemFree(m_settings->Image2);
  m_settings->Image1 = image1;
  m_settings->Image2 = image2;
  m_settings->Enabled = Checked(m_hwnd, IDC_OVERLAY_ENABLED) ? 1 : 0;
  m_settings->Position =
      static_cast<uint32_t>(SendDlgItemMessageW(m_hwnd, IDC_OVERLAY_ALIGNMENT, CB_GETCURSEL, 0, 0));
  // Text that does not start with a number becomes 0, and anything after the digits is ignored:
  // "12px" gives 12.
  m_settings->Border = _wtoi(Text(m_hwnd, IDC_OVERLAY_BORDER, 256).c_str());
  m_settings->Left = _wtoi(Text(m_hwnd, IDC_OVERLAY_LEFT, 256).c_str());
  m_settings->Top = _wtoi(Text(m_hwnd, IDC_OVERLAY_TOP, 256).c_str());
  m_config->SetOverlay(0, m_settings);
  return S_OK;
}
