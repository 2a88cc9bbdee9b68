/*
 * Lets the user choose the two capture devices, the output format and the option bits. OnConnect
 * takes a snapshot of the configuration, OnActivate fills the controls from it, and OnApplyChanges
 * sends the controls back through ITWConfig. The option bits are written on every apply, but
 * devices and format only if no output was connected when the snapshot was taken. The device lists
 * show readable names, while m_deviceNames holds the matching monikers' display names, which are
 * what the filter receives.
 */
#include "filters/pages/source_page.h"

#include <cstdlib>

#include "filters/pages/page_controls.h"
#include "filters/pages/page_resources.h"
#include "shared/tw_guids.h"

using namespace page_controls;

namespace {

// The list index doubles as the colour space value: m_colorspace selects an entry and the selected
// index is stored back. A reordered or sorted list would therefore choose another format.
const wchar_t* const kColorspaceNames[] = {L"UYVY (YUV 4:2:2)", L"YUY2 (YUV 4:2:2)", L"HDYC (HD YUV 4:2:2)",
                                           L"RGB 24", L"RGB 32"};
const double kFramerates[] = {30, 29.97, 25, 24, 15, 10, 7.5, 5, 3.75};
constexpr int kMaxSide = 10000;

// Takes a CoTaskMemAlloc string, freeing it.
std::wstring TakeString(WCHAR* text) {
  std::wstring result = text ? text : L"";
  CoTaskMemFree(text);
  return result;
}

std::wstring ReadBagString(IPropertyBag* bag, const wchar_t* name) {
  VARIANT value;
  // Read takes the incoming type as the requested one, so the variant must be initialised to
  // empty; VariantClear can then also run after a failed read.
  VariantInit(&value);
  std::wstring result;
  // The text is copied before VariantClear frees the BSTR. A missing property or one of another
  // type gives an empty string.
  if (SUCCEEDED(bag->Read(name, &value, nullptr)) && value.vt == VT_BSTR && value.bstrVal) result = value.bstrVal;
  VariantClear(&value);
  return result;
}

// The device's filter class, from its property bag.
bool IsCaptureFilterItself(IPropertyBag* bag) {
  std::wstring text = ReadBagString(bag, L"CLSID");
  CLSID clsid;
  // A device without a readable CLSID counts as another filter and stays in the list.
  return !text.empty() && SUCCEEDED(CLSIDFromString(text.c_str(), &clsid)) && IsEqualCLSID(clsid, CLSID_TW);
}

int ClampSide(int value) { return value < 0 ? 0 : (value > kMaxSide ? kMaxSide : value); }

}  // namespace

CTWOutputProperties::CTWOutputProperties(LPUNKNOWN pUnk, HRESULT* /*phr*/)
    : CBasePropertyPage(TEXT("Source page"), pUnk, IDD_SOURCE_PAGE, IDS_SOURCE_TITLE) {}

HRESULT CTWOutputProperties::OnConnect(IUnknown* object) {
  HRESULT hr = object->QueryInterface(IID_ITWConfig, m_config.AsVoidOut());
  if (FAILED(hr)) return E_NOINTERFACE;
  int options = 0;
  m_config->GetProperty(TWProperty_Options, &options);
  // Decides for the whole connection whether devices and format may be edited and applied; it is
  // not read again on activation.
  m_noOutputConnected = options & TWOption_OutputDisconnected;
  m_lock = options & TWOption_SuspendMirroring;
  m_useTimestamps = options & TWOption_UseTimestamps;
  m_synchronizeTapes = options & TWOption_SynchronizeTapes;
  m_renderAudio = options & TWOption_RenderAudio;
  m_deinterlace = options & TWOption_Deinterlace;

  WCHAR* left = nullptr;
  WCHAR* right = nullptr;
  // Both strings become the page's to free, which TakeString does after copying them.
  if (SUCCEEDED(m_config->GetDevices(&left, &right))) {
    m_device1 = TakeString(left);
    m_device2 = TakeString(right);
  }
  int reserved = 0, layout = 0;
  REFERENCE_TIME frameTime = 0;
  m_config->GetOutputFormat(&m_width, &m_height, &m_colorspace, &reserved, &layout, &frameTime);
  // Frame time is in 100 ns units, so 333667 gives about 29.97 frames per second. Zero stands for
  // the default rate and is kept as 0.
  m_framesPerSecond = frameTime > 0 ? 10000000.0 / static_cast<double>(frameTime) : 0;
  m_active = false;
  return S_OK;
}

