/*
 * Registers or unregisters one fixed library, or starts one fixed program, both taken from the
 * folder this module was loaded from. The registration methods share CallRegistrationEntry, which
 * compares the caller's path with the expected file by identity before anything is loaded. The
 * path that is then loaded is built from ModuleFolder, so the caller's string serves only for the
 * comparison. Failures travel back as HRESULTs, and the object keeps no state between calls.
 */
#include "outside/elevated_install/elevated_install.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <new>

namespace {

const wchar_t kFilterLibrary[] = L"Twinloom.dll";
const wchar_t kProgram[] = L"Twinloom.exe";

// Closes a file handle when it goes out of scope.
class FileHandle {
public:
    // Takes ownership of the handle; copying is deleted because two owners would close it twice.
    explicit FileHandle(HANDLE h) : m_h(h) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (m_h != INVALID_HANDLE_VALUE) CloseHandle(m_h);
    }
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h;
};

// The volume and file index of an existing file: two paths name one file exactly when these
// agree, whatever case, short names, "..", links or mapped drives they are spelled with.
bool FileIdentity(const wchar_t* path, BY_HANDLE_FILE_INFORMATION* info) {
    // Access 0 is enough to query the identity and asks for no read right. Backup semantics let a
    // directory open as well, so a folder's path gets an identity and then fails the comparison.
    FileHandle file(CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.Get() != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file.Get(), info);
}

HRESULT LastErrorOr(HRESULT fallback) {
    DWORD error = GetLastError();
    // A last error of 0 would convert to S_OK and report a failure as success, hence the fallback.
    return error ? HRESULT_FROM_WIN32(error) : fallback;
}

}  // namespace

std::wstring ModuleFolder() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(g_hInst, path, MAX_PATH);
    // A truncated path is reported by a length equal to the buffer size, so that case counts as
    // failure too.
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    std::wstring folder(path, length);
    size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

HRESULT CheckFileBesideModule(const wchar_t* path, const wchar_t* fileName) {
    if (!path || !*path || PathIsRelativeW(path)) return E_INVALIDARG;
    std::wstring folder = ModuleFolder();
    if (folder.empty()) return E_UNEXPECTED;
    BY_HANDLE_FILE_INFORMATION expected = {}, given = {};
    // A missing expected file reports its real error, whereas a given path that cannot be opened
    // is simply denied.
    if (!FileIdentity((folder + fileName).c_str(), &expected)) return LastErrorOr(E_FAIL);
    if (!FileIdentity(path, &given)) return E_ACCESSDENIED;
    bool same = expected.dwVolumeSerialNumber == given.dwVolumeSerialNumber &&
                expected.nFileIndexHigh == given.nFileIndexHigh && expected.nFileIndexLow == given.nFileIndexLow;
    return same ? S_OK : E_ACCESSDENIED;
}

CTwinloomElevated::CTwinloomElevated(LPUNKNOWN pUnk, HRESULT* phr)
    : CUnknown(TEXT("Twinloom install object"), pUnk, phr) {}

CUnknown* WINAPI CTwinloomElevated::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    HRESULT hr = S_OK;
    CUnknown* object = new (std::nothrow) CTwinloomElevated(pUnk, &hr);
    if (!object) hr = E_OUTOFMEMORY;
    // The object is returned even when its constructor failed, so the caller must look at *phr; on
    // success *phr is left untouched.
    if (phr && FAILED(hr)) *phr = hr;
    return object;
}

STDMETHODIMP CTwinloomElevated::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_ITwinloomElevated) return GetInterface(static_cast<ITwinloomElevated*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CTwinloomElevated::CallRegistrationEntry(BSTR path, const char* entry) {
    HRESULT hr = CheckFileBesideModule(path, kFilterLibrary);
    if (FAILED(hr)) return hr;
    // The checked file is loaded by the object's own path, not the caller's spelling of it.
    std::wstring library = ModuleFolder() + kFilterLibrary;
    // With this flag the library's own dependencies are searched for in its folder first, instead
    // of the host program's; it requires an absolute path.
    HMODULE module = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return LastErrorOr(E_FAIL);
    auto function = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(reinterpret_cast<void*>(GetProcAddress(module, entry)));
    // The export must have returned before FreeLibrary, which may unmap its code.
    hr = function ? function() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    FreeLibrary(module);
    return hr;
}

STDMETHODIMP CTwinloomElevated::InstallDriver(BSTR path) {
    return CallRegistrationEntry(path, "DllRegisterServer");
}

STDMETHODIMP CTwinloomElevated::UninstallDriver(BSTR path) {
    return CallRegistrationEntry(path, "DllUnregisterServer");
}

STDMETHODIMP CTwinloomElevated::RestartElevated() {
    std::wstring folder = ModuleFolder();
    if (folder.empty()) return E_UNEXPECTED;
    std::wstring program = folder + kProgram;
    if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) return LastErrorOr(E_FAIL);
    SHELLEXECUTEINFOW info = {sizeof(info)};
    // No error dialog appears, so the returned HRESULT is the only sign of failure.
    // SEE_MASK_NOASYNC makes the call finish the launch before returning, as the calling thread
    // may end soon after.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) ? S_OK : LastErrorOr(E_FAIL);
}
