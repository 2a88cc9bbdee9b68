// Pins of the Media Sample Buffer.
#include <new>

#include "filters/sample_buffer/media_sample_buffer.h"
#include "filters/sample_buffer/msb_allocator.h"

CMSBInputPin::CMSBInputPin(CMSB* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(L"MSB input pin", filter, lock, phr, L"Input"), m_msb(filter) {}

HRESULT CMSBInputPin::CheckMediaType(const CMediaType* /*pmt*/) {
    return S_OK;
}

HRESULT CMSBInputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = CBaseInputPin::CompleteConnect(pReceivePin);
    if (FAILED(hr)) return hr;
    CMSBOutputPin* output = m_msb->m_output;
    // The output was agreed for the earlier type, so it is reconnected with the new one. Equal
    // types end here, which also stops the two pins from reconnecting each other endlessly.
    if (output->IsConnected() && output->CurrentType() != m_mt) return m_msb->ReconnectPin(output, &m_mt);
    return S_OK;
}

STDMETHODIMP CMSBInputPin::Receive(IMediaSample* pSample) {
    CAutoLock lock(&m_msb->m_receiveLock);
    // Read before the streaming checks: a flush that begins after them refuses the sample.
    const ULONG generation = m_msb->QueueGeneration();
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK) return hr;  // failures, and S_FALSE while flushing: nothing queued
    return m_msb->QueueSample(pSample, generation);
}

STDMETHODIMP CMSBInputPin::EndOfStream() {
    CAutoLock lock(&m_msb->m_receiveLock);
    // CheckStreaming returns S_FALSE during a flush, which FAILED lets through; the generation
    // read beforehand is what lets the queue refuse the command.
    const ULONG generation = m_msb->QueueGeneration();
    HRESULT hr = CheckStreaming();
    if (FAILED(hr)) return hr;
    MSBCommand command{};
    command.command = MSBCommand_EndOfStream;
    m_msb->EnqueueCommand(command, generation);
    return S_OK;
}

// Queued like a sample, so that the segment change reaches the delivery thread in its place among
// the samples. There is no streaming check, and before the queue exists the generation is simply
// 0.
STDMETHODIMP CMSBInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    const ULONG generation = m_msb->QueueGeneration();
    CBaseInputPin::NewSegment(tStart, tStop, dRate);
    MSBCommand command{};
    command.command = MSBCommand_NewSegment;
    command.segment.start = tStart;
    command.segment.stop = tStop;
    command.segment.rate = dRate;
    m_msb->EnqueueCommand(command, generation);
    return S_OK;
}

STDMETHODIMP CMSBInputPin::BeginFlush() {
    CAutoLock lock(m_pLock);
    // The base call comes first, so that the input already refuses samples when the queue is
    // flushed. Downstream is told last; with the output unconnected, this filter's own part is
    // done although the call returns a failure.
    HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr)) return hr;
    m_msb->BeginFlushQueue();
    return m_msb->m_output->DeliverBeginFlush();
}

STDMETHODIMP CMSBInputPin::EndFlush() {
    CAutoLock lock(m_pLock);
    HRESULT hr = CBaseInputPin::EndFlush();
    if (FAILED(hr)) return hr;
    m_msb->EndFlushQueue();
    return m_msb->m_output->DeliverEndFlush();
}

CMSBOutputPin::CMSBOutputPin(CMSB* filter, CCritSec* lock, HRESULT* phr)
    : CBaseOutputPin(L"MSB output pin", filter, lock, phr, L"Output"), m_msb(filter) {}

// The input has to be connected first, because the upstream pin decides. A paused filter counts as
// not stopped, so it too is held to the current type.
HRESULT CMSBOutputPin::CheckMediaType(const CMediaType* pmt) {
    CMSBInputPin* input = m_msb->m_input;
    if (!input->IsConnected()) return VFW_E_NOT_CONNECTED;
    if (!IsStopped() && *pmt != m_mt) return VFW_E_TYPE_NOT_ACCEPTED;
    return input->GetConnected()->QueryAccept(pmt);
}