HRESULT CTWOutputProperties::OnDisconnect() {
  if (!m_config) return E_UNEXPECTED;
  m_config.Reset();
  m_device1.clear();
  m_device2.clear();
  return S_OK;
}

void CTWOutputProperties::FillColorspaces() {
  for (const wchar_t* name : kColorspaceNames)
    SendDlgItemMessageW(m_hwnd, IDC_COLORSPACE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendDlgItemMessageW(m_hwnd, IDC_COLORSPACE, CB_SETCURSEL, m_colorspace, 0);
}

void CTWOutputProperties::FillFramerates() {
  for (double rate : kFramerates) {
    wchar_t text[32];
    swprintf(text, 32, L"%g", rate);
    SendDlgItemMessageW(m_hwnd, IDC_FRAMERATE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  // A rate of 0 ticks the default box; the 29.97 shown then is only a suggestion, since
  // OnApplyChanges ignores the field while the box is ticked.
  if (m_framesPerSecond > 0) {
    SetText(m_hwnd, IDC_FRAMERATE, 31, L"%g", m_framesPerSecond);
  } else {
    Check(m_hwnd, IDC_DEFAULT_FRAMERATE, true);
    SetDlgItemTextW(m_hwnd, IDC_FRAMERATE, L"29.97");
  }
}

void CTWOutputProperties::FillDevices() {
  m_deviceNames.clear();
  ComPtr<ICreateDevEnum> devices;
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                              devices.AsVoidOut())))
    return;
  ComPtr<IEnumMoniker> monikers;
  // The comparison is with S_OK because an empty category returns S_FALSE, a success code that
  // comes with no enumerator.
  if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.ReleaseAndGetAddressOf(), 0) != S_OK)
    return;
  ComPtr<IMoniker> moniker;
  while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.AsVoidOut()))) continue;
    // Choosing the capture filter as its own device would make it bind itself again at every connection.
    if (IsCaptureFilterItself(bag.Get())) continue;
    std::wstring name = ReadBagString(bag.Get(), L"Description");
    if (name.empty()) name = ReadBagString(bag.Get(), L"FriendlyName");
    ComPtr<IBindCtx> context;
    LPOLESTR displayName = nullptr;
    // Every check that can skip a device comes before the name is stored, so m_deviceNames and
    // both lists grow together and their indexes stay equal.
    if (name.empty() || FAILED(CreateBindCtx(0, context.ReleaseAndGetAddressOf())) ||
        FAILED(moniker->GetDisplayName(context.Get(), nullptr, &displayName)) || !displayName)
      continue;
    m_deviceNames.push_back(TakeString(displayName));
    int index = static_cast<int>(m_deviceNames.size()) - 1;
    for (int list : {IDC_LEFT_DEVICE, IDC_RIGHT_DEVICE})
      SendDlgItemMessageW(m_hwnd, list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // Display names are compared because two devices of the same model can share a readable name.
    // If the configured device is not present, nothing is selected and SelectedDevice falls back
    // to it.
    if (m_deviceNames.back() == m_device1) SendDlgItemMessageW(m_hwnd, IDC_LEFT_DEVICE, CB_SETCURSEL, index, 0);
    if (m_deviceNames.back() == m_device2) SendDlgItemMessageW(m_hwnd, IDC_RIGHT_DEVICE, CB_SETCURSEL, index, 0);
  }
}

HRESULT CTWOutputProperties::OnActivate() {
  FillColorspaces();
  SetText(m_hwnd, IDC_WIDTH, 31, L"%d", m_width);
  SetText(m_hwnd, IDC_HEIGHT, 31, L"%d", m_height);
  FillFramerates();
  Check(m_hwnd, IDC_LOCK_PROPERTIES, m_lock);
  Check(m_hwnd, IDC_IGNORE_TIMESTAMPS, !m_useTimestamps);
  Check(m_hwnd, IDC_SYNCHRONIZE_TAPES, m_synchronizeTapes);
  Check(m_hwnd, IDC_RENDER_AUDIO, m_renderAudio);
  Check(m_hwnd, IDC_DEINTERLACE, m_deinterlace);
  FillDevices();

  // Devices and format change only while no output is connected.
  for (int id : {IDC_LEFT_DEVICE, IDC_RIGHT_DEVICE, IDC_COLORSPACE, IDC_WIDTH, IDC_HEIGHT, IDC_RENDER_AUDIO,
                 IDC_DEINTERLACE, IDC_DEFAULT_FRAMERATE})
    Enable(m_hwnd, id, m_noOutputConnected);
  Enable(m_hwnd, IDC_FRAMERATE, m_noOutputConnected && m_framesPerSecond > 0);
  m_active = true;
  return S_OK;
}

