// The Enforce Format filter: passes video through untouched and accepts on its input only
// the one configured picture format.
#pragma once

#include "baseclasses/streams.h"
#include "shared/eff_config.h"

class CEFF : public CTransInPlaceFilter, public IEFFConfig {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    CEFF(LPUNKNOWN pUnk, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Video or interleaved major type, a VIDEOINFOHEADER or VIDEOINFOHEADER2 format whose
    // compression, bit count, width and height (signed) equal the configured ones.
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT Transform(IMediaSample* pSample) override;

    // IEFFConfig
    STDMETHODIMP SetFormat(int width, int height, int bitCount, DWORD compression) override;
    STDMETHODIMP GetFormat(int* width, int* height, int* bitCount, DWORD* compression) override;

private:
    CCritSec m_formatLock;
    int m_width = 640;
    int m_height = 480;
    int m_bitCount = 32;
    DWORD m_compression = 0;
};
