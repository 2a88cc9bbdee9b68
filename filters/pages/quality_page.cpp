/*
 * Polls the filter's counters and time stamps through ITWConfig and shows them as text. Refresh
 * does the reading and formatting; OnActivate calls it once, so the page does not open blank, and
 * then starts a timer that repeats it. OnDeactivate stops that timer. The page has nothing to
 * apply: its reset button sends its command to the filter at once.
 */
#include "filters/pages/quality_page.h"

#include <cstdlib>

#include "filters/pages/page_controls.h"
#include "filters/pages/page_resources.h"

using namespace page_controls;

namespace {

constexpr UINT_PTR kRefreshTimer = 0;
constexpr UINT kRefreshPeriod = 500;  // ms
constexpr size_t kTextLimit = 60;

}  // namespace

CTWQualityProperties::CTWQualityProperties(LPUNKNOWN pUnk, HRESULT* /*phr*/)
    : CBasePropertyPage(TEXT("Quality page"), pUnk, IDD_QUALITY_PAGE, IDS_QUALITY_TITLE) {}

HRESULT CTWQualityProperties::OnConnect(IUnknown* object) {
  if (FAILED(object->QueryInterface(IID_ITWConfig, m_config.AsVoidOut()))) return E_NOINTERFACE;
  m_active = false;
  return S_OK;
}

HRESULT CTWQualityProperties::OnDisconnect() {
  if (!m_config) return E_UNEXPECTED;
  m_config.Reset();
  return S_OK;
}

void CTWQualityProperties::Refresh() {
  if (!m_config || !m_hwnd) return;
  auto property = [this](int type) {
    // The zero start value is what gets shown if GetProperty leaves the output untouched.
    int value = 0;
    m_config->GetProperty(type, &value);
    return value;
  };
  SetText(m_hwnd, IDC_FRAMES_PROCESSED, kTextLimit, L"%d", property(TWProperty_FramesProcessed));
  SetText(m_hwnd, IDC_FRAMES_DROPPED1, kTextLimit, L"%d", property(TWProperty_FramesDropped1));
  SetText(m_hwnd, IDC_FRAMES_DROPPED2, kTextLimit, L"%d", property(TWProperty_FramesDropped2));
  // The time stamps count 100 microsecond units.
  int timestamp1 = property(TWProperty_Timestamp1);
  int timestamp2 = property(TWProperty_Timestamp2);
  int difference = property(TWProperty_TimestampDifference);
  // Both stamps must be positive before any of the three time fields shows a number. The frame
  // counters above are already updated when this returns early.
  if (timestamp1 <= 0 || timestamp2 <= 0) {
    for (int id : {IDC_TIMESTAMP1, IDC_TIMESTAMP2, IDC_TIMESTAMP_DIFFERENCE}) SetDlgItemTextW(m_hwnd, id, L"n/a");
    return;
  }
  SetText(m_hwnd, IDC_TIMESTAMP1, kTextLimit, L"%.1f ms", timestamp1 / 10.0);
  SetText(m_hwnd, IDC_TIMESTAMP2, kTextLimit, L"%.1f ms", timestamp2 / 10.0);
  // The sign is dropped, so -125 shows as "12.5 ms". Converting to double first keeps the absolute
  // value defined even for the smallest int.
  SetText(m_hwnd, IDC_TIMESTAMP_DIFFERENCE, kTextLimit, L"%.1f ms", std::abs(static_cast<double>(difference)) / 10.0);
}

HRESULT CTWQualityProperties::OnActivate() {
  Refresh();
  SetTimer(m_hwnd, kRefreshTimer, kRefreshPeriod, nullptr);
  m_active = true;
  return S_OK;
}

HRESULT CTWQualityProperties::OnDeactivate() {
  m_active = false;
  if (m_hwnd) KillTimer(m_hwnd, kRefreshTimer);
  return S_OK;
}

INT_PTR CTWQualityProperties::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_TIMER && m_active) {
    Refresh();
    return TRUE;
  }
  if (uMsg == WM_COMMAND && m_active && LOWORD(wParam) == IDC_RESET_STATISTICS && m_config) {
    // The page is not marked dirty, and the texts keep their old numbers until the next timer
    // tick.
    m_config->Command(TWCommand_ResetStatistics, nullptr);
    return TRUE;
  }
  return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}
