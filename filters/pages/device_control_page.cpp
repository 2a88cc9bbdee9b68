/*
 * Shows a scrollable list of device properties in a fixed number of rows and sends the user's
 * changes to the device interface through the virtual calls of the twins. Activation builds the
 * list, lays out the rows and reads the values, and from then on a timer repeats the reading
 * alone. The scroll bar holds the scroll position, and each row derives its property from it, so a
 * scroll must lay the rows out again before it refreshes them. Control ids carry both the row and
 * the control, which lets one message handler serve the rows.
 */
#include "filters/pages/device_control_page.h"

#include <commctrl.h>

#include "filters/pages/page_controls.h"
#include "filters/pages/page_resources.h"

using namespace page_controls;

namespace {

constexpr UINT_PTR kRefreshTimer = 0;
constexpr UINT kRefreshPeriod = 500;  // ms
constexpr size_t kTextLimit = 60;
constexpr int kRows = DEVICE_CONTROL_ROWS;
// Capability and mode flags of the device properties.
constexpr long kFlagAuto = 0x1;
constexpr long kFlagManual = 0x2;
constexpr long kFlagOnePush = 0x4;

// The place in the array is the place on the page. The numbers are record indexes and not device
// property ids, which differ for the last two (100 and 101).
const int kProcAmpOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const int kCameraControlOrder[] = {3, 6, 4, 5, 0, 1, 2};  // Zoom, Focus, Exposure, Iris, Pan, Tilt, Roll
const int kRowControls[] = {DEVICE_CONTROL_NAME,  DEVICE_CONTROL_AUTO,   DEVICE_CONTROL_SYNC,
                            DEVICE_CONTROL_PUSH,  DEVICE_CONTROL_SLIDER, DEVICE_CONTROL_VALUE,
                            DEVICE_CONTROL_CORR,  DEVICE_CONTROL_SAVE};

}  // namespace

CTWDeviceControlProperties::CTWDeviceControlProperties(LPCTSTR name, LPUNKNOWN pUnk, int titleId, const int* order,
                                                       int orderCount)
    : CBasePropertyPage(name, pUnk, IDD_DEVICE_CONTROL_PAGE, titleId), m_order(order), m_orderCount(orderCount) {
  // Registers the slider's window class. This has to happen before the dialog is created, because
  // a dialog whose template names an unregistered class cannot be created.
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
}

HRESULT CTWDeviceControlProperties::OnConnect(IUnknown* object) {
  if (FAILED(QueryControl(object))) return E_NOINTERFACE;
  m_active = false;
  return S_OK;
}

HRESULT CTWDeviceControlProperties::OnDisconnect() {
  if (!HasControl()) return E_UNEXPECTED;
  ReleaseControl();
  return S_OK;
}

// A property whose range cannot be read is left out, so the rows have no gaps. The range of the
// bar ends where the last entry sits in the last row: with two entries more than rows, the
// positions are 0 to 2.
void CTWDeviceControlProperties::BuildList() {
  m_list.clear();
  for (int i = 0; i < m_orderCount; ++i) {
    Range range;
    if (SUCCEEDED(GetRange(m_order[i], &range))) m_list.push_back(m_order[i]);
  }
  HWND bar = GetDlgItem(m_hwnd, IDC_DEVICE_CONTROL_SCROLL);
  int count = static_cast<int>(m_list.size());
  if (count <= kRows) {
    ShowWindow(bar, SW_HIDE);
  } else {
    SetScrollRange(bar, SB_CTL, 0, count - kRows, FALSE);
    SetScrollPos(bar, SB_CTL, 0, TRUE);
    ShowWindow(bar, SW_SHOW);
  }
}

// The bar's own position, which it keeps within its range; 0 while it is hidden.
int CTWDeviceControlProperties::ScrollPosition() const {
  if (m_list.size() <= static_cast<size_t>(kRows)) return 0;
  return GetScrollPos(GetDlgItem(m_hwnd, IDC_DEVICE_CONTROL_SCROLL), SB_CTL);
}

// Rows count from the scroll position: at position 2, row 0 shows list entry 2. The answer
// therefore changes with each scroll, and a caller must not keep it.
int CTWDeviceControlProperties::PropertyOfRow(int row) const {
  if (row < 0 || row >= kRows) return -1;
  size_t entry = static_cast<size_t>(ScrollPosition() + row);
  return entry < m_list.size() ? m_list[entry] : -1;
}

