// The library's COM server: the class table, its setup data and the capture-device registration.
#include <windows.h>
#include <olectl.h>

#include "baseclasses/streams.h"
#include "filters/audio_slaving/audio_slaving_filter.h"
#include "filters/enforce_format/enforce_format_filter.h"
#include "filters/filter_names.h"
#include "filters/metadata_reader/metadata_reader.h"
#include "filters/sample_buffer/media_sample_buffer.h"
#include "filters/capture/tw_filter.h"
#include "filters/filter_factory.h"
#include "filters/pages/about_page.h"
#include "filters/pages/device_control_page.h"
#include "filters/pages/overlay_page.h"
#include "filters/pages/processing_page.h"
#include "filters/pages/quality_page.h"
#include "filters/pages/source_page.h"
#include "shared/tw_guids.h"
#include "shared/tw_types.h"

namespace {

// The null subtype names no particular pixel format, so only the major type video is declared.
const AMOVIESETUP_MEDIATYPE kVideoType = {&MEDIATYPE_Video, &MEDIASUBTYPE_NULL};

// One pin table for all filters: pins A and B are inputs, C the output.
const AMOVIESETUP_PIN kSetupPins[] = {
    {const_cast<LPWSTR>(L""), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideoType},
    {const_cast<LPWSTR>(L""), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideoType},
    {const_cast<LPWSTR>(L""), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideoType},
};

// MERIT_DO_NOT_USE keeps the filter out of automatic graph building; it has to be added
// explicitly. The count 3 covers the whole of kSetupPins.
const AMOVIESETUP_FILTER kTWSetup = {&CLSID_TW, TWCaptureFilterName, MERIT_DO_NOT_USE, 3, kSetupPins};

// The auxiliary filters list pins B and C: one input, one output.
const AMOVIESETUP_FILTER kEFFSetup = {&CLSID_EFF, TWEnforceFormatName, MERIT_DO_NOT_USE, 2, kSetupPins + 1};
// Offset and count belong together: starting at element 1 with 2 pins ends exactly at the table's
// third and last entry.
const AMOVIESETUP_FILTER kTSRSetup = {&CLSID_TSR, TWAudioSlavingName, MERIT_DO_NOT_USE, 2, kSetupPins + 1};
const AMOVIESETUP_FILTER kMDRSetup = {&CLSID_MDR, TWMetadataReaderName, MERIT_DO_NOT_USE, 2, kSetupPins + 1};
const AMOVIESETUP_FILTER kMSBSetup = {&CLSID_MSB, TWMediaSampleBufferName, MERIT_DO_NOT_USE, 2, kSetupPins + 1};

const REGPINTYPES kDeviceVideoType = {&MEDIATYPE_Video, &MEDIASUBTYPE_NULL};
// Direction is carried by the flags alone: the two entries with 0 are inputs, and the one with
// REG_PINFLAG_B_OUTPUT is the output, which also carries the capture category.
const REGFILTERPINS2 kDevicePins[] = {
    {0, 1, 1, &kDeviceVideoType, 0, nullptr, nullptr},
    {0, 1, 1, &kDeviceVideoType, 0, nullptr, nullptr},
    {REG_PINFLAG_B_OUTPUT, 1, 1, &kDeviceVideoType, 0, nullptr, &PIN_CATEGORY_CAPTURE},
};

// Version 2 selects the cPins2 and rgPins2 members of the structure's union. The result can be
// returned by value because rgPins2 points at a table with static lifetime; cPins2 must equal that
// table's length.
REGFILTER2 CaptureDeviceRegistration() {
  REGFILTER2 rf2 = {};
  rf2.dwVersion = 2;
  rf2.dwMerit = MERIT_NORMAL;
  rf2.cPins2 = 3;
  rf2.rgPins2 = kDevicePins;
  return rf2;
}

// On success the caller owns one reference and must release it. Both paths that lead here create a
// CComScope first, as CoCreateInstance needs COM on the calling thread.
HRESULT CreateFilterMapper(IFilterMapper2** mapper) {
  return CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                          reinterpret_cast<void**>(mapper));
}

