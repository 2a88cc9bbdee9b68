/*
 * An in-place transform whose type check admits only PCM audio when the input connects, so the
 * work on each buffer needs no look at its format and just strips the times from the sample it was
 * handed.
 */
#include "filters/audio_slaving/audio_slaving_filter.h"

#include "filters/filter_factory.h"
#include "shared/tw_guids.h"

CUnknown* WINAPI CTSR::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    return CreateFilterObject<CTSR>(pUnk, phr);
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
