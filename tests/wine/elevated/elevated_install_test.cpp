// The elevated install object: registers and unregisters "Twinloom.dll" beside itself, refuses
// every other library, and is created the way the application creates it in an elevated process.
#include <gtest/gtest.h>

#include <string>

#include "support/tw_library.h"
#include "shared/tw_elevated.h"
#include "shared/tw_guids.h"

namespace {

const wchar_t kClassKey[] = L"\\CLSID\\{A3DA2CBD-0381-42B6-BDC4-8DE76BD9B320}";
const wchar_t kCategoryKey[] =
    L"\\CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\{A3DA2CBD-0381-42B6-BDC4-8DE76BD9B320}";

bool KeyOpens(const wchar_t* path) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// What the application counts as "the capture device is installed".
bool CaptureFilterRegistered() { return KeyOpens(kClassKey) && KeyOpens(kCategoryKey); }

std::wstring TestFolder() {
  std::wstring path = TwLibraryPath();
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

std::wstring TempFolder(const wchar_t* name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + name + L"\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// A BSTR owned for one call.
class Bstr {
public:
  explicit Bstr(const std::wstring& text) : m_b(SysAllocString(text.c_str())) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(m_b); }
  operator BSTR() const { return m_b; }

private:
  BSTR m_b;
};

using EntryFn = HRESULT(WINAPI*)();
using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);

// The install object straight from a copy of its file, without registration.
ComPtr<ITwinloomElevated> CreateFromFile(HMODULE module) {
  ComPtr<ITwinloomElevated> object;
  auto getClassObject =
      reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  ComPtr<IClassFactory> factory;
  if (getClassObject && SUCCEEDED(getClassObject(CLSID_TwinloomElevated, IID_IClassFactory, factory.AsVoidOut()))) {
    factory->CreateInstance(nullptr, IID_ITwinloomElevated, object.AsVoidOut());
  }
  return object;
}

class ElevatedInstall : public ::testing::Test {
protected:
  void SetUp() override {
    m_module = LoadLibraryW((TestFolder() + L"TwinloomElevated.dll").c_str());
    ASSERT_NE(m_module, nullptr);
    auto reg = reinterpret_cast<EntryFn>(reinterpret_cast<void*>(GetProcAddress(m_module, "DllRegisterServer")));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    // The application's path in an elevated process: in-process, handler or local server.
    ASSERT_EQ(CoCreateInstance(CLSID_TwinloomElevated, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER |
                                                                 CLSCTX_LOCAL_SERVER,
                               IID_ITwinloomElevated, m_object.AsVoidOut()),
              S_OK);
  }
  void TearDown() override {
    m_object.Reset();
    // Other tests expect the library registered, as the run registers it.
    auto reg = reinterpret_cast<EntryFn>(reinterpret_cast<void*>(GetProcAddress(TwLibrary(), "DllRegisterServer")));
    if (reg) {
      EXPECT_EQ(reg(), S_OK);
    }
    if (m_module) FreeLibrary(m_module);
  }

