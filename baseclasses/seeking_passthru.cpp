/*
 * Creates the system seeking pass-through inside an outer object and hands back its inner unknown
 * once it is initialised.
 */
#include "baseclasses/seeking_passthru.h"

STDAPI CreatePosPassThru(LPUNKNOWN pAgg, BOOL bRenderer, IPin* pPin, IUnknown** ppPassThru) {
    if (!ppPassThru) return E_POINTER;
    *ppPassThru = nullptr;
    if (!pPin) return E_POINTER;

    IUnknown* inner = nullptr;
    // COM requires IID_IUnknown to be requested when aggregating.
    HRESULT hr = CoCreateInstance(CLSID_SeekingPassThru, pAgg, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&inner));
    if (FAILED(hr)) return hr;

    // Through the inner unknown; the reference goes to the outer object and is given back below.
    ISeekingPassThru* passThru = nullptr;
    hr = inner->QueryInterface(IID_ISeekingPassThru, reinterpret_cast<void**>(&passThru));
    if (FAILED(hr)) {
        inner->Release();
        return hr;
    }
    hr = passThru->Init(bRenderer, pPin);
    // Given back whether or not Init succeeded; from here inner alone keeps the object alive.
    passThru->Release();
    if (FAILED(hr)) {
        inner->Release();
        return hr;
    }
    *ppPassThru = inner;
    return S_OK;
}
