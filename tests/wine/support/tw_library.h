// Test access to "Twinloom.dll" beside the test program: objects straight from the file, registration.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

#include "support/tw_create.h"

std::wstring TwLibraryPath();

template <typename T>
ComPtr<T> TwCreate(REFCLSID clsid) {
  ComPtr<T> p;
  TwCreate(clsid, __uuidof(T), reinterpret_cast<void**>(p.GetAddressOf()));
  return p;
}

// COM for the test's thread.
struct ComInit {
  ComInit() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  ~ComInit() { CoUninitialize(); }
};

// Friendly names and display names of the video input device category.
struct DeviceEntry {
  std::wstring friendlyName;
  std::wstring displayName;
  CLSID clsid{};
};
std::vector<DeviceEntry> ListVideoInputDevices();

// Deletes HKCU\Software\Corvane\Twinloom so that a filter starts from its constructor values.
void DeleteSettingsKey();
