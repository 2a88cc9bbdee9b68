/*
 * Creates objects from the library beside the test program and lists the system's video input
 * devices. TwCreate gets the module from TwLibrary, asks its DllGetClassObject for a class factory
 * and lets that build the object, so the registry plays no part. Listing devices goes through COM
 * instead, which the calling thread must have initialized.
 */
#include "support/tw_library.h"

#include <vector>

std::wstring BesideProgram(const std::wstring& file) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  // Adding 1 keeps the separator. Without any separator, npos + 1 wraps to 0 and the bare file
  // name is returned.
  return p.substr(0, p.find_last_of(L"\\/") + 1) + file;
}

std::wstring TwLibraryPath() { return BesideProgram(L"Twinloom.dll"); }

HMODULE TwLibrary() {
  // Runs once, on the first call; a failed load is remembered as null as well.
  static HMODULE module = LoadLibraryW(TwLibraryPath().c_str());
  return module;
}

HRESULT TwCreate(REFCLSID clsid, REFIID iid, void** out) {
  *out = nullptr;
  auto getClassObject = reinterpret_cast<HRESULT(WINAPI*)(REFCLSID, REFIID, void**)>(
      reinterpret_cast<void*>(GetProcAddress(TwLibrary(), "DllGetClassObject")));
  if (!getClassObject) return E_FAIL;
  ComPtr<IClassFactory> factory;
  HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf()));
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, iid, out);
}

std::vector<DeviceEntry> ListVideoInputDevices() {
  std::vector<DeviceEntry> devices;
  ComPtr<ICreateDevEnum> devEnum;
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                              reinterpret_cast<void**>(devEnum.ReleaseAndGetAddressOf()))))
    return devices;
  ComPtr<IEnumMoniker> monikers;
  // An empty category returns S_FALSE and no enumerator, so testing with FAILED would let a null
  // pointer through.
  if (devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.ReleaseAndGetAddressOf(), 0) != S_OK)
    return devices;
  ComPtr<IMoniker> moniker;
  while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    DeviceEntry entry;
    ComPtr<IPropertyBag> bag;
    if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                         reinterpret_cast<void**>(bag.ReleaseAndGetAddressOf())))) {
      VARIANT v;
      VariantInit(&v);
      if (SUCCEEDED(bag->Read(L"FriendlyName", &v, nullptr)) && v.vt == VT_BSTR) entry.friendlyName = v.bstrVal;
      // Frees the string before v is used for the next read.
      VariantClear(&v);
      if (SUCCEEDED(bag->Read(L"CLSID", &v, nullptr)) && v.vt == VT_BSTR) CLSIDFromString(v.bstrVal, &entry.clsid);
      VariantClear(&v);
    }
    LPOLESTR name = nullptr;
    if (SUCCEEDED(moniker->GetDisplayName(nullptr, nullptr, &name))) {
      entry.displayName = name;
      CoTaskMemFree(name);
    }
    devices.push_back(entry);
  }
  return devices;
}

void DeleteSettingsKey() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Corvane\\Twinloom"); }
