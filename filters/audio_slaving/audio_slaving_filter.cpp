#include "filters/audio_slaving/audio_slaving_filter.h"

#include <new>

#include "shared/tw_guids.h"

CUnknown* WINAPI CTSR::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    if (!phr) return nullptr;
    CTSR* filter = new (std::nothrow) CTSR(pUnk, phr);
    if (!filter) *phr = E_OUTOFMEMORY;
    return filter;
}

CTSR::CTSR(LPUNKNOWN pUnk, HRESULT* phr) : CTransInPlaceFilter(nullptr, pUnk, CLSID_TSR, phr, true) {}

HRESULT CTSR::CheckInputType(const CMediaType* mtIn) {
    if (IsEqualGUID(*mtIn->Type(), MEDIATYPE_Audio) && IsEqualGUID(*mtIn->Subtype(), MEDIASUBTYPE_PCM)) return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CTSR::Transform(IMediaSample* pSample) {
    pSample->SetTime(nullptr, nullptr);
    pSample->SetMediaTime(nullptr, nullptr);
    return S_OK;
}
