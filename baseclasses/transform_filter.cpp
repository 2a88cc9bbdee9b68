/*
 * Connects one input pin to one output pin through a filter that turns each media sample into a
 * new output sample. The pins hold little logic: they pass connection, type and streaming calls to
 * the filter, which derived classes customise. Samples and end of stream run under m_csReceive,
 * while state changes and flushes run under m_csFilter. Code that needs both, such as Stop and
 * Pause, takes m_csFilter first, and that order must be kept to avoid deadlock. Pins are created
 * on first use by GetPin.
 */
#include "baseclasses/transform_filter.h"

#include <cwchar>
#include <new>

#include "baseclasses/seeking_passthru.h"

CTransformInputPin::CTransformInputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                                       LPCWSTR pName)
    : CBaseInputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName),
      m_pTransformFilter(pTransformFilter) {}

HRESULT CTransformInputPin::CheckConnect(IPin* pPin) {
    // The filter can veto the connection before the base class does its own checks.
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pPin);
    if (FAILED(hr)) return hr;
    return CBaseInputPin::CheckConnect(pPin);
}

HRESULT CTransformInputPin::BreakConnect() {
    m_pTransformFilter->BreakConnect(PINDIR_INPUT);
    return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, pReceivePin);
    if (FAILED(hr)) return hr;
    return CBaseInputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* mtIn) {
    HRESULT hr = m_pTransformFilter->CheckInputType(mtIn);
    // S_FALSE also counts as a refusal, so the test is against S_OK and not FAILED. With the
    // output connected, the new input type must also be convertible to the output's current type.
    if (hr != S_OK) return hr;
    CTransformOutputPin* out = m_pTransformFilter->m_pOutput;
    if (out && out->IsConnected()) return m_pTransformFilter->CheckTransform(mtIn, &out->CurrentMediaType());
    return S_OK;
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType* mt) {
    // The pin stores the type first, so the filter's SetMediaType hook already sees it as the
    // pin's current type.
    HRESULT hr = CBasePin::SetMediaType(mt);
    if (FAILED(hr)) return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_INPUT, mt);
}

HRESULT CTransformInputPin::CheckStreaming() {
    CTransformOutputPin* out = m_pTransformFilter->m_pOutput;
    // Samples have nowhere to go without a connected output, so streaming is refused before the
    // base class looks at its own state.
    if (!out || !out->IsConnected()) return VFW_E_NOT_CONNECTED;
    return CBaseInputPin::CheckStreaming();
}

STDMETHODIMP CTransformInputPin::Receive(IMediaSample* pSample) {
    // Held for the whole transform and delivery, which lets Stop wait for the sample in progress
    // by taking the same lock.
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // The base class answers S_FALSE while the pin is flushing; that goes back to the caller and
    // the sample is not processed.
    if (hr != S_OK) return hr;
    return m_pTransformFilter->Receive(pSample);
}

STDMETHODIMP CTransformInputPin::EndOfStream() {
    // Sharing the lock with Receive keeps end of stream from overtaking a sample that is still
    // being transformed.
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    return m_pTransformFilter->EndOfStream();
}

STDMETHODIMP CTransformInputPin::BeginFlush() {
    // m_csReceive is deliberately not taken: a Receive blocked downstream holds it, and the flush
    // is what frees that thread.
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    CTransformOutputPin* out = m_pTransformFilter->m_pOutput;
    if (!IsConnected() || !out || !out->IsConnected()) return VFW_E_NOT_CONNECTED;
    // The input starts refusing samples before the flush goes downstream, so no new ones follow
    // it.
    HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr)) return hr;
    return m_pTransformFilter->BeginFlush();
}

STDMETHODIMP CTransformInputPin::EndFlush() {
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    CTransformOutputPin* out = m_pTransformFilter->m_pOutput;
    if (!IsConnected() || !out || !out->IsConnected()) return VFW_E_NOT_CONNECTED;
    // Reverse order of BeginFlush: downstream leaves its flush before the input accepts samples
    // again, so the first new sample does not meet a pin that is still flushing.
    HRESULT hr = m_pTransformFilter->EndFlush();
    if (FAILED(hr)) return hr;
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CTransformInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    CBasePin::NewSegment(tStart, tStop, dRate);
    return m_pTransformFilter->NewSegment(tStart, tStop, dRate);
}

CTransformOutputPin::CTransformOutputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                                         LPCWSTR pName)
    : CBaseOutputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName),
      m_pTransformFilter(pTransformFilter) {}

CTransformOutputPin::~CTransformOutputPin() {
    if (m_pPosition) m_pPosition->Release();
}

STDMETHODIMP CTransformOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IMediaPosition) || IsEqualIID(riid, IID_IMediaSeeking)) {
        // The pass-through object is created on the first request and kept until the pin is
        // destroyed. The lock stops two callers from each creating one. It hands seeking requests
        // on through the input pin.
        CAutoLock lock(m_pLock);
        if (!m_pPosition) {
            HRESULT hr = CreatePosPassThru(GetOwner(), FALSE, m_pTransformFilter->m_pInput, &m_pPosition);
            if (FAILED(hr)) {
                *ppv = nullptr;
                return hr;
            }
        }
        return m_pPosition->QueryInterface(riid, ppv);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CTransformOutputPin::CheckConnect(IPin* pPin) {
    CTransformInputPin* in = m_pTransformFilter->m_pInput;
    // The input must be connected first, because output types are derived from and checked against
    // the input's type.
    if (!in || !in->IsConnected()) return E_UNEXPECTED;
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pPin);
    if (FAILED(hr)) return hr;
    return CBaseOutputPin::CheckConnect(pPin);
}