  ComInit m_com;
  HMODULE m_module = nullptr;
  ComPtr<ITwinloomElevated> m_object;
};

TEST_F(ElevatedInstall, InstallsAndUninstallsTheFilterLibraryBesideIt) {
  Bstr path(TwLibraryPath());
  ASSERT_EQ(m_object->UninstallDriver(path), S_OK);
  EXPECT_FALSE(CaptureFilterRegistered());
  ASSERT_EQ(m_object->InstallDriver(path), S_OK);
  EXPECT_TRUE(CaptureFilterRegistered());
  ASSERT_EQ(m_object->UninstallDriver(path), S_OK);
  EXPECT_FALSE(CaptureFilterRegistered());
}

TEST_F(ElevatedInstall, AcceptsAnySpellingOfThatFile) {
  std::wstring folder = TestFolder();
  std::wstring parent = folder.substr(0, folder.find_last_of(L'\\', folder.size() - 2) + 1);
  std::wstring last = folder.substr(parent.size());
  const std::wstring spellings[] = {folder + L"TWINLOOM.DLL", parent + last + L"..\\" + last + L"Twinloom.dll",
                                    folder + L".\\Twinloom.dll"};
  for (const std::wstring& spelling : spellings) {
    SCOPED_TRACE(std::string(spelling.begin(), spelling.end()));
    ASSERT_EQ(m_object->UninstallDriver(Bstr(spelling)), S_OK);
    EXPECT_FALSE(CaptureFilterRegistered());
    ASSERT_EQ(m_object->InstallDriver(Bstr(spelling)), S_OK);
    EXPECT_TRUE(CaptureFilterRegistered());
  }
}

TEST_F(ElevatedInstall, RefusesEveryOtherLibraryAndRunsNoneOfItsCode) {
  // A copy of the filter library elsewhere registers the same classes, so its refusal shows in the
  // registry: the object must not have run it.
  std::wstring elsewhere = TempFolder(L"tw-elevated-elsewhere") + L"Twinloom.dll";
  ASSERT_TRUE(CopyFileW(TwLibraryPath().c_str(), elsewhere.c_str(), FALSE));
  ASSERT_EQ(m_object->UninstallDriver(Bstr(TwLibraryPath())), S_OK);

  const struct {
    const char* what;
    const wchar_t* path;  // NULL: no string at all
    HRESULT expected;
  } cases[] = {
      {"no path", nullptr, E_INVALIDARG},
      {"an empty path", L"", E_INVALIDARG},
      {"a relative path", L"Twinloom.dll", E_INVALIDARG},
      {"the same library in another folder", elsewhere.c_str(), E_ACCESSDENIED},
      {"another library beside the object", L"TwTestDevices.dll", E_ACCESSDENIED},
      {"a file that does not exist", L"Missing.dll", E_ACCESSDENIED},
  };
  // Names without a folder are taken from the test's folder, except the relative one.
  auto pathOf = [&](const wchar_t* path) {
    std::wstring p = path ? path : L"";
    return (p.empty() || p == L"Twinloom.dll" || p.find(L'\\') != std::wstring::npos) ? p : TestFolder() + p;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bstr path(pathOf(c.path));
    EXPECT_EQ(m_object->InstallDriver(c.path ? static_cast<BSTR>(path) : nullptr), c.expected);
    EXPECT_FALSE(CaptureFilterRegistered());
  }
  ASSERT_EQ(m_object->InstallDriver(Bstr(TwLibraryPath())), S_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bstr path(pathOf(c.path));
    EXPECT_EQ(m_object->UninstallDriver(c.path ? static_cast<BSTR>(path) : nullptr), c.expected);
    EXPECT_TRUE(CaptureFilterRegistered());
  }
  DeleteFileW(elsewhere.c_str());
}

TEST_F(ElevatedInstall, PlaceholderSlotsAnswerNotImplemented) {
  EXPECT_EQ(m_object->Reserved1(), E_NOTIMPL);
  EXPECT_EQ(m_object->Reserved6(), E_NOTIMPL);
}

// An install object whose folder holds a "Twinloom.dll" that cannot register, and no program.
TEST(ElevatedInstallBroken, ReportsTheFailureOfTheLibraryAndOfTheRestart) {
  ComInit com;
  std::wstring folder = TempFolder(L"tw-elevated-broken");
  std::wstring object = folder + L"TwinloomElevated.dll";
  ASSERT_TRUE(CopyFileW((TestFolder() + L"TwinloomElevated.dll").c_str(), object.c_str(), FALSE));
  HMODULE module = LoadLibraryW(object.c_str());
  ASSERT_NE(module, nullptr);
  {
    ComPtr<ITwinloomElevated> elevated = CreateFromFile(module);
    ASSERT_TRUE(elevated);
    std::wstring library = folder + L"Twinloom.dll";

    // Not a library at all.
    HANDLE file = CreateFileW(library.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "not a library", 13, &written, nullptr);
    CloseHandle(file);
    EXPECT_LT(elevated->InstallDriver(Bstr(library)), 0);

    // A library without the registration entries.
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\version.dll").c_str(), library.c_str(), FALSE));
    EXPECT_EQ(elevated->InstallDriver(Bstr(library)), HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(elevated->UninstallDriver(Bstr(library)), HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));

    // No "Twinloom.exe" beside it: nothing is started.
    EXPECT_LT(elevated->RestartElevated(), 0);
    DeleteFileW(library.c_str());
  }
  FreeLibrary(module);
  DeleteFileW(object.c_str());
}

}  // namespace
