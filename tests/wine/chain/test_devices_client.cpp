/*
 * Forwards set-up, control and log calls to functions exported by the virtual devices' library,
 * looked up once when the single instance is built. Where a pointer is null, the wrapper answers
 * E_FAIL, -1 or an empty log, or does nothing, so a test sees a failed call instead of a crash.
 * Cameras and decks are given as indexes into twdev::kCameras and twdev::kDecks and must lie
 * inside those tables. The display names come from the system's device list instead, so the
 * devices must be registered before a name can be found.
 */
#include "test_devices_client.h"

#include <climits>

#include "support/tw_library.h"

// The instance is built on the first call. The class has no code that unloads the library, so the
// function pointers stay usable until the process ends.
TestDevices& TestDevices::Get() {
  static TestDevices devices;
  return devices;
}

TestDevices::TestDevices() : m_module(LoadLibraryW(BesideProgram(L"TwTestDevices.dll").c_str())) {
  if (!m_module) return;
  m_configure = ModuleExport<twdev::TwDevConfigureFn>(m_module, "TwDevConfigure");
  m_readLog = ModuleExport<twdev::TwDevReadLogFn>(m_module, "TwDevReadLog");
  m_clearLog = ModuleExport<twdev::TwDevClearLogFn>(m_module, "TwDevClearLog");
  m_liveObjects = ModuleExport<twdev::TwDevLiveObjectsFn>(m_module, "TwDevLiveObjects");
  m_configureControl = ModuleExport<twdev::TwDevConfigureControlFn>(m_module, "TwDevConfigureControl");
  m_setControl = ModuleExport<twdev::TwDevSetControlFn>(m_module, "TwDevSetControl");
  m_getControl = ModuleExport<twdev::TwDevGetControlFn>(m_module, "TwDevGetControl");
  m_offerControls = ModuleExport<twdev::TwDevOfferControlsFn>(m_module, "TwDevOfferControls");
  m_resetControls = ModuleExport<twdev::TwDevResetControlsFn>(m_module, "TwDevResetControls");
  m_configureDeck = ModuleExport<twdev::TwDevConfigureDeckFn>(m_module, "TwDevConfigureDeck");
}

HRESULT TestDevices::ConfigureControl(int camera, int kind, long property, const twdev::TwDevControlConfig& config) {
  return m_configureControl ? m_configureControl(twdev::kCameras[camera].instance, kind, property, &config) : E_FAIL;
}

HRESULT TestDevices::SetControl(int camera, int kind, long property, long value, long flags) {
  return m_setControl ? m_setControl(twdev::kCameras[camera].instance, kind, property, value, flags) : E_FAIL;
}

HRESULT TestDevices::GetControl(int camera, int kind, long property, long* value, long* flags) {
  return m_getControl ? m_getControl(twdev::kCameras[camera].instance, kind, property, value, flags) : E_FAIL;
}

long TestDevices::ControlValue(int camera, int kind, long property) {
  long value = 0, flags = 0;
  return SUCCEEDED(GetControl(camera, kind, property, &value, &flags)) ? value : LONG_MIN;
}

HRESULT TestDevices::OfferControls(int camera, bool procAmp, bool cameraControl) {
  return m_offerControls ? m_offerControls(twdev::kCameras[camera].instance, procAmp, cameraControl) : E_FAIL;
}

void TestDevices::ResetControls() {
  if (m_resetControls) m_resetControls();
}

HRESULT TestDevices::Register() {
  auto reg = ModuleExport<HRESULT(WINAPI*)()>(m_module, "DllRegisterServer");
  return reg ? reg() : E_FAIL;
}

// The devices come first; if that fails, the product library is not registered at all and the
// first error is returned.
HRESULT TestDevices::RegisterWithLibrary() {
  HRESULT hr = Register();
  if (FAILED(hr)) return hr;
  auto registerLibrary = ModuleExport<HRESULT(WINAPI*)()>(TwLibrary(), "DllRegisterServer");
  return registerLibrary ? registerLibrary() : E_FAIL;
}

HRESULT TestDevices::Configure(int camera, const wchar_t* formats) {
  return m_configure ? m_configure(twdev::kCameras[camera].instance, formats) : E_FAIL;
}

// A null text restores the defaults of each camera and deck. Control properties are not touched;
// ResetControls is for those.
void TestDevices::ResetConfiguration() {
  for (int i = 0; i < twdev::kCameraCount; ++i) Configure(i, nullptr);
  for (int i = 0; i < twdev::kDeckCount; ++i) ConfigureDeck(i, nullptr);
}

HRESULT TestDevices::ConfigureDeck(int deck, const wchar_t* script) {
  return m_configureDeck ? m_configureDeck(twdev::kDecks[deck].instance, script) : E_FAIL;
}

std::vector<std::wstring> TestDevices::Log() {
  std::vector<std::wstring> entries;
  if (!m_readLog) return entries;
  // The first call, without a buffer, only asks for the length; the second fills a string of that
  // size.
  std::wstring text(static_cast<size_t>(m_readLog(nullptr, 0)), L'\0');
  m_readLog(text.data(), static_cast<int>(text.size()));
  size_t start = 0;
  // An entry ends at its newline, and whatever follows the last newline is dropped. "A\nB\n" gives
  // A from 0 to 1 and B from 2 to 3; the search from 4 finds nothing, so no empty entry is added
  // at the end.
  for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
    entries.push_back(text.substr(start, end - start));
  return entries;
}

std::vector<std::wstring> TestDevices::LogEntries(const std::wstring& prefix) {
  std::vector<std::wstring> matching;
  for (const std::wstring& entry : Log()) {
    // An entry shorter than the prefix compares unequal, and an empty prefix matches every entry.
    if (entry.compare(0, prefix.size(), prefix) == 0) matching.push_back(entry);
  }
  return matching;
}

void TestDevices::ClearLog() {
  if (m_clearLog) m_clearLog();
}

// -1 keeps an unavailable count apart from 0, which means that no object is alive.
int TestDevices::LiveObjects(int camera) {
  return m_liveObjects ? m_liveObjects(twdev::kCameras[camera].instance) : -1;
}

std::wstring TestDevices::DisplayName(int camera) {
  // The class ID decides, not the friendly name, so a real camera with a similar name cannot be
  // picked by mistake.
  for (const DeviceEntry& d : ListVideoInputDevices()) {
    if (IsEqualCLSID(d.clsid, twdev::kCameras[camera].clsid)) return d.displayName;
  }
  return L"";
}

std::wstring TestDevices::DeckDisplayName(int deck) {
  for (const DeviceEntry& d : ListVideoInputDevices()) {
    if (IsEqualCLSID(d.clsid, twdev::kDecks[deck].clsid)) return d.displayName;
  }
  return L"";
}
