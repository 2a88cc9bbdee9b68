/*
 * Lets a filter change samples in the buffer they arrived in, by making both neighbours share one
 * allocator and one media type. During connection the pins relay type and allocator questions to
 * the opposite neighbour, and CompleteConnect asks for reconnection so that the relay takes
 * effect. When a read-only upstream buffer would have to be modified, the output pin gets a
 * separate allocator. Receive detects that by comparing the two pins' allocator pointers, and then
 * copies the sample before Transform.
 */
#include "baseclasses/trans_in_place.h"

#include <cstring>
#include <new>

#include "baseclasses/com_ptr.h"

CTransInPlaceInputPin::CTransInPlaceInputPin(LPCTSTR pObjectName, CTransInPlaceFilter* pFilter, HRESULT* phr,
                                             LPCWSTR pName)
    : CTransformInputPin(pObjectName, pFilter, phr, pName), m_pTIPFilter(pFilter) {}

STDMETHODIMP CTransInPlaceInputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    CTransInPlaceOutputPin* out = m_pTIPFilter->OutputPin();
    if (!out || !out->IsConnected()) return VFW_E_NOT_CONNECTED;
    return out->GetConnected()->EnumMediaTypes(ppEnum);
}

HRESULT CTransInPlaceInputPin::CheckMediaType(const CMediaType* pmt) {
    // Anything but S_OK is a refusal, S_FALSE included. A type this filter takes must also suit
    // the connected downstream pin, because the same type travels on.
    HRESULT hr = m_pTIPFilter->CheckInputType(pmt);
    if (hr != S_OK) return hr;
    CTransInPlaceOutputPin* out = m_pTIPFilter->OutputPin();
    if (out && out->IsConnected()) return out->GetConnected()->QueryAccept(pmt);
    return S_OK;
}

STDMETHODIMP CTransInPlaceInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    if (!ppAllocator) return E_POINTER;
    *ppAllocator = nullptr;
    CAutoLock lock(m_pLock);
    CTransInPlaceOutputPin* out = m_pTIPFilter->OutputPin();
    if (out && out->IsConnected()) {
        HRESULT hr = out->ConnectedIMemInputPin()->GetAllocator(ppAllocator);
        // The output pin records the allocator with a reference of its own; the reference returned
        // in ppAllocator belongs to the caller.
        if (SUCCEEDED(hr)) out->SetAllocator(*ppAllocator);
        return hr;
    }
    return CTransformInputPin::GetAllocator(ppAllocator);
}

STDMETHODIMP CTransInPlaceInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    if (!pAllocator) return E_POINTER;
    CAutoLock lock(m_pLock);
    m_bReadOnly = static_cast<BYTE>(bReadOnly ? TRUE : FALSE);
    CTransInPlaceOutputPin* out = m_pTIPFilter->OutputPin();
    // Without a downstream pin there is nobody to pass the allocator to, so the base class just
    // records it. CompleteConnect reconnects the input once the output is connected.
    if (!out || !out->IsConnected()) return CBaseInputPin::NotifyAllocator(pAllocator, bReadOnly);

    HRESULT hr = S_OK;
    if (bReadOnly && m_pTIPFilter->m_bModifiesData) {
        // Samples we may not write: the output gets buffers of its own and each sample is copied.
        ComPtr<IMemAllocator> outAlloc(out->PeekAllocator());
        // An allocator already recorded on the output is reused. Otherwise the downstream pin is
        // asked for one, and a plain memory allocator is created if it has none to give.
        if (!outAlloc) {
            hr = out->ConnectedIMemInputPin()->GetAllocator(outAlloc.ReleaseAndGetAddressOf());
            if (FAILED(hr)) hr = CreateMemoryAllocator(outAlloc.ReleaseAndGetAddressOf());
            if (SUCCEEDED(hr)) out->SetAllocator(outAlloc.Get());
        }
        // The two must be distinct objects: UsingDifferentAllocators compares pointers, so a
        // shared one would make Receive skip the copy and write into read-only data.
        if (SUCCEEDED(hr) && outAlloc.Get() == pAllocator) hr = E_FAIL;
        if (SUCCEEDED(hr)) {
            ALLOCATOR_PROPERTIES props, actual;
            hr = pAllocator->GetProperties(&props);
            if (SUCCEEDED(hr)) hr = outAlloc->SetProperties(&props, &actual);
            // The copy needs buffers at least as many, as large and as aligned as the upstream
            // ones. If upstream has 4 buffers and SetProperties grants 3, the negotiation fails.
            if (SUCCEEDED(hr) && (props.cBuffers > actual.cBuffers || props.cbBuffer > actual.cbBuffer ||
                                  props.cbAlign > actual.cbAlign)) {
                hr = E_FAIL;
            }
            // Downstream is told FALSE because these buffers are the filter's own copies, even
            // though the upstream ones are read-only.
            if (SUCCEEDED(hr)) hr = out->ConnectedIMemInputPin()->NotifyAllocator(outAlloc.Get(), FALSE);
        }
    } else {
        hr = out->ConnectedIMemInputPin()->NotifyAllocator(pAllocator, bReadOnly);
        if (SUCCEEDED(hr)) out->SetAllocator(pAllocator);
    }
    if (SUCCEEDED(hr)) {
        // Reached after success in either branch, so a failed negotiation leaves the input's
        // previous allocator in place. AddRef comes before Release in case both pointers are the
        // same.
        pAllocator->AddRef();
        if (m_pAllocator) m_pAllocator->Release();
        m_pAllocator = pAllocator;
    }
    return hr;
}

