// IEFFConfig: the one picture format the Enforce Format filter accepts on its input.
#pragma once

#include <unknwn.h>

// {BF0E7387-341D-4742-AED5-4DB066237565}
inline constexpr GUID IID_IEFFConfig = {0xBF0E7387, 0x341D, 0x4742, {0xAE, 0xD5, 0x4D, 0xB0, 0x66, 0x23, 0x75, 0x65}};

struct IEFFConfig : public IUnknown {
    // Applies to types offered afterwards; an existing connection is not tested again.
    virtual HRESULT STDMETHODCALLTYPE SetFormat(int width, int height, int bitCount, DWORD compression) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormat(int* width, int* height, int* bitCount, DWORD* compression) = 0;
};

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IEFFConfig, 0xBF0E7387, 0x341D, 0x4742, 0xAE, 0xD5, 0x4D, 0xB0, 0x66, 0x23, 0x75, 0x65)
#endif
