// Registration of the library as a COM server and as the video capture device "Twinloom".
#include <gtest/gtest.h>

#include "shared/tw_guids.h"
#include "support/tw_library.h"

namespace {

// The device is registered under the instance name "Twinloom".
const wchar_t kDisplayName[] = L"@device:sw:{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\Twinloom";
// Both paths are relative to HKEY_CLASSES_ROOT. The category key belongs to a different category
// than the one in kDisplayName, so the device listing is checked separately by TwinloomListed.
const wchar_t kClassKey[] = L"\\CLSID\\{A3DA2CBD-0381-42B6-BDC4-8DE76BD9B320}";
const wchar_t kCategoryKey[] =
    L"\\CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\{A3DA2CBD-0381-42B6-BDC4-8DE76BD9B320}";

// Every failure to open counts as a missing key, not just an absent one.
bool KeyOpens(const wchar_t* path) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A null name reads the key's default value. A value that is absent, not a string or too long for
// the buffer gives the marker, which differs from an existing empty string.
std::wstring KeyValue(const wchar_t* path, const wchar_t* name) {
  wchar_t buffer[MAX_PATH] = {};
  DWORD size = sizeof(buffer);
  if (RegGetValueW(HKEY_CLASSES_ROOT, path, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
    return L"<missing>";
  return buffer;
}

// The friendly name alone decides the result. A wrong display name or class ID fails the running
// test but still counts as listed.
bool TwinloomListed() {
  for (const DeviceEntry& d : ListVideoInputDevices()) {
    if (d.friendlyName == L"Twinloom") {
      EXPECT_EQ(d.displayName, kDisplayName);
      EXPECT_TRUE(IsEqualCLSID(d.clsid, CLSID_TW));
      return true;
    }
  }
  return false;
}

// regsvr32's exit code for the library beside the test.
DWORD RunRegsvr32(const std::wstring& flags) {
  // The quotes keep a library path with spaces in one piece; flags must bring their own trailing
  // space, as "/u " does.
  std::wstring command = L"regsvr32.exe /s " + flags + L"\"" + TwLibraryPath() + L"\"";
  STARTUPINFOW si = {sizeof(si)};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return ~0u;
  WaitForSingleObject(pi.hProcess, 60000);
  // If regsvr32 still runs after the 60 seconds, the code read is STILL_ACTIVE (259), so a hang
  // also fails the callers' comparison with 0.
  DWORD code = ~0u;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

const CLSID kUnknownClass = {0x1B2C3D4E, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

using RegisterFn = HRESULT(WINAPI*)();
// Fits exports without arguments that return an HRESULT, and gives null for a name the library
// does not export.
RegisterFn Export(const char* name) {
  return reinterpret_cast<RegisterFn>(reinterpret_cast<void*>(GetProcAddress(TwLibrary(), name)));
}

}  // namespace

TEST(Registration, Regsvr32RegistersAndRemovesTheCaptureDevice) {
  ComInit com;
  ASSERT_EQ(RunRegsvr32(L""), 0u);
  EXPECT_TRUE(KeyOpens(kClassKey));
  EXPECT_TRUE(KeyOpens(kCategoryKey));
  EXPECT_EQ(KeyValue(kClassKey, nullptr), L"Corvane Twinloom");
  EXPECT_EQ(KeyValue((std::wstring(kClassKey) + L"\\InprocServer32").c_str(), L"ThreadingModel"), L"Both");
  EXPECT_TRUE(TwinloomListed());

  ASSERT_EQ(RunRegsvr32(L"/u "), 0u);
  EXPECT_FALSE(KeyOpens(kClassKey));
  EXPECT_FALSE(KeyOpens(kCategoryKey));
  EXPECT_FALSE(TwinloomListed());
}

// The first call removes whatever an earlier registration left, so the second one surely finds
// nothing to remove.
TEST(Registration, UnregisteringWhatIsNotRegisteredSucceeds) {
  ComInit com;
  EXPECT_EQ(Export("DllUnregisterServer")(), S_OK);
  EXPECT_EQ(Export("DllUnregisterServer")(), S_OK);
}

TEST(Registration, RegisteredDeviceBindsToTheCaptureFilter) {
  // Declared first and so destroyed last: the interface pointers below are released while COM is
  // still initialised.
  ComInit com;
  ASSERT_EQ(Export("DllRegisterServer")(), S_OK);
  ComPtr<IBindCtx> bind;
  ASSERT_EQ(CreateBindCtx(0, bind.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IMoniker> moniker;
  ULONG eaten = 0;
  ASSERT_EQ(MkParseDisplayName(bind.Get(), kDisplayName, &eaten, moniker.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IBaseFilter> filter;
  EXPECT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                  reinterpret_cast<void**>(filter.ReleaseAndGetAddressOf())), S_OK);
  // Starts as all zeros, so the comparison below also fails when no filter was bound.
  CLSID clsid{};
  if (filter) {
    EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
  }
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_TW));
  filter.Reset();
  EXPECT_EQ(Export("DllUnregisterServer")(), S_OK);
}

TEST(ClassFactory, HandsOutFactoriesOnlyForIUnknownAndIClassFactory) {
  auto getClassObject = reinterpret_cast<HRESULT(WINAPI*)(REFCLSID, REFIID, void**)>(
      reinterpret_cast<void*>(GetProcAddress(TwLibrary(), "DllGetClassObject")));
  ASSERT_NE(getClassObject, nullptr);
  // A non-null start value makes the null check below meaningful: the refused call itself must
  // have cleared the pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject(CLSID_TW, IID_IPersist, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(getClassObject(kUnknownClass, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(getClassObject(CLSID_TW, IID_IUnknown, reinterpret_cast<void**>(unknown.ReleaseAndGetAddressOf())), S_OK);
}

TEST(ClassFactory, LibraryCanUnloadOnlyWhenNoObjectLives) {
  ComInit com;
  auto canUnload = Export("DllCanUnloadNow");
  ASSERT_NE(canUnload, nullptr);
  {
    // The inner scope releases the filter before the second query. The answer covers the whole
    // library, so an object leaked by an earlier test in this process would also turn it into
    // S_FALSE.
    ComPtr<IBaseFilter> filter = TwCreate<IBaseFilter>(CLSID_TW);
    ASSERT_TRUE(filter);
    EXPECT_EQ(canUnload(), S_FALSE);
  }
  EXPECT_EQ(canUnload(), S_OK);
}

TEST(Registration, AuxiliaryFiltersAreRegisteredUnderTheirNames) {
  ComInit com;
  const struct {
    const CLSID* clsid;
    const wchar_t* name;
  } filters[] = {{&CLSID_MDR, L"Corvane Metadata Reader"},
                 {&CLSID_EFF, L"Corvane Enforce Format Filter"},
                 {&CLSID_TSR, L"Corvane Audio Slaving Filter"},
                 {&CLSID_MSB, L"Corvane Media Sample Buffer"}};
  // Gives the class key and the category key for a class. A GUID in text form takes 38 characters
  // and a terminator, which fits the 40.
  auto keys = [](const CLSID& clsid) {
    wchar_t text[40];
    StringFromGUID2(clsid, text, 40);
    return std::make_pair(std::wstring(L"\\CLSID\\") + text,
                          std::wstring(L"\\CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\") + text);
  };
  ASSERT_EQ(Export("DllRegisterServer")(), S_OK);
  for (const auto& f : filters) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(f.name)));
    auto [classKey, categoryKey] = keys(*f.clsid);
    EXPECT_EQ(KeyValue(classKey.c_str(), nullptr), f.name);
    EXPECT_EQ(KeyValue((classKey + L"\\InprocServer32").c_str(), L"ThreadingModel"), L"Both");
    EXPECT_EQ(KeyValue(categoryKey.c_str(), L"FriendlyName"), f.name);
    ComPtr<IBaseFilter> filter;
    // Creation goes through the registry and not through TwCreate, so it also proves that the
    // registered server path leads to a loadable library.
    EXPECT_EQ(CoCreateInstance(*f.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(filter.ReleaseAndGetAddressOf())), S_OK);
    CLSID clsid{};
    if (filter) {
      EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
    }
    EXPECT_TRUE(IsEqualCLSID(clsid, *f.clsid));
  }
  EXPECT_EQ(Export("DllUnregisterServer")(), S_OK);
  // Unregistering must remove both keys of each filter, so a leftover in the category is caught
  // even when the class key is gone.
  for (const auto& f : filters) {
    EXPECT_FALSE(KeyOpens(keys(*f.clsid).first.c_str()));
    EXPECT_FALSE(KeyOpens(keys(*f.clsid).second.c_str()));
  }
}