HRESULT CTWOutputProperties::OnDeactivate() {
  m_active = false;
  return S_OK;
}

INT_PTR CTWOutputProperties::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Filling the edit fields in OnActivate raises WM_COMMAND as well; m_active is still false then,
  // so opening the page does not make it dirty.
  if (uMsg == WM_COMMAND && m_active && m_config) {
    int id = LOWORD(wParam);
    if (id == IDC_LEFT_PROPERTIES || id == IDC_RIGHT_PROPERTIES) {
      int command = id == IDC_LEFT_PROPERTIES ? TWCommand_LeftDeviceProperties : TWCommand_RightDeviceProperties;
      // The device's own property dialog acts on the device directly, so this branch returns
      // without marking the page dirty.
      WithTopLevelDisabled(m_hwnd, [&] { return m_config->Command(command, nullptr); });
      return TRUE;
    }
    SetDirty();
    if (id == IDC_DEFAULT_FRAMERATE)
      Enable(m_hwnd, IDC_FRAMERATE, m_noOutputConnected && !Checked(m_hwnd, IDC_DEFAULT_FRAMERATE));
  }
  return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

const std::wstring& CTWOutputProperties::SelectedDevice(int listId, const std::wstring& configured) const {
  LRESULT index = SendDlgItemMessageW(m_hwnd, listId, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives -1 without a selection. Returning the configured name keeps an unplugged
  // device in the configuration when something else is applied. The result is a reference, valid
  // only while m_deviceNames and the configured string stay unchanged.
  if (index < 0 || static_cast<size_t>(index) >= m_deviceNames.size()) return configured;
  return m_deviceNames[static_cast<size_t>(index)];
}

HRESULT CTWOutputProperties::OnApplyChanges() {
  if (!m_config || !m_hwnd) return E_UNEXPECTED;
  int options = 0;
  // The options are read afresh and only the five bits below are changed, so bits this page does
  // not show keep their current value.
  m_config->GetProperty(TWProperty_Options, &options);
  auto setBit = [&options](int bit, bool on) { options = on ? (options | bit) : (options & ~bit); };
  setBit(TWOption_SuspendMirroring, Checked(m_hwnd, IDC_LOCK_PROPERTIES));
  setBit(TWOption_UseTimestamps, !Checked(m_hwnd, IDC_IGNORE_TIMESTAMPS));
  setBit(TWOption_SynchronizeTapes, Checked(m_hwnd, IDC_SYNCHRONIZE_TAPES));
  setBit(TWOption_RenderAudio, Checked(m_hwnd, IDC_RENDER_AUDIO));
  setBit(TWOption_Deinterlace, Checked(m_hwnd, IDC_DEINTERLACE));
  m_config->SetProperty(TWProperty_Options, options);

  if (m_noOutputConnected) {
    LRESULT colorspace = SendDlgItemMessageW(m_hwnd, IDC_COLORSPACE, CB_GETCURSEL, 0, 0);
    // Clearing the lowest bit makes the width even, as 4:2:2 formats share chroma between two
    // pixels: 721 becomes 720. Text that is not a number gives 0, and 20000 is cut to 10000.
    int width = ClampSide(_wtoi(Text(m_hwnd, IDC_WIDTH, 256).c_str())) & ~1;
    int height = ClampSide(_wtoi(Text(m_hwnd, IDC_HEIGHT, 256).c_str()));
    // Stays 0, the default rate, if the box is ticked or the typed rate is not positive. A typed
    // 25 gives 400000.
    REFERENCE_TIME frameTime = 0;
    if (!Checked(m_hwnd, IDC_DEFAULT_FRAMERATE)) {
      m_framesPerSecond = wcstod(Text(m_hwnd, IDC_FRAMERATE, 256).c_str(), nullptr);
      if (m_framesPerSecond > 0) frameTime = static_cast<REFERENCE_TIME>(10000000.0 / m_framesPerSecond);
    }
    m_config->SetDevices(SelectedDevice(IDC_LEFT_DEVICE, m_device1).c_str(),
                         SelectedDevice(IDC_RIGHT_DEVICE, m_device2).c_str());
    m_config->SetOutputFormat(width, height, static_cast<int>(colorspace), 0, 0, frameTime);
  }
  return S_OK;
}