STDMETHODIMP CTransInPlaceInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) {
    CTransInPlaceOutputPin* out = m_pTIPFilter->OutputPin();
    if (out && out->IsConnected()) return out->ConnectedIMemInputPin()->GetAllocatorRequirements(pProps);
    return E_NOTIMPL;
}

CTransInPlaceOutputPin::CTransInPlaceOutputPin(LPCTSTR pObjectName, CTransInPlaceFilter* pFilter, HRESULT* phr,
                                               LPCWSTR pName)
    : CTransformOutputPin(pObjectName, pFilter, phr, pName), m_pTIPFilter(pFilter) {}

STDMETHODIMP CTransInPlaceOutputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    CTransInPlaceInputPin* in = m_pTIPFilter->InputPin();
    if (!in || !in->IsConnected()) return VFW_E_NOT_CONNECTED;
    return in->GetConnected()->EnumMediaTypes(ppEnum);
}

HRESULT CTransInPlaceOutputPin::CheckMediaType(const CMediaType* pmt) {
    // While streaming with copies, the type cannot change under the copy.
    if (m_pTIPFilter->UsingDifferentAllocators() && !IsStopped()) {
        return *pmt == m_mt ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT hr = m_pTIPFilter->CheckInputType(pmt);
    if (hr != S_OK) return hr;
    CTransInPlaceInputPin* in = m_pTIPFilter->InputPin();
    if (in && in->IsConnected()) return in->GetConnected()->QueryAccept(pmt);
    return S_OK;
}

void CTransInPlaceOutputPin::SetAllocator(IMemAllocator* pAllocator) {
    // Taking the new reference first keeps the allocator alive when it is set to the one already
    // held. Null clears the slot.
    if (pAllocator) pAllocator->AddRef();
    if (m_pAllocator) m_pAllocator->Release();
    m_pAllocator = pAllocator;
}

CTransInPlaceFilter::CTransInPlaceFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid, HRESULT* /*phr*/,
                                         bool bModifiesData)
    : CTransformFilter(pName, pUnk, clsid), m_bModifiesData(bModifiesData) {}

CTransformInputPin* CTransInPlaceFilter::MakeInputPin(HRESULT* phr) {
    return new (std::nothrow) CTransInPlaceInputPin(L"In-place input pin", this, phr, L"Input");
}

CTransformOutputPin* CTransInPlaceFilter::MakeOutputPin(HRESULT* phr) {
    return new (std::nothrow) CTransInPlaceOutputPin(L"In-place output pin", this, phr, L"Output");
}

