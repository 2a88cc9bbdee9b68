// Test access to "Twinloom.dll" beside the test program: objects straight from the file, registration.
#pragma once

#include <windows.h>
#include <dshow.h>
#include "baseclasses/com_ptr.h"

#include <string>
#include <vector>
#include "tests/wine/support/test_printers.h"

// A file in the folder of the test program (prefix a folder to name one beside it).
std::wstring BesideProgram(const std::wstring& file);

// An export of a module, as a function pointer of type T (NULL when it is missing).
template <typename T>
T ModuleExport(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loads the library once per process.
HMODULE TwLibrary();
std::wstring TwLibraryPath();

// Creates an object through the library's own class factory (no registration needed).
HRESULT TwCreate(REFCLSID clsid, REFIID iid, void** out);

template <typename T>
ComPtr<T> TwCreate(REFCLSID clsid) {
  ComPtr<T> p;
  TwCreate(clsid, __uuidof(T), reinterpret_cast<void**>(p.ReleaseAndGetAddressOf()));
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
