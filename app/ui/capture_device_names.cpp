// The display names of the video input devices, for IsTwinloomConfigured.
#include "app/ui/twinloom_config.h"

#include "app/winkit/exception.h"

#include "app/toolkit/toolkit_platform.h"

std::vector<std::wstring> ListCaptureDeviceNames() {
    std::vector<std::wstring> names;
    ComPtr<ICreateDevEnum> devices;
    OleCheck(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                              devices.AsVoidOut()));
    ComPtr<IEnumMoniker> monikers;
    HRESULT hr = devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.ReleaseAndGetAddressOf(), 0);
    OleCheck(hr);
    if (hr != S_OK || !monikers) return names;  // an empty category
    for (;;) {
        ComPtr<IMoniker> moniker;
        if (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) != S_OK) break;
        LPOLESTR displayName = nullptr;
        if (SUCCEEDED(moniker->GetDisplayName(nullptr, nullptr, &displayName)) && displayName) {
            names.emplace_back(displayName);
            CoTaskMemFree(displayName);
        }
    }
    return names;
}
