// The elevated install object: registers the filter library that lies beside it, and nothing else.
#pragma once

#include <string>

#include "baseclasses/streams.h"
#include "shared/tw_elevated.h"

class CTwinloomElevated : public CUnknown, public ITwinloomElevated {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP Reserved1() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved2() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved6() override { return E_NOTIMPL; }
    // Both take only the path of "Twinloom.dll" in this object's own folder (E_ACCESSDENIED
    // otherwise): the object runs elevated for any caller, so a caller must not be able to
    // have some other library's registration code run with administrator rights.
    STDMETHODIMP InstallDriver(BSTR path) override;
    STDMETHODIMP UninstallDriver(BSTR path) override;
    // Starts "Twinloom.exe" of this object's folder with the "runas" verb.
    STDMETHODIMP RestartElevated() override;

private:
    CTwinloomElevated(LPUNKNOWN pUnk, HRESULT* phr);
    // Loads the library at path and calls its export entry (DllRegisterServer or DllUnregisterServer).
    static HRESULT CallRegistrationEntry(BSTR path, const char* entry);
};

// The folder of this module, with a trailing backslash; empty when it cannot be read.
std::wstring ModuleFolder();
// S_OK when path names the file fileName in this module's folder; E_INVALIDARG for an empty or
// relative path, E_ACCESSDENIED for any other file.
HRESULT CheckFileBesideModule(const wchar_t* path, const wchar_t* fileName);