// Starts from the upstream allocator's properties when there is one and raises each field to what
// pProperties asks. Upstream 3 buffers of 4096 bytes against a request for 5 of 1024 gives 5 of
// 4096, so a copied sample fits and the downstream wish is met.
HRESULT CTransInPlaceFilter::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) {
    ALLOCATOR_PROPERTIES request = {1, 1, 1, 0};
    IMemAllocator* upstream = InputPin()->PeekAllocator();
    if (m_pInput->IsConnected() && upstream) {
        HRESULT hr = upstream->GetProperties(&request);
        if (FAILED(hr)) return hr;
    }
    if (pProperties->cBuffers > request.cBuffers) request.cBuffers = pProperties->cBuffers;
    if (pProperties->cbBuffer > request.cbBuffer) request.cbBuffer = pProperties->cbBuffer;
    if (pProperties->cbAlign > request.cbAlign) request.cbAlign = pProperties->cbAlign;
    if (pProperties->cbPrefix > request.cbPrefix) request.cbPrefix = pProperties->cbPrefix;
    if (request.cBuffers < 1) request.cBuffers = 1;
    if (request.cbBuffer < 1) request.cbBuffer = 1;
    if (request.cbAlign < 1) request.cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAlloc->SetProperties(&request, &actual);
    if (FAILED(hr)) return hr;
    // SetProperties can succeed yet grant less than was asked, so the count and size are checked
    // again.
    if (actual.cBuffers < request.cBuffers || actual.cbBuffer < request.cbBuffer) return E_FAIL;
    return S_OK;
}

HRESULT CTransInPlaceFilter::CompleteConnect(PIN_DIRECTION dir, IPin* /*pReceivePin*/) {
    // Reconnecting needs the graph.
    if (!m_pGraph) return VFW_E_NOT_IN_GRAPH;
    if (dir == PINDIR_OUTPUT) {
        // The input is reconnected even if the types already match, since its allocator calls
        // reach downstream only while the output is connected.
        if (m_pInput->IsConnected()) return ReconnectPin(m_pInput, &m_pOutput->CurrentMediaType());
        return S_OK;
    }
    // Matching types end the exchange here; otherwise the output is asked to reconnect with the
    // input's type.
    if (m_pOutput->IsConnected() && !TypesMatch()) return ReconnectPin(m_pOutput, &m_pInput->CurrentMediaType());
    return S_OK;
}

// Takes times and flags from the input pin's sample properties, and the data and media time from
// pSource. The returned sample carries a reference the caller must release; on failure the buffer
// is released here.
IMediaSample* CTransInPlaceFilter::Copy(IMediaSample* pSource) {
    AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    bool timed = (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) != 0;
    bool stop = (props->dwSampleFlags & AM_SAMPLE_STOPVALID) != 0;
    IMediaSample* dest = nullptr;
    HRESULT hr = OutputPin()->GetDeliveryBuffer(&dest, timed ? &props->tStart : nullptr, stop ? &props->tStop : nullptr,
                                                m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0);
    if (FAILED(hr)) return nullptr;

    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    long actual = pSource->GetActualDataLength();
    // The length check keeps the memcpy inside the destination buffer.
    if (FAILED(pSource->GetPointer(&src)) || FAILED(dest->GetPointer(&dst)) || actual > dest->GetSize()) {
        dest->Release();
        return nullptr;
    }
    std::memcpy(dst, src, static_cast<size_t>(actual));
    dest->SetActualDataLength(actual);
    dest->SetTime(timed ? &props->tStart : nullptr, stop ? &props->tStop : nullptr);
    dest->SetSyncPoint((props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) != 0);
    // A dropped sample leaves a gap, so the next copy is marked discontinuous even if the source
    // was not.
    dest->SetDiscontinuity((props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) != 0 || m_bSampleSkipped);
    dest->SetPreroll((props->dwSampleFlags & AM_SAMPLE_PREROLL) != 0);
    if ((props->dwSampleFlags & AM_SAMPLE_TYPECHANGED) && props->pMediaType) dest->SetMediaType(props->pMediaType);
    LONGLONG m0 = 0, m1 = 0;
    if (pSource->GetMediaTime(&m0, &m1) == S_OK) dest->SetMediaTime(&m0, &m1);
    return dest;
}

HRESULT CTransInPlaceFilter::Receive(IMediaSample* pSample) {
    AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    if (props->dwStreamId != AM_STREAM_MEDIA) return m_pOutput->Deliver(pSample);

    bool copied = UsingDifferentAllocators();
    if (copied) {
        // From here pSample names the copy, which this method owns and releases at the end. The
        // caller's sample is left untouched and is not released here.
        pSample = Copy(pSample);
        if (!pSample) return E_UNEXPECTED;
    }
    HRESULT hr = Transform(pSample);
    if (hr == S_OK) {
        hr = m_pOutput->Deliver(pSample);
        m_bSampleSkipped = FALSE;
    } else if (hr == S_FALSE) {
        // S_FALSE from Transform means drop this sample. It becomes S_OK because S_FALSE returned
        // from Receive would tell upstream to stop sending.
        NoteSkipped();
        hr = S_OK;
    }
    if (copied) pSample->Release();
    return hr;
}
