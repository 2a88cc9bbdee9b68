/*
 * Shows the filter's picture settings as sliders and check boxes and writes them back on apply.
 * OnConnect copies the settings into members, OnActivate loads the controls from those copies, and
 * OnApplyChanges reads the controls directly, without updating the members. m_active is true only
 * between OnActivate and OnDeactivate, so messages raised while the controls are being filled do
 * not mark the page dirty.
 */
#include "filters/pages/processing_page.h"

#include <commctrl.h>

#include "filters/pages/page_controls.h"
#include "filters/pages/page_resources.h"

using namespace page_controls;

namespace {

struct SliderRow {
  int slider;
  int value;
  int minimum;
  int maximum;
};
// The row order must match the positions array in OnActivate, which pairs value and slider by
// index. The gamma row is in tenths: 1 to 30 stands for 0.1 to 3.0.
const SliderRow kSliders[] = {
    {IDC_GAMMA, IDC_GAMMA_VALUE, 1, 30},
    {IDC_SHARPNESS, IDC_SHARPNESS_VALUE, 0, 256},
    {IDC_WHITELEVEL, IDC_WHITELEVEL_VALUE, -128, 128},
    {IDC_BLACKLEVEL, IDC_BLACKLEVEL_VALUE, -128, 128},
};
const int kFlipBoxes[4] = {IDC_FLIP_LEFT_H, IDC_FLIP_LEFT_V, IDC_FLIP_RIGHT_H, IDC_FLIP_RIGHT_V};

}  // namespace

CTWProcessingProperties::CTWProcessingProperties(LPUNKNOWN pUnk, HRESULT* /*phr*/)
    : CBasePropertyPage(TEXT("Processing page"), pUnk, IDD_PROCESSING_PAGE, IDS_PROCESSING_TITLE) {
  // Registers the trackbar window class; a dialog template with sliders cannot be created before
  // that.
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
}

HRESULT CTWProcessingProperties::OnConnect(IUnknown* object) {
  if (FAILED(object->QueryInterface(IID_ITWConfig, m_config.AsVoidOut()))) return E_NOINTERFACE;
  m_config->GetProcessing(&m_gamma, &m_sharpness, &m_whitelevel, &m_blacklevel, &m_convertToITU);
  m_config->GetFlips(&m_flips[0], &m_flips[1], &m_flips[2], &m_flips[3]);
  int width = 0, height = 0, reserved = 0, layout = 0;
  REFERENCE_TIME frameTime = 0;
  // Only the colour space is kept from this call; OnActivate uses it to decide which controls are
  // enabled.
  m_config->GetOutputFormat(&width, &height, &m_colorspace, &reserved, &layout, &frameTime);
  m_active = false;
  return S_OK;
}

HRESULT CTWProcessingProperties::OnDisconnect() {
  if (!m_config) return E_UNEXPECTED;
  m_config.Reset();
  return S_OK;
}

void CTWProcessingProperties::ShowSliderValue(int sliderId) {
  int position = SliderPosition(m_hwnd, sliderId);
  for (const SliderRow& row : kSliders) {
    if (row.slider != sliderId) continue;
    // Gamma is the one slider shown in tenths, so position 22 reads "2.2". An id without a row in
    // kSliders changes no text.
    if (sliderId == IDC_GAMMA) {
      SetText(m_hwnd, row.value, 31, L"%.1f", position / 10.0);
    } else {
      SetText(m_hwnd, row.value, 31, L"%d", position);
    }
  }
}

HRESULT CTWProcessingProperties::OnActivate() {
  const int positions[] = {m_gamma, m_sharpness, m_whitelevel, m_blacklevel};
  for (size_t i = 0; i < 4; ++i) {
    // The range goes first because a trackbar clamps a new position to its current range: with the
    // default 0 to 100, a sharpness of 200 would end up at 100.
    SetSliderRange(m_hwnd, kSliders[i].slider, kSliders[i].minimum, kSliders[i].maximum);
    SetSliderPosition(m_hwnd, kSliders[i].slider, positions[i]);
    ShowSliderValue(kSliders[i].slider);
  }
  Check(m_hwnd, IDC_CONVERT_TO_ITU, m_convertToITU != 0);
  for (size_t i = 0; i < 4; ++i) Check(m_hwnd, kFlipBoxes[i], m_flips[i] != 0);

  // Levels and sharpening exist for the YUV colour spaces only, the ITU conversion not for HDYC.
  bool yuv = m_colorspace == TWColorspace_UYVY || m_colorspace == TWColorspace_YUY2 ||
             m_colorspace == TWColorspace_HDYC;
  for (const SliderRow& row : kSliders) Enable(m_hwnd, row.slider, yuv);
  Enable(m_hwnd, IDC_RESET_LEVELS, yuv);
  Enable(m_hwnd, IDC_CONVERT_TO_ITU, yuv && m_colorspace != TWColorspace_HDYC);
  m_active = true;
  return S_OK;
}

HRESULT CTWProcessingProperties::OnDeactivate() {
  m_active = false;
  return S_OK;
}

INT_PTR CTWProcessingProperties::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_COMMAND && m_active) {
    if (LOWORD(wParam) == IDC_RESET_LEVELS) {
      for (int slider : {IDC_WHITELEVEL, IDC_BLACKLEVEL}) {
        // Setting a position by message sends no WM_HSCROLL, so the value text has to be refreshed
        // here.
        SetSliderPosition(m_hwnd, slider, 0);
        ShowSliderValue(slider);
      }
    }
    SetDirty();
  } else if (uMsg == WM_HSCROLL && m_active && lParam) {
    ShowSliderValue(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
    SetDirty();
  }
  return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

HRESULT CTWProcessingProperties::OnApplyChanges() {
  if (!m_config || !m_hwnd) return E_UNEXPECTED;
  // Disabled sliders still hold the values read at connection.
  m_config->SetProcessing(SliderPosition(m_hwnd, IDC_GAMMA), SliderPosition(m_hwnd, IDC_SHARPNESS),
                          SliderPosition(m_hwnd, IDC_WHITELEVEL), SliderPosition(m_hwnd, IDC_BLACKLEVEL),
                          Checked(m_hwnd, IDC_CONVERT_TO_ITU) ? 1 : 0);
  m_config->SetFlips(Checked(m_hwnd, kFlipBoxes[0]), Checked(m_hwnd, kFlipBoxes[1]), Checked(m_hwnd, kFlipBoxes[2]),
                     Checked(m_hwnd, kFlipBoxes[3]));
  return S_OK;
}
