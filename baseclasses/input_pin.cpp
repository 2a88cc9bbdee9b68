/*
 * Provides the receiving half of an input pin: it settles the allocator with the upstream side,
 * decides whether a sample may come in, and leaves that sample's properties in m_SampleProps.
 * Receive asks CheckStreaming first, then gathers the properties, then has a changed media type
 * checked; using the data is left to an override. The flushing and run-time error flags steer
 * CheckStreaming: BeginFlush and a refused type set them, EndFlush and Inactive clear them.
 */
#include "baseclasses/input_pin.h"

#include <cstring>

#include "baseclasses/com_ptr.h"

STDAPI CreateMemoryAllocator(IMemAllocator** ppAllocator) {
    if (!ppAllocator) return E_POINTER;
    return CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                            reinterpret_cast<void**>(ppAllocator));
}

CBaseInputPin::CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                             LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT) {
    // The structure has no initializers of its own, so without this SampleProps() would expose
    // garbage before the first sample.
    std::memset(&m_SampleProps, 0, sizeof(m_SampleProps));
}

CBaseInputPin::~CBaseInputPin() {
    if (m_pAllocator) m_pAllocator->Release();
    DeleteMediaType(m_pSampleTypeCopy);
}

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IMemInputPin)) return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    if (!ppAllocator) return E_POINTER;
    *ppAllocator = nullptr;
    CAutoLock lock(m_pLock);
    // Created on first request and then kept, until NotifyAllocator replaces it or BreakConnect
    // drops it. The pin holds one reference and the caller gets another.
    if (!m_pAllocator) {
        HRESULT hr = CreateMemoryAllocator(&m_pAllocator);
        if (FAILED(hr)) return hr;
    }
    m_pAllocator->AddRef();
    *ppAllocator = m_pAllocator;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    if (!pAllocator) return E_POINTER;
    CAutoLock lock(m_pLock);
    // AddRef comes before Release because both pointers may be the same object; the reverse order
    // could destroy it if the pin held the last reference.
    pAllocator->AddRef();
    if (m_pAllocator) m_pAllocator->Release();
    m_pAllocator = pAllocator;
    m_bReadOnly = static_cast<BYTE>(bReadOnly ? TRUE : FALSE);
    return S_OK;
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* pSample) {
    if (!pSample) return E_POINTER;
    HRESULT hr = CheckStreaming();
    // S_FALSE, the answer while flushing, is a success code, so a SUCCEEDED test would let the
    // sample through.
    if (hr != S_OK) return hr;

    // Frees the type copy left by the previous sample. The pointer must be nulled too, since the
    // IMediaSample2 path does not set it again and the destructor deletes whatever it holds.
    DeleteMediaType(m_pSampleTypeCopy);
    m_pSampleTypeCopy = nullptr;

    ComPtr<IMediaSample2> sample2;
    if (SUCCEEDED(pSample->QueryInterface(IID_IMediaSample2, sample2.AsVoidOut())) && sample2) {
        hr = sample2->GetProperties(sizeof(m_SampleProps), reinterpret_cast<BYTE*>(&m_SampleProps));
        if (FAILED(hr)) return hr;
    } else {
        // Without IMediaSample2 the same structure is put together from single calls, so later
        // code need not know which kind of sample arrived.
        std::memset(&m_SampleProps, 0, sizeof(m_SampleProps));
        m_SampleProps.cbData = sizeof(m_SampleProps);
        m_SampleProps.dwStreamId = AM_STREAM_MEDIA;
        hr = pSample->GetTime(&m_SampleProps.tStart, &m_SampleProps.tStop);
        if (SUCCEEDED(hr)) {
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
            // Another success code, such as VFW_S_NO_STOP_TIME, means that only the start time is
            // real.
            if (hr == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_STOPVALID;
        }
        if (pSample->GetMediaType(&m_pSampleTypeCopy) == S_OK && m_pSampleTypeCopy) {
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
            m_SampleProps.pMediaType = m_pSampleTypeCopy;
        }
        if (pSample->IsSyncPoint() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
        if (pSample->IsPreroll() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_PREROLL;
        if (pSample->IsDiscontinuity() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
        pSample->GetPointer(&m_SampleProps.pbBuffer);
        m_SampleProps.lActual = pSample->GetActualDataLength();
        m_SampleProps.cbBuffer = pSample->GetSize();
    }

    if (m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) {
        // The cast relies on CMediaType adding only non-virtual functions to AM_MEDIA_TYPE; a new
        // field or a virtual method there would break it.
        const CMediaType* type = reinterpret_cast<const CMediaType*>(m_SampleProps.pMediaType);
        if (!type || CheckMediaType(type) != S_OK) {
            // A type the pin cannot take ends the stream.
            m_bRunTimeError = true;
            // The error flag is already set here, so CheckStreaming turns later samples away with
            // VFW_E_RUNTIME_ERROR until EndFlush or Inactive.
            EndOfStream();
            m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
            return VFW_E_INVALIDMEDIATYPE;
        }
    }
    return S_OK;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed) {
    if (!pSamples || !nSamplesProcessed) return E_POINTER;
    HRESULT hr = S_OK;
    *nSamplesProcessed = 0;
    while (nSamples-- > 0) {
        hr = Receive(pSamples[*nSamplesProcessed]);
        // Only samples answered with S_OK are counted: if the second of three gets S_FALSE, the
        // count is 1 and S_FALSE is returned. Zero or negative nSamples gives S_OK with a count of
        // 0.
        if (hr != S_OK) break;
        ++*nSamplesProcessed;
    }
    return hr;
}

STDMETHODIMP CBaseInputPin::ReceiveCanBlock() {
    int count = m_pFilter->GetPinCount();
    int outputs = 0;
    for (int i = 0; i < count; ++i) {
        CBasePin* pin = m_pFilter->GetPin(i);
        if (!pin) continue;
        PIN_DIRECTION dir;
        if (FAILED(pin->QueryDirection(&dir)) || dir != PINDIR_OUTPUT) continue;
        IPin* peer = pin->GetConnected();
        if (!peer) continue;
        ++outputs;
        ComPtr<IMemInputPin> input;
        // A peer that offers no IMemInputPin cannot promise anything, so it counts as one that may
        // block.
        if (FAILED(peer->QueryInterface(IID_IMemInputPin, input.AsVoidOut())) || !input) return S_OK;
        if (input->ReceiveCanBlock() != S_FALSE) return S_OK;
    }
    // With no connected output there is no downstream answer to rely on, so the cautious S_OK is
    // given.
    return outputs == 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* /*pProps*/) {
    return E_NOTIMPL;
}

STDMETHODIMP CBaseInputPin::BeginFlush() {
    CAutoLock lock(m_pLock);
    m_bFlushing = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush() {
    CAutoLock lock(m_pLock);
    m_bFlushing = FALSE;
    m_bRunTimeError = false;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::Notify(IBaseFilter* /*pSender*/, Quality /*q*/) {
    return E_NOTIMPL;
}

HRESULT CBaseInputPin::BreakConnect() {
    if (m_pAllocator) {
        m_pAllocator->Release();
        // Nulled so that the destructor does not release it again and the next GetAllocator
        // creates a new one.
        m_pAllocator = nullptr;
    }
    return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
    // Both flags are cleared before the allocator check, so they are reset even when
    // VFW_E_NO_ALLOCATOR is returned.
    m_bRunTimeError = false;
    m_bFlushing = FALSE;
    if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Decommit();
}

// The order decides which answer wins: a stopped pin that is also flushing reports
// VFW_E_WRONG_STATE, and flushing hides a run-time error.
HRESULT CBaseInputPin::CheckStreaming() {
    if (!IsConnected()) return VFW_E_NOT_CONNECTED;
    if (IsStopped()) return VFW_E_WRONG_STATE;
    if (m_bFlushing) return S_FALSE;
    if (m_bRunTimeError) return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

HRESULT CBaseInputPin::PassNotify(Quality& q) {
    // A sink takes precedence, and its answer is final; the connected pin is asked only when there
    // is none.
    if (m_pQSink) return m_pQSink->Notify(m_pFilter, q);
    if (!m_Connected) return VFW_E_NOT_FOUND;
    ComPtr<IQualityControl> upstream;
    HRESULT hr = m_Connected->QueryInterface(IID_IQualityControl, upstream.AsVoidOut());
    if (FAILED(hr) || !upstream) return VFW_E_NOT_FOUND;
    return upstream->Notify(m_pFilter, q);
}
