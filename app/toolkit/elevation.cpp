#include "app/toolkit/elevation.h"

#include <string>

#include "app/toolkit/debug_log.h"
#include "app/toolkit/exception_base.h"

bool IsElevated() {
    HANDLE token = nullptr;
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
        wchar_t clsidText[40] = {};
        StringFromGUID2(clsid, clsidText, 40);
        std::wstring moniker = std::wstring(L"Elevation:Administrator!new:") + clsidText;
        BIND_OPTS3 options = {};
        options.cbStruct = sizeof(options);
        options.dwClassContext = CLSCTX_LOCAL_SERVER;
        options.hwnd = owner;
        hr = CoGetObject(moniker.c_str(), &options, iid, object.AsVoidOut());
    }
    if (FAILED(hr)) {
        wchar_t text[64];
        wsprintfW(text, L"COM error 0x%08X!", static_cast<unsigned>(hr));
        throw EOleSysError(text, hr);
    }
    return object;
}