// Sets what depends on the property and not on its current value: the name, which controls are
// visible or enabled, and the slider range. It must run again whenever the rows come to show other
// properties.
void CTWDeviceControlProperties::LayOutRows() {
  for (int row = 0; row < kRows; ++row) {
    auto id = [row](int k) { return DEVICE_CONTROL_ID(row + 1, k); };
    int index = PropertyOfRow(row);
    if (index < 0) {
      for (int k : kRowControls) ShowWindow(GetDlgItem(m_hwnd, id(k)), SW_HIDE);
      continue;
    }
    Range range;
    Options options;
    if (FAILED(GetRange(index, &range)) || FAILED(GetOptions(index, &options))) continue;
    const WCHAR* name = L"";
    if (FAILED(GetName(index, &name)) || !name) name = L"";
    SetText(m_hwnd, id(DEVICE_CONTROL_NAME), kTextLimit, L"%ls:", name);
    for (int k : {DEVICE_CONTROL_NAME, DEVICE_CONTROL_AUTO, DEVICE_CONTROL_SYNC, DEVICE_CONTROL_SAVE,
                  DEVICE_CONTROL_SLIDER, DEVICE_CONTROL_VALUE, DEVICE_CONTROL_CORR})
      ShowWindow(GetDlgItem(m_hwnd, id(k)), SW_SHOW);
    // A property without one-push loses the button altogether, while missing auto or calibration
    // support just greys its check box.
    ShowWindow(GetDlgItem(m_hwnd, id(DEVICE_CONTROL_PUSH)), (range.caps & kFlagOnePush) ? SW_SHOW : SW_HIDE);
    Enable(m_hwnd, id(DEVICE_CONTROL_AUTO), range.caps & kFlagAuto);
    Enable(m_hwnd, id(DEVICE_CONTROL_CORR), options.calibrationAvailable);
    SetSliderRange(m_hwnd, id(DEVICE_CONTROL_SLIDER), range.min, range.max);
  }
}

void CTWDeviceControlProperties::RefreshValues() {
  for (int row = 0; row < kRows; ++row) {
    auto id = [row](int k) { return DEVICE_CONTROL_ID(row + 1, k); };
    int index = PropertyOfRow(row);
    Range range;
    Options options;
    if (index < 0 || FAILED(GetRange(index, &range)) || FAILED(GetOptions(index, &options))) continue;
    long value = 0, flags = 0;
    // When no value can be read, the row shows the default and counts as manual, which leaves the
    // slider usable.
    if (FAILED(Get(index, &value, &flags))) {
      value = range.def;
      flags = 0;
    }
    SetSliderPosition(m_hwnd, id(DEVICE_CONTROL_SLIDER), value);
    // Moving the slider sends manual mode, so it is locked while the device adjusts itself.
    Enable(m_hwnd, id(DEVICE_CONTROL_SLIDER), !(flags & kFlagAuto));
    if (options.error) {
      SetDlgItemTextW(m_hwnd, id(DEVICE_CONTROL_VALUE), L"Error");
    } else {
      SetText(m_hwnd, id(DEVICE_CONTROL_VALUE), kTextLimit, L"%ld", value);
    }
    Check(m_hwnd, id(DEVICE_CONTROL_AUTO), flags & kFlagAuto);
    Check(m_hwnd, id(DEVICE_CONTROL_CORR), options.correctionOn);
    Check(m_hwnd, id(DEVICE_CONTROL_SYNC), options.sync);
    Check(m_hwnd, id(DEVICE_CONTROL_SAVE), options.save);
  }
}

// The order matters: the rows are laid out from the list, and the values need the slider ranges
// that the layout sets.
HRESULT CTWDeviceControlProperties::OnActivate() {
  BuildList();
  LayOutRows();
  RefreshValues();
  SetTimer(m_hwnd, kRefreshTimer, kRefreshPeriod, nullptr);
  m_active = true;
  return S_OK;
}

HRESULT CTWDeviceControlProperties::OnDeactivate() {
  m_active = false;
  if (m_hwnd) KillTimer(m_hwnd, kRefreshTimer);
  return S_OK;
}

