/*
 * Writes and removes the registry entries that let COM and the filter mapper find the module's
 * classes. AMovieDllRegisterServer2 runs RegisterAll or UnregisterAll over g_Templates, and these
 * use the two per-class server functions for the CLSID keys and RegisterFilterSetup for the filter
 * records. Registration needs g_hInst to be set already, because the module's path is derived from
 * it.
 */
#include "baseclasses/dll_register.h"

#include "baseclasses/locks.h"

#include <cwchar>

namespace {

HRESULT KeyPathOf(CLSID clsid, WCHAR (&path)[64]) {
    WCHAR text[40];
    // A GUID in text form has 38 characters plus the terminator, so 40 is enough. With the six
    // characters of the prefix the path needs 45 of its 64.
    if (StringFromGUID2(clsid, text, 40) == 0) return E_UNEXPECTED;
    std::swprintf(path, 64, L"CLSID\\%ls", text);
    return S_OK;
}

HRESULT SetStringValue(HKEY key, LPCWSTR name, LPCWSTR value) {
    // REG_SZ data is measured in bytes and includes the terminator.
    DWORD bytes = static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(WCHAR));
    LONG rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes);
    return HRESULT_FROM_WIN32(rc);
}

HRESULT WriteKey(HKEY parent, LPCWSTR subkey, LPCWSTR defaultValue, LPCWSTR valueName, LPCWSTR value,
                 HKEY* created) {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(parent, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                              nullptr);
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
    HRESULT hr = SetStringValue(key, nullptr, defaultValue);
    if (SUCCEEDED(hr) && valueName) hr = SetStringValue(key, valueName, value);
    // On success the open key passes to a caller that asked for it, who must close it. Otherwise
    // it is closed here and *created is left untouched.
    if (SUCCEEDED(hr) && created) {
        *created = key;
    } else {
        RegCloseKey(key);
    }
    return hr;
}

HRESULT UnregisterAll() {
    HRESULT result = S_OK;
    for (int i = 0; i < g_cTemplates; ++i) {
        const CFactoryTemplate& t = g_Templates[i];
        if (t.m_pAMovieSetup_Filter) {
            HRESULT hr = RegisterFilterSetup(*t.m_pAMovieSetup_Filter, FALSE);
            // The first failure is kept for the result, but the loop goes on so that one bad entry
            // does not leave the others registered.
            if (FAILED(hr) && SUCCEEDED(result)) result = hr;
        }
    }
    for (int i = 0; i < g_cTemplates; ++i) {
        if (!g_Templates[i].m_ClsID) continue;
        HRESULT hr = AMovieSetupUnregisterServer(*g_Templates[i].m_ClsID);
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    return result;
}

HRESULT RegisterAll() {
    WCHAR path[MAX_PATH];
    DWORD len = GetModuleFileNameW(g_hInst, path, MAX_PATH);
    // GetModuleFileNameW returns the buffer size when the path was cut, so a length of MAX_PATH is
    // refused rather than registering a truncated path.
    if (len == 0 || len >= MAX_PATH) return E_FAIL;

    // An earlier registration goes first, so that nothing stale survives.
    UnregisterAll();
    for (int i = 0; i < g_cTemplates; ++i) {
        const CFactoryTemplate& t = g_Templates[i];
        if (!t.m_ClsID) continue;
        HRESULT hr = AMovieSetupRegisterServer(*t.m_ClsID, t.m_Name ? t.m_Name : L"", path);
        if (FAILED(hr)) return hr;
    }
    for (int i = 0; i < g_cTemplates; ++i) {
        const CFactoryTemplate& t = g_Templates[i];
        if (!t.m_pAMovieSetup_Filter) continue;
        HRESULT hr = RegisterFilterSetup(*t.m_pAMovieSetup_Filter, TRUE);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

}  // namespace

STDAPI AMovieSetupRegisterServer(CLSID clsServer, LPCWSTR szDescription, LPCWSTR szFileName,
                                 LPCWSTR szThreadingModel, LPCWSTR szServerType) {
    WCHAR keyPath[64];
    HRESULT hr = KeyPathOf(clsServer, keyPath);
    if (FAILED(hr)) return hr;
    HKEY classKey = nullptr;
    hr = WriteKey(HKEY_CLASSES_ROOT, keyPath, szDescription, nullptr, nullptr, &classKey);
    if (FAILED(hr)) return hr;
    // The server type becomes a subkey of the class key, with the module path as its default
    // value, so classKey must stay open until this is done.
    hr = WriteKey(classKey, szServerType, szFileName, L"ThreadingModel", szThreadingModel, nullptr);
    RegCloseKey(classKey);
    return hr;
}

STDAPI AMovieSetupUnregisterServer(CLSID clsServer) {
    WCHAR keyPath[64];
    HRESULT hr = KeyPathOf(clsServer, keyPath);
    if (FAILED(hr)) return hr;
    LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, keyPath);
    // A key that is already absent counts as removed, so unregistering twice succeeds.
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) return S_OK;
    return HRESULT_FROM_WIN32(rc);
}

STDAPI AMovieDllRegisterServer2(BOOL bRegister) {
    CComScope com;
    if (!bRegister) return UnregisterAll();
    HRESULT hr = RegisterAll();
    // A partial registration is rolled back; the rollback's own result is dropped so that the
    // caller sees the original error.
    if (FAILED(hr)) UnregisterAll();
    return hr;
}
