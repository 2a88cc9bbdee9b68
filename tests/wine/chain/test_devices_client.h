// Access to the virtual devices of "TwTestDevices.dll" beside the test program: registration,
// configuration, call log and object counts.
#pragma once

#include <string>
#include <vector>

#include "baseclasses/streams.h"
#include "tests/fixtures/devices/test_devices.h"

class TestDevices {
 public:
  // Loads the library once per process; COM loads the same module through its registration.
  static TestDevices& Get();

  bool Loaded() const { return m_module != nullptr; }
  HRESULT Register();
  // These devices and "Twinloom.dll" beside the program, both in-process.
  HRESULT RegisterWithLibrary();
  // NULL or "" restores the default formats.
  HRESULT Configure(int camera, const wchar_t* formats);
  void ResetConfiguration();
  // A deck's script (see tests/fixtures/devices/deck_model.h); NULL or "" restores the default.
  HRESULT ConfigureDeck(int deck, const wchar_t* script);
  std::vector<std::wstring> Log();
  // Entries of the log that begin with prefix.
  std::vector<std::wstring> LogEntries(const std::wstring& prefix);
  void ClearLog();
  int LiveObjects(int camera);

  // Image and camera-control properties (kind twdev::TwDevKindProcAmp or TwDevKindCameraControl).
  HRESULT ConfigureControl(int camera, int kind, long property, const twdev::TwDevControlConfig& config);
  // A change "from the device side", as its automatic mode or another program would make it.
  HRESULT SetControl(int camera, int kind, long property, long value, long flags);
  HRESULT GetControl(int camera, int kind, long property, long* value, long* flags);
  // The control value, or LONG_MIN when it cannot be read.
  long ControlValue(int camera, int kind, long property);
  HRESULT OfferControls(int camera, bool procAmp, bool cameraControl);
  void ResetControls();

  // The camera's moniker display name as the system device enumerator lists it ("" when it is not).
  static std::wstring DisplayName(int camera);
  static std::wstring DeckDisplayName(int deck);

 private:
  TestDevices();

  HMODULE m_module = nullptr;
  twdev::TwDevConfigureFn m_configure = nullptr;
  twdev::TwDevReadLogFn m_readLog = nullptr;
  twdev::TwDevClearLogFn m_clearLog = nullptr;
  twdev::TwDevLiveObjectsFn m_liveObjects = nullptr;
  twdev::TwDevConfigureControlFn m_configureControl = nullptr;
  twdev::TwDevSetControlFn m_setControl = nullptr;
  twdev::TwDevGetControlFn m_getControl = nullptr;
  twdev::TwDevOfferControlsFn m_offerControls = nullptr;
  twdev::TwDevResetControlsFn m_resetControls = nullptr;
  twdev::TwDevConfigureDeckFn m_configureDeck = nullptr;
};