void CTWDeviceControlProperties::OnRowCommand(int row, int k, int notification) {
  int index = PropertyOfRow(row);
  if (index < 0) return;
  auto id = [row](int control) { return DEVICE_CONTROL_ID(row + 1, control); };
  long value = 0, flags = 0;
  switch (k) {
    case DEVICE_CONTROL_AUTO: {
      if (notification != BN_CLICKED) return;
      bool automatic = Checked(m_hwnd, id(DEVICE_CONTROL_AUTO));
      // Switches the slider at once instead of leaving it to the next timer tick, up to 500 ms
      // later.
      Enable(m_hwnd, id(DEVICE_CONTROL_SLIDER), !automatic);
      // Set takes value and mode together, so the current value is read first and passed back with
      // the new mode.
      Get(index, &value, &flags);
      Set(index, value, automatic ? kFlagAuto : kFlagManual);
      return;
    }
    case DEVICE_CONTROL_SYNC:
    case DEVICE_CONTROL_CORR:
    case DEVICE_CONTROL_SAVE: {
      Options options;
      if (FAILED(GetOptions(index, &options))) return;
      bool on = Checked(m_hwnd, id(k));
      // The call replaces three options at once. The two that were not clicked are passed on as
      // just read, so a click on Save leaves Sync and Corr as they were.
      SetOptions(index, k == DEVICE_CONTROL_SYNC ? on : options.sync,
                 k == DEVICE_CONTROL_CORR ? on : options.correctionOn, k == DEVICE_CONTROL_SAVE ? on : options.save);
      return;
    }
    case DEVICE_CONTROL_PUSH:
      Get(index, &value, &flags);
      Set(index, value, kFlagOnePush);
      return;
    default:
      return;
  }
}

INT_PTR CTWDeviceControlProperties::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The twins call through their interface pointer without a null check, so this test must come
  // before anything that reaches a device call.
  if (!HasControl() || !m_hwnd) return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
  switch (uMsg) {
    case WM_TIMER:
      RefreshValues();
      return 0;
    case WM_HSCROLL: {
      int id = lParam ? GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) : 0;
      if (id % 1000 != DEVICE_CONTROL_SLIDER) break;
      // Takes the id apart again: 3000 plus the slider's number is row 2, because ids count rows
      // from 1 and the code from 0.
      int row = id / 1000 - 1;
      int index = PropertyOfRow(row);
      if (index < 0) break;
      int position = SliderPosition(m_hwnd, id);
      SetText(m_hwnd, DEVICE_CONTROL_ID(row + 1, DEVICE_CONTROL_VALUE), kTextLimit, L"%d", position);
      Set(index, position, kFlagManual);
      return 0;
    }
    case WM_VSCROLL: {
      HWND bar = GetDlgItem(m_hwnd, IDC_DEVICE_CONTROL_SCROLL);
      if (reinterpret_cast<HWND>(lParam) != bar) break;
      // A scroll bar control does not move by itself; its owner works out the new position and
      // sets it. There is no clamping here because the bar limits the position: a page up from 1
      // ends at 0.
      int position = GetScrollPos(bar, SB_CTL);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: position -= 1; break;
        case SB_LINEDOWN: position += 1; break;
        case SB_PAGEUP: position -= kRows; break;
        case SB_PAGEDOWN: position += kRows; break;
        case SB_THUMBTRACK:
        // The message carries 16 bits of position, which is ample for a list of at most 12
        // entries.
        case SB_THUMBPOSITION: position = static_cast<short>(HIWORD(wParam)); break;
        default: break;
      }
      SetScrollPos(bar, SB_CTL, position, TRUE);
      // Ranges come before values: a slider limits a position to the range it has, so a value set
      // under the previous property's range could be cut off.
      LayOutRows();
      RefreshValues();
      return 0;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // Ids up to 1000 belong to no row and go to the base class. An id of 2000 plus k is control
      // k of row 1.
      if (id <= 1000) break;
      OnRowCommand(id / 1000 - 1, id % 1000, HIWORD(wParam));
      return TRUE;
    }
    default:
      break;
  }
  return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

// ---- The twins

CTWProcAmpProperties::CTWProcAmpProperties(LPUNKNOWN pUnk, HRESULT* /*phr*/)
    : CTWDeviceControlTwin(TEXT("Image Settings page"), pUnk, IDS_PROCAMP_TITLE, kProcAmpOrder,
                           static_cast<int>(sizeof(kProcAmpOrder) / sizeof(kProcAmpOrder[0]))) {}

CTWCameraControlProperties::CTWCameraControlProperties(LPUNKNOWN pUnk, HRESULT* /*phr*/)
    : CTWDeviceControlTwin(TEXT("Camera Control page"), pUnk, IDS_CAMERA_CONTROL_TITLE, kCameraControlOrder,
                           static_cast<int>(sizeof(kCameraControlOrder) / sizeof(kCameraControlOrder[0]))) {}
