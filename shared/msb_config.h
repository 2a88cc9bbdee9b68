// IMSBConfig: configuration and fill level of the Media Sample Buffer filter.
#pragma once

#include <unknwn.h>

// Parameter codes of IMSBConfig::GetParameter and SetParameter.
enum MSBParam {
    MSBParam_MaxBuffers = 0,      // upper limit of the pool's buffer count (settable)
    MSBParam_BufferBudget = 1,    // bytes the pool may take (settable)
    MSBParam_BufferCount = 2,     // buffers of the pool; 0 before the first Pause
    MSBParam_BuffersInUse = 3,    // pool buffers in use now
    MSBParam_WaitWhenFull = 4,    // 1: a full pool blocks reception; 0: drops (settable)
    MSBParam_DroppedSamples = 5,  // samples dropped so far
};

// {BE8697B7-711E-4C18-BE76-31152CE1EE9D}
inline constexpr GUID IID_IMSBConfig = {0xBE8697B7, 0x711E, 0x4C18, {0xBE, 0x76, 0x31, 0x15, 0x2C, 0xE1, 0xEE, 0x9D}};

struct IMSBConfig : public IUnknown {
    // E_POINTER for a NULL value, E_UNEXPECTED for an unknown code.
    virtual HRESULT STDMETHODCALLTYPE GetParameter(int code, int* value) = 0;
    // E_UNEXPECTED once the pool exists, or for a code that cannot be set.
    virtual HRESULT STDMETHODCALLTYPE SetParameter(int code, int value) = 0;
    // Discards everything queued; reserved must be 0 (E_FAIL otherwise).
    virtual HRESULT STDMETHODCALLTYPE Flush(int reserved) = 0;
};

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IMSBConfig, 0xBE8697B7, 0x711E, 0x4C18, 0xBE, 0x76, 0x31, 0x15, 0x2C, 0xE1, 0xEE, 0x9D)
#endif
