/*
 * Creates a COM object with administrator rights, choosing the route by whether the process token
 * is already elevated. A running process cannot raise its own rights, so an unelevated one asks
 * COM for an instance in a separate elevated process.
 */
#include "app/toolkit/elevation.h"

#include <string>

#include "app/toolkit/debug_log.h"
#include "app/winkit/exception.h"
#include "app/winkit/guid_text.h"

bool IsElevated() {
    HANDLE token = nullptr;
    // A token that cannot be opened or queried counts as not elevated, which leads to the route
    // with the prompt.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation = {};
    DWORD length = 0;
    bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &length) &&
                    elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

ComPtr<IUnknown> CreateElevatedObject(HWND owner, REFCLSID clsid, REFIID iid) {
    ComPtr<IUnknown> object;
    HRESULT hr;
    if (IsElevated()) {
        DebugOut(L"Requesting in-process instance...");
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                              iid, object.AsVoidOut());
    } else {
        DebugOut(L"Requesting out-of-process instance...");
        std::wstring moniker = L"Elevation:Administrator!new:" + GUIDToString(clsid);
        BIND_OPTS3 options = {};
        // COM reads the structure's size to tell which version of the bind options it was given.
        options.cbStruct = sizeof(options);
        options.dwClassContext = CLSCTX_LOCAL_SERVER;
        options.hwnd = owner;
        hr = CoGetObject(moniker.c_str(), &options, iid, object.AsVoidOut());
    }
    // Both routes end here, so a declined prompt surfaces as the same exception type as a failed
    // creation.
    if (FAILED(hr)) throw EOleSysError(hr);
    return object;
}
