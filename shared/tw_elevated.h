// ITwinloomElevated: the install object that registers and unregisters the filter library with
// administrator rights. It lies outside both deliverables; the application only calls slots 9 to 11.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <unknwn.h>

// {2833D338-140C-4568-82DA-9F398879ED63}
inline constexpr GUID IID_ITwinloomElevated = {0x2833D338, 0x140C, 0x4568, {0x82, 0xDA, 0x9F, 0x39, 0x88, 0x79, 0xED, 0x63}};
// {43BD029D-677B-4A93-A254-3DF815B100B6}
inline constexpr GUID CLSID_TwinloomElevated = {0x43BD029D, 0x677B, 0x4A93, {0xA2, 0x54, 0x3D, 0xF8, 0x15, 0xB1, 0x00, 0xB6}};

struct ITwinloomElevated : public IUnknown {
    // Slots 3 to 8: never called by this system, kept so that the offsets of the rest line up.
    virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
    // Registers the filter library at path (its DllRegisterServer).
    virtual HRESULT STDMETHODCALLTYPE InstallDriver(BSTR path) = 0;
    // Unregisters the filter library at path (its DllUnregisterServer).
    virtual HRESULT STDMETHODCALLTYPE UninstallDriver(BSTR path) = 0;
    // Starts the program again with administrator rights; the caller ends itself on success.
    virtual HRESULT STDMETHODCALLTYPE RestartElevated() = 0;
};

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(ITwinloomElevated, 0x2833D338, 0x140C, 0x4568, 0x82, 0xDA, 0x9F, 0x39, 0x88, 0x79, 0xED, 0x63)
#endif