STDMETHODIMP CMSBOutputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    CMSBInputPin* input = m_msb->m_input;
    if (!input->IsConnected()) return VFW_E_NOT_CONNECTED;
    return input->GetConnected()->EnumMediaTypes(ppEnum);
}

HRESULT CMSBOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) {
    if (!pPin || !ppAlloc) return E_POINTER;
    *ppAlloc = nullptr;
    m_ownAllocator = false;

    ALLOCATOR_PROPERTIES request = {};
    // The result is ignored because a pin may have no requirements to give; request then stays
    // zero.
    pPin->GetAllocatorRequirements(&request);
    // CMSBAllocator::SetProperties refuses an alignment of 0.
    if (request.cbAlign == 0) request.cbAlign = 1;

    HRESULT hr = InitAllocator(ppAlloc);
    if (SUCCEEDED(hr)) hr = DecideBufferSize(*ppAlloc, &request);
    // FALSE tells the downstream pin that the buffers are not read-only.
    if (SUCCEEDED(hr)) hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
    if (SUCCEEDED(hr)) {
        m_ownAllocator = true;
        return S_OK;
    }
    if (*ppAlloc) {
        (*ppAlloc)->Release();
        *ppAlloc = nullptr;
    }
    // Copying into the downstream's buffers needs a size to give them.
    if (!m_mt.IsFixedSize()) return E_FAIL;
    // The base method calls InitAllocator when the downstream's allocator does not serve. The flag
    // makes that call create a standard allocator instead of the kind that has just failed, and it
    // is cleared so that the next connection tries the own one first.
    m_standardAllocator = true;
    hr = CBaseOutputPin::DecideAllocator(pPin, ppAlloc);
    m_standardAllocator = false;
    return hr;
}

HRESULT CMSBOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) {
    // Alignment, prefix and a positive count stay as downstream asked, while the size always comes
    // from the media type: a request for 0 buffers of 4096 bytes with a sample size of 1920
    // becomes 1 buffer of 1920.
    ALLOCATOR_PROPERTIES want = *pRequest;
    if (want.cBuffers < 1) want.cBuffers = 1;
    want.cbBuffer = static_cast<long>(m_mt.lSampleSize);
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(&want, &actual);
    if (FAILED(hr)) return hr;
    return S_OK;
}

HRESULT CMSBOutputPin::InitAllocator(IMemAllocator** ppAlloc) {
    if (!ppAlloc) return E_POINTER;
    *ppAlloc = nullptr;
    if (m_standardAllocator) return CBaseOutputPin::InitAllocator(ppAlloc);
    HRESULT hr = S_OK;
    auto* allocator = new (std::nothrow) CMSBAllocator(L"Allocator", &hr);
    if (!allocator) return E_OUTOFMEMORY;
    if (FAILED(hr)) {
        // No reference has been taken yet, so the object is deleted directly.
        delete allocator;
        return hr;
    }
    // A new object starts with a count of 0; this is the one reference the caller receives and
    // must release.
    allocator->NonDelegatingAddRef();
    *ppAlloc = allocator;
    return S_OK;
}

HRESULT CMSBOutputPin::CompleteConnect(IPin* pReceivePin) {
    CMSBInputPin* input = m_msb->m_input;
    if (!input->IsConnected()) return VFW_E_NOT_CONNECTED;
    HRESULT hr = CBaseOutputPin::CompleteConnect(pReceivePin);
    if (FAILED(hr)) return hr;
    // Only possible after the base call, which settles the allocator. The values are kept because
    // alignment and prefix decide where data starts in a lent pool buffer.
    hr = m_pAllocator->GetProperties(&m_negotiated);
    if (FAILED(hr)) return hr;
    // Alignment and prefix shape the pool's data only while its buffers are lent.
    if (m_negotiated.cbAlign < 1) m_negotiated.cbAlign = 1;
    // Makes the upstream connection use the type agreed here. When the input then completes its
    // connection, it finds both types equal and leaves the output alone.
    return m_msb->ReconnectPin(input, &m_mt);
}
