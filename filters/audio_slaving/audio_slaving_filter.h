// The Audio Slaving filter: PCM audio with its time stamps removed, so that a renderer
// plays each buffer as it arrives instead of scheduling it against the clock.
#pragma once

#include "baseclasses/streams.h"

class CTSR : public CTransInPlaceFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    // Audio major type with the PCM subtype only.
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    // Clears the sample's times and media times; the data passes unchanged.
    HRESULT Transform(IMediaSample* pSample) override;

private:
    template <class T>
    friend CUnknown* WINAPI CreateFilterObject(LPUNKNOWN pUnk, HRESULT* phr);
    CTSR(LPUNKNOWN pUnk, HRESULT* phr);
};