HRESULT CTransformOutputPin::BreakConnect() {
    m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, pReceivePin);
    if (FAILED(hr)) return hr;
    return CBaseOutputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    return m_pTransformFilter->DecideBufferSize(pAlloc, pProp);
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* mtOut) {
    CTransformInputPin* in = m_pTransformFilter->m_pInput;
    // CheckTransform compares against the input's current type, which means nothing until that pin
    // is connected.
    if (!in || !in->IsConnected()) return E_INVALIDARG;
    return m_pTransformFilter->CheckTransform(&in->CurrentMediaType(), mtOut);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = CBasePin::SetMediaType(pmt);
    if (FAILED(hr)) return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, pmt);
}

HRESULT CTransformOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    CTransformInputPin* in = m_pTransformFilter->m_pInput;
    // A success code that ends the enumeration, so an unconnected input gives an empty type list
    // and not an error.
    if (!in || !in->IsConnected()) return VFW_S_NO_MORE_ITEMS;
    return m_pTransformFilter->GetMediaType(iPosition, pMediaType);
}

STDMETHODIMP CTransformOutputPin::Notify(IBaseFilter* /*pSender*/, Quality q) {
    HRESULT hr = m_pTransformFilter->AlterQuality(q);
    // S_FALSE means the filter did not deal with the quality message, so it is passed upstream
    // through the input pin. Other results, errors included, end here.
    if (hr != S_FALSE) return hr;
    return m_pTransformFilter->m_pInput->PassNotify(q);
}

CTransformFilter::CTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid) {}

CTransformFilter::~CTransformFilter() {
    // The filter owns its pins and deletes them directly; deleting null is harmless if they were
    // never created.
    delete m_pInput;
    delete m_pOutput;
}

CBasePin* CTransformFilter::GetPin(int n) {
    // Creation waits until here because MakeInputPin and MakeOutputPin are virtual, and a call
    // from the constructor would not reach a derived class's versions. After a failure both
    // pointers are null, so the next call tries again.
    if (!m_pInput && !CreatePins()) return nullptr;
    if (n == 0) return m_pInput;
    if (n == 1) return m_pOutput;
    return nullptr;
}

bool CTransformFilter::CreatePins() {
    HRESULT hr = S_OK;
    m_pInput = MakeInputPin(&hr);
    if (m_pInput && SUCCEEDED(hr)) m_pOutput = MakeOutputPin(&hr);
    // Both pins or neither: other methods test m_pInput alone and then use m_pOutput without a
    // check.
    if (!m_pInput || !m_pOutput || FAILED(hr)) {
        delete m_pInput;
        delete m_pOutput;
        m_pInput = nullptr;
        m_pOutput = nullptr;
        return false;
    }
    return true;
}

CTransformInputPin* CTransformFilter::MakeInputPin(HRESULT* phr) {
    return new (std::nothrow) CTransformInputPin(L"Transform input pin", this, phr, L"XForm In");
}

CTransformOutputPin* CTransformFilter::MakeOutputPin(HRESULT* phr) {
    return new (std::nothrow) CTransformOutputPin(L"Transform output pin", this, phr, L"XForm Out");
}

STDMETHODIMP CTransformFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    if (!ppPin) return E_POINTER;
    *ppPin = nullptr;
    if (!Id) return E_POINTER;
    CBasePin* pin = nullptr;
    // The identifiers are fixed and differ from the pin names given at creation, so a derived
    // class with other names is still found by "In" and "Out".
    if (std::wcscmp(Id, L"In") == 0) pin = GetPin(0);
    else if (std::wcscmp(Id, L"Out") == 0) pin = GetPin(1);
    else return VFW_E_NOT_FOUND;
    if (!pin) return E_OUTOFMEMORY;
    *ppPin = pin;
    // The caller receives a reference and must release it.
    pin->AddRef();
    return S_OK;
}

STDMETHODIMP CTransformFilter::Stop() {
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped) return S_OK;
    // Pause does not call StartStreaming unless both pins are connected, so StopStreaming is
    // skipped here too.
    if (!m_pInput || !m_pInput->IsConnected() || !m_pOutput->IsConnected()) {
        m_State = State_Stopped;
        m_bEOSDelivered = FALSE;
        return S_OK;
    }
    // The input first, so that no new sample starts; then wait for the one in progress.
    m_pInput->Inactive();
    // Taken after the input is inactive, since waiting earlier could hang on a sample that needs
    // that call to finish. Once held, no transform is running and StopStreaming can free what it
    // uses.
    CAutoLock receive(&m_csReceive);
    m_pOutput->Inactive();
    HRESULT hr = StopStreaming();
    // If StopStreaming fails, the filter keeps its old state and its end-of-stream flag.
    if (SUCCEEDED(hr)) {
        m_State = State_Stopped;
        m_bEOSDelivered = FALSE;
    }
    return hr;
}