HRESULT UnregisterCaptureDevice() {
  IFilterMapper2* mapper = nullptr;
  HRESULT hr = CreateFilterMapper(&mapper);
  if (FAILED(hr)) return hr;
  // Category, instance name and class ID must match those given to RegisterFilter in
  // DllRegisterServer, otherwise the device entry is not found and stays registered.
  hr = mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, TWDeviceName, CLSID_TW);
  mapper->Release();
  // Removing what is not registered is not an error.
  if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) hr = S_OK;
  return hr;
}

}  // namespace

// Every creation function is CreateFilterObject (filter_factory.h), with its one failure policy; the
// filters' names are those of filter_names.h.
CFactoryTemplate g_Templates[] = {
    {TWCaptureFilterName, &CLSID_TW, CTW::CreateInstance, nullptr, &kTWSetup},
    {TWMetadataReaderName, &CLSID_MDR, CMDR::CreateInstance, nullptr, &kMDRSetup},
    {TWEnforceFormatName, &CLSID_EFF, CEFF::CreateInstance, nullptr, &kEFFSetup},
    {TWAudioSlavingName, &CLSID_TSR, CTSR::CreateInstance, nullptr, &kTSRSetup},
    {TWMediaSampleBufferName, &CLSID_MSB, CMSB::CreateInstance, nullptr, &kMSBSetup},
    {L"Source", &CLSID_TWOutputProperties, CreateFilterObject<CTWOutputProperties>, nullptr, nullptr},
    {L"Processing", &CLSID_TWProcessingProperties, CreateFilterObject<CTWProcessingProperties>, nullptr, nullptr},
    {L"Camera Control", &CLSID_TWCameraControlProperties, CreateFilterObject<CTWCameraControlProperties>, nullptr,
     nullptr},
    {L"Image Settings", &CLSID_TWProcAmpProperties, CreateFilterObject<CTWProcAmpProperties>, nullptr, nullptr},
    {L"Overlay", &CLSID_TWOverlayProperties, CreateFilterObject<CTWOverlayProperties>, nullptr, nullptr},
    {L"Quality", &CLSID_TWQualityProperties, CreateFilterObject<CTWQualityProperties>, nullptr, nullptr},
    {L"About", &CLSID_AboutProperties, CreateFilterObject<CAboutProperties>, nullptr, nullptr},
};
// The base classes find the class table through g_Templates and this count, so both names must
// stay. Deriving the count from the array keeps it right when an entry is added.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// Registers in two steps: first the classes and the filters' setup data, then the capture filter a
// second time as a video input device. Table entries with a null setup pointer, the property
// pages, get only their class registration.
STDAPI DllRegisterServer() {
  HRESULT hr = AMovieDllRegisterServer2(TRUE);
  if (FAILED(hr)) return hr;

  CComScope com;
  IFilterMapper2* mapper = nullptr;
  hr = CreateFilterMapper(&mapper);
  if (SUCCEEDED(hr)) {
    REGFILTER2 rf2 = CaptureDeviceRegistration();
    // The null third argument means that no moniker is supplied or wanted back. TWDeviceName
    // serves both as the friendly name and as the instance name by which the entry is later
    // removed.
    hr = mapper->RegisterFilter(CLSID_TW, TWDeviceName, nullptr, &CLSID_VideoInputDeviceCategory,
                                TWDeviceName, &rf2);
    mapper->Release();
  }
  // A half registration would make the class keys say "installed" with no device behind them.
  if (FAILED(hr)) AMovieDllRegisterServer2(FALSE);
  // The result of the rollback is dropped, so the caller sees the failure that caused it.
  return hr;
}

STDAPI DllUnregisterServer() {
  // If removing the classes fails, the function returns before touching the device entry.
  HRESULT hr = AMovieDllRegisterServer2(FALSE);
  if (FAILED(hr)) return hr;
  // The scope outlives the mapper: UnregisterCaptureDevice has released it before this object is
  // destroyed on return.
  CComScope com;
  return UnregisterCaptureDevice();
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) { return AMovieDllGetClassObject(clsid, iid, out); }

STDAPI DllCanUnloadNow() { return AMovieDllCanUnloadNow(); }

// The return value matters on process attach, where FALSE makes loading the library fail.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  return DllEntryPoint(instance, reason, reserved);
}