STDMETHODIMP CTransformFilter::Pause() {
    CAutoLock lock(&m_csFilter);
    HRESULT hr = S_OK;
    if (m_State == State_Paused) {
        // nothing to do
    } else if (!m_pInput || !m_pInput->IsConnected()) {
        // With no input, no data will ever come, so downstream is sent end of stream instead of
        // being left waiting. The flag limits this to one delivery until Stop clears it.
        if (m_pOutput && m_pOutput->IsConnected() && !m_bEOSDelivered) {
            m_pOutput->DeliverEndOfStream();
            m_bEOSDelivered = TRUE;
        }
        m_State = State_Paused;
    } else if (!m_pOutput->IsConnected()) {
        m_State = State_Paused;
    } else {
        // Going from running to paused must not start streaming a second time. The receive lock
        // keeps samples out while StartStreaming prepares.
        if (m_State == State_Stopped) {
            CAutoLock receive(&m_csReceive);
            hr = StartStreaming();
        }
        if (SUCCEEDED(hr)) hr = CBaseFilter::Pause();
    }
    // Each pause clears the skip history, which also allows one new quality event.
    m_bSampleSkipped = FALSE;
    m_bQualityChanged = FALSE;
    return hr;
}

// A default that fails, not a pure virtual, so a class that replaces Receive, as
// CTransInPlaceFilter does, need not supply it.
HRESULT CTransformFilter::Transform(IMediaSample* /*pIn*/, IMediaSample* /*pOut*/) {
    return E_UNEXPECTED;
}

// Gets an output buffer and carries the input's timing and flags over to it, leaving the data to
// Transform. On success the caller owns one reference to the sample.
HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample) {
    *ppOutSample = nullptr;
    AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    DWORD flags = m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0;
    if (!(props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT)) flags |= AM_GBF_NOTASYNCPOINT;
    bool timed = (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) != 0;
    IMediaSample* out = nullptr;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, timed ? &props->tStart : nullptr,
                                              (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &props->tStop : nullptr,
                                              flags);
    if (FAILED(hr)) return hr;

    if (timed) {
        out->SetTime(&props->tStart, (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &props->tStop : nullptr);
    } else {
        // Buffers are reused, so times left from an earlier sample must be cleared explicitly.
        out->SetTime(nullptr, nullptr);
    }
    out->SetSyncPoint((props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) != 0);
    // After a dropped sample the next one is flagged as a break even if its input was continuous.
    out->SetDiscontinuity((props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) != 0 || m_bSampleSkipped);
    out->SetPreroll((props->dwSampleFlags & AM_SAMPLE_PREROLL) != 0);
    LONGLONG mStart = 0, mEnd = 0;
    if (pSample->GetMediaTime(&mStart, &mEnd) == S_OK) out->SetMediaTime(&mStart, &mEnd);
    *ppOutSample = out;
    return S_OK;
}

void CTransformFilter::NoteSkipped() {
    m_bSampleSkipped = TRUE;
    // One event is enough: ten dropped samples in a row raise a single EC_QUALITY_CHANGE, and
    // Pause rearms it.
    if (!m_bQualityChanged) {
        NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
        m_bQualityChanged = TRUE;
    }
}

HRESULT CTransformFilter::Receive(IMediaSample* pSample) {
    AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    // Data of other stream types is handed on unchanged, as Transform is meant for media samples.
    if (props->dwStreamId != AM_STREAM_MEDIA) return m_pOutput->Deliver(pSample);

    IMediaSample* out = nullptr;
    HRESULT hr = InitializeOutputSample(pSample, &out);
    if (FAILED(hr)) return hr;
    hr = Transform(pSample, out);
    if (hr == S_OK) {
        hr = m_pOutput->Deliver(out);
        // The delivered sample has carried the discontinuity mark, so the skip is now accounted
        // for.
        m_bSampleSkipped = FALSE;
    } else if (hr == S_FALSE) {
        NoteSkipped();
        // Passing S_FALSE back would tell upstream to stop sending, though just one sample was
        // dropped. Failures from Transform are returned as they are.
        hr = S_OK;
    }
    // Drops this method's own reference on all paths after allocation; downstream holds its own if
    // it keeps the sample.
    out->Release();
    return hr;
}

HRESULT CTransformFilter::EndOfStream() {
    // Here and in the three methods below, a filter whose pins were never created reports success,
    // as there is nobody to tell.
    return m_pOutput ? m_pOutput->DeliverEndOfStream() : S_OK;
}

HRESULT CTransformFilter::BeginFlush() {
    return m_pOutput ? m_pOutput->DeliverBeginFlush() : S_OK;
}

HRESULT CTransformFilter::EndFlush() {
    return m_pOutput ? m_pOutput->DeliverEndFlush() : S_OK;
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    return m_pOutput ? m_pOutput->DeliverNewSegment(tStart, tStop, dRate) : S_OK;
}
