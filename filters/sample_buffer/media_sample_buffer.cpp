/*
 * Decouples an upstream from its downstream: received samples are copied into pooled buffers,
 * queued, and delivered by a thread of the filter's own. QueueSample fills a command and
 * EnqueueCommand pushes it and signals the event; DeliveryThreadProc pops commands in turn and
 * passes samples to DeliverSample. Queue, pools, event and thread are made by the first Pause with
 * a connected input and then kept until destruction. The filter lock covers settings and state
 * changes, while the delivery lock covers the calls into the downstream, so that Stop and the
 * flush can wait for one under way.
 */
#include "filters/sample_buffer/media_sample_buffer.h"

#include <cstring>
#include <new>

#include "filters/filter_factory.h"
#include "filters/sample_buffer/msb_allocator.h"
#include "shared/tw_guids.h"

CUnknown* WINAPI CMSB::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    return CreateFilterObject<CMSB>(pUnk, phr);
}

// The output pin is attempted only after the input pin succeeded. *phr is written only on failure,
// so an error already stored there is not overwritten with success.
CMSB::CMSB(LPUNKNOWN pUnk, HRESULT* phr) : CBaseFilter(nullptr, pUnk, &m_filterLock, CLSID_MSB) {
    HRESULT hr = S_OK;
    m_input = new (std::nothrow) CMSBInputPin(this, &m_filterLock, &hr);
    if (m_input && SUCCEEDED(hr)) m_output = new (std::nothrow) CMSBOutputPin(this, &m_filterLock, &hr);
    if (!m_input || !m_output) hr = E_OUTOFMEMORY;
    if (FAILED(hr) && phr) *phr = hr;
}

CMSB::~CMSB() {
    // Stopped, the output's allocator is decommitted, so the thread cannot wait on it.
    if (!IsStopped()) Stop();
    if (m_thread.IsValid()) {
        // A flag, not a queued command: a queue that cannot grow could not take the command, and the
        // wait below would never end.
        m_endThread = true;
        SetEvent(m_deliveryEvent.Get());
        WaitForSingleObject(m_thread.Get(), INFINITE);
    }
    // The pins may go only now that the thread, which calls through m_output, has ended. The queue
    // is emptied last, when nothing can pop from it any more.
    delete m_input;
    delete m_output;
    if (m_queue) EmptyQueue();
}

STDMETHODIMP CMSB::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IMSBConfig)) return GetInterface(static_cast<IMSBConfig*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CMSB::GetPin(int n) {
    if (n == 0) return m_input;
    if (n == 1) return m_output;
    return nullptr;
}

// Buffers that fit the byte budget, at most maxBuffers and at least 1: a budget of 10,000,000 with
// samples of 3,000,000 gives 3, or 2 when maxBuffers is 2; samples of 6,000,000 give 1.
int CMSB::PoolBufferCount(LONG budget, ULONG sampleSize, LONG maxBuffers) {
    // Variable-size samples have no size to divide by: the count limit alone decides.
    long long n = sampleSize ? static_cast<long long>(static_cast<ULONG>(budget) / sampleSize) : maxBuffers;
    if (n > maxBuffers) n = maxBuffers;
    return n < 2 ? 1 : static_cast<int>(n);
}

STDMETHODIMP CMSB::Pause() {
    CAutoLock lock(&m_filterLock);
    if (m_input->IsConnected()) {
        // Must come before the base class's Pause, which activates the pins: a sample arriving
        // without queue and pools is refused by QueueSample.
        HRESULT hr = CreateStreamingObjects(
            PoolBufferCount(m_bufferBudget, m_input->CurrentType().lSampleSize, m_maxBuffers));
        if (FAILED(hr)) return hr;
    }
    HRESULT hr = CBaseFilter::Pause();
    if (SUCCEEDED(hr)) {
        CAutoLock delivery(&m_deliveryLock);
        m_deliveryOpen = true;
    }
    return hr;
}

STDMETHODIMP CMSB::Stop() {
    // A downstream stopped before this filter (a multiplexer, a file writer) must not be handed a frame
    // after its Stop: close delivery first, waiting for a delivery under way, then decommit. Not under the
    // filter lock: the downstream's Receive may still ask this filter's pins something.
    {
        CAutoLock delivery(&m_deliveryLock);
        m_deliveryOpen = false;
    }
    return CBaseFilter::Stop();
}

// Makes only what does not exist yet, so later calls reuse everything and a call after a failure
// resumes where it stopped. The buffer count therefore matters only when the pools are first made.
// The thread comes last because it uses the queue and the event at once.
HRESULT CMSB::CreateStreamingObjects(int buffers) {
    if (!m_queue) {
        auto queue = std::unique_ptr<CMSBCommandQueue>(new (std::nothrow) CMSBCommandQueue);
        if (!queue || !queue->IsValid()) return E_OUTOFMEMORY;
        m_queue = std::move(queue);
    }
    if (!m_pools) {
        std::shared_ptr<CMSBPools> pools(new (std::nothrow) CMSBPools(buffers));
        if (!pools || !pools->IsValid()) return E_OUTOFMEMORY;
        m_pools = std::move(pools);
    }
    if (!m_deliveryEvent.IsValid()) {
        // Auto-reset: a signal set while the thread is busy stays until its next wait, so a push
        // between a failed Pop and the wait is not missed.
        m_deliveryEvent.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (!m_deliveryEvent.IsValid()) return HRESULT_FROM_WIN32(GetLastError());
    }
    if (!m_thread.IsValid()) {
        DWORD id = 0;
        m_thread.Reset(CreateThread(nullptr, 0, DeliveryThreadStart, this, 0, &id));
        if (!m_thread.IsValid()) return HRESULT_FROM_WIN32(GetLastError());
    }
    return S_OK;
}

STDMETHODIMP CMSB::GetParameter(int code, int* value) {
    if (!value) return E_POINTER;
    CAutoLock lock(&m_filterLock);
    switch (code) {
    case MSBParam_MaxBuffers: *value = m_maxBuffers; return S_OK;
    case MSBParam_BufferBudget: *value = m_bufferBudget; return S_OK;
    case MSBParam_BufferCount: *value = m_pools ? m_pools->data.SlotCount() : 0; return S_OK;
    case MSBParam_BuffersInUse: *value = m_pools ? m_pools->data.InUse() : 0; return S_OK;
    case MSBParam_WaitWhenFull: *value = m_waitWhenFull; return S_OK;
    // Comparing with 0 and storing 0 leaves the value as it is; this is an atomic read of a
    // counter that is raised without the filter lock.
    case MSBParam_DroppedSamples: *value = InterlockedCompareExchange(&m_droppedSamples, 0, 0); return S_OK;
    default: return E_UNEXPECTED;
    }
}

STDMETHODIMP CMSB::SetParameter(int code, int value) {
    CAutoLock lock(&m_filterLock);
    // The pools were sized from these settings, so changes are refused from the moment the pools
    // exist, even while the filter is stopped.
    if (m_pools) return E_UNEXPECTED;
    switch (code) {
    case MSBParam_MaxBuffers: m_maxBuffers = value; return S_OK;
    case MSBParam_BufferBudget: m_bufferBudget = value; return S_OK;
    case MSBParam_WaitWhenFull: InterlockedExchange(&m_waitWhenFull, value ? 1 : 0); return S_OK;
    default: return E_UNEXPECTED;
    }
}

// Drops what is queued at this moment. Unlike BeginFlushQueue it neither refuses new commands nor
// wakes waiting receptions, and a sample the thread has already popped is not recalled.
STDMETHODIMP CMSB::Flush(int reserved) {
    if (reserved != 0) return E_FAIL;
    CAutoLock lock(&m_filterLock);
    if (m_thread.IsValid()) EmptyQueue();
    return S_OK;
}

// Each discarded command gives its buffers back, otherwise its pool slots would stay in use. The
// queue must exist; callers check that first.
void CMSB::EmptyQueue() {
    m_queue->Clear([this](MSBCommand& command) { ReleaseItemBuffers(command); });
}

void CMSB::BeginFlushQueue() {
    if (!m_queue || !m_pools) return;
    // Refuse new commands first, then wake receptions waiting for a buffer.
    m_queue->SetFlushing(true);
    m_pools->data.CancelWaits(true);
    m_pools->types.CancelWaits(true);
}

// Undoes BeginFlushQueue in reverse: the queue is emptied while it still refuses commands, and it
// accepts them again only after the pools allow waiting, so no new sample meets a cancelled wait.
void CMSB::EndFlushQueue() {
    if (!m_queue || !m_pools) return;
    if (m_thread.IsValid()) EmptyQueue();
    // A delivery under way finishes (its downstream is flushing) before the flush ends.
    { CAutoLock delivery(&m_deliveryLock); }
    m_pools->data.CancelWaits(false);
    m_pools->types.CancelWaits(false);
    m_queue->SetFlushing(false);
}

// A copied type takes one block for the structure and, if it has a format, a second one for that.
// On failure no block is kept and *copy is not written.
bool CMSB::CopyTypeIntoPool(const AM_MEDIA_TYPE* source, AM_MEDIA_TYPE** copy) {
    BYTE* block = m_pools->types.Acquire(sizeof(AM_MEDIA_TYPE), true);
    if (!block) return false;
    auto* type = reinterpret_cast<AM_MEDIA_TYPE*>(block);
    *type = *source;
    type->pUnk = nullptr;  // not referenced by the copy
    type->pbFormat = nullptr;
    type->cbFormat = 0;
    if (source->cbFormat > 0 && source->pbFormat) {
        BYTE* format = m_pools->types.Acquire(source->cbFormat, true);
        if (!format) {
            m_pools->types.Release(block);
            return false;
        }
        std::memcpy(format, source->pbFormat, source->cbFormat);
        type->pbFormat = format;
        type->cbFormat = source->cbFormat;
    }
    *copy = type;
    return true;
}

// Copies the upstream's sample, so its buffer is free again on return. S_OK means queued or
// dropped and counted, S_FALSE means cut short by a flush.
HRESULT CMSB::QueueSample(IMediaSample* sample, ULONG generation) {
    if (!m_queue || !m_pools) return VFW_E_WRONG_STATE;
    const AM_SAMPLE2_PROPERTIES& props = *m_input->SampleProps();
    MSBCommand command{};
    command.command = MSBCommand_Sample;
    command.sample = props;
    // The upstream's pointers must not stay in the command: giveUp passes it to
    // ReleaseItemBuffers, which may only see blocks taken from the pools. The type-changed flag
    // returns only together with a copied type.
    command.sample.pMediaType = nullptr;
    command.sample.pbBuffer = nullptr;
    command.sample.cbBuffer = 0;
    command.sample.dwSampleFlags &= ~AM_SAMPLE_TYPECHANGED;

    const bool typed = (props.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && props.pMediaType;
    auto giveUp = [&]() -> HRESULT {
        ReleaseItemBuffers(command);
        // A reception cut short by a flush is not a drop.
        if (m_input->IsFlushing()) return S_FALSE;
        InterlockedIncrement(&m_droppedSamples);
        return S_OK;
    };
    if (typed) {
        if (!CopyTypeIntoPool(props.pMediaType, &command.sample.pMediaType)) return giveUp();
        command.sample.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
    }

    LONGLONG mediaStart = 0, mediaEnd = 0;
    if (sample->GetMediaTime(&mediaStart, &mediaEnd) == S_OK) {
        command.mediaTimesValid = 1;
        command.mediaStart = mediaStart;
        command.mediaEnd = mediaEnd;
    }

    // Never more than the upstream's buffer holds.
    LONG actual = props.lActual;
    if (props.cbBuffer >= 0 && actual > props.cbBuffer) actual = props.cbBuffer;
    command.sample.lActual = 0;
    // A sample without data is still queued, with its times and flags but no data buffer.
    if (props.pbBuffer && actual > 0) {
        LONG align = 1, prefix = 0;
        // Alignment and prefix matter only when the queued buffer itself is lent to the
        // downstream; otherwise DeliverSample copies the data into the downstream's buffer.
        if (m_output->UsesOwnAllocator()) {
            align = m_output->Negotiated().cbAlign;
            prefix = m_output->Negotiated().cbPrefix;
        }
        MSBDataLayout layout;
        if (!ComputeDataLayout(actual, align, prefix, &layout)) return giveUp();
        // A sample carrying a new type waits even when waiting is switched off, because dropping
        // it would lose the format change for the samples after it.
        const bool wait = InterlockedCompareExchange(&m_waitWhenFull, 0, 0) != 0 || typed;
        BYTE* buffer = m_pools->data.Acquire(layout.acquireSize, wait);
        if (!buffer) return giveUp();
        // Recorded in the command at once, so that giveUp returns the buffer if the push below is
        // refused.
        command.sample.pbBuffer = buffer;
        command.sample.cbBuffer = static_cast<LONG>(layout.acquireSize);
        command.data = DataStart(buffer, layout);
        command.usable = layout.usable;
        command.sample.lActual = actual;
        std::memcpy(command.data, props.pbBuffer, static_cast<size_t>(actual));
    }
    HRESULT hr = EnqueueCommand(command, generation);
    if (hr != S_OK) return giveUp();
    return S_OK;
}

// Pushes before signalling, so the woken thread finds the command. On any result but S_OK the
// command's buffers remain the caller's to release.
HRESULT CMSB::EnqueueCommand(const MSBCommand& command, ULONG generation) {
    if (!m_queue) return VFW_E_WRONG_STATE;
    HRESULT hr = m_queue->Push(command, generation);
    if (hr != S_OK) return hr;
    SetEvent(m_deliveryEvent.Get());
    return S_OK;
}

DWORD WINAPI CMSB::DeliveryThreadStart(LPVOID self) {
    static_cast<CMSB*>(self)->DeliveryThreadProc();
    return 0;
}

// Waits only after Pop finds the queue empty, since one signal may stand for several pushes; a
// leftover signal merely costs one more empty Pop. The end flag is checked before each command, so
// at most the current one is finished.
void CMSB::DeliveryThreadProc() {
    for (;;) {
        // What is still queued then is released by the destructor.
        if (m_endThread) return;
        MSBCommand command;
        if (!m_queue->Pop(&command)) {
            WaitForSingleObject(m_deliveryEvent.Get(), INFINITE);
            continue;
        }
        switch (command.command) {
        case MSBCommand_EndThread:
            return;
        case MSBCommand_EndOfStream: {
            // MayDeliver is asked under the lock, so Stop cannot close delivery between the check
            // and the call. Being queued, the end of stream keeps its place behind earlier
            // samples.
            CAutoLock delivery(&m_deliveryLock);
            if (MayDeliver(command)) m_output->DeliverEndOfStream();
            break;
        }
        case MSBCommand_NewSegment: {
            CAutoLock delivery(&m_deliveryLock);
            if (MayDeliver(command)) {
                m_output->DeliverNewSegment(command.segment.start, command.segment.stop, command.segment.rate);
            }
            break;
        }
        case MSBCommand_Sample:
            DeliverSample(command);
            // Runs however DeliverSample ended. Buffers lent to the output sample are no longer in
            // the command, so they are not released twice.
            ReleaseItemBuffers(command);
            break;
        default:
            break;
        }
    }
}

void CMSB::DeliverSample(MSBCommand& command) {
    IMediaSample* raw = nullptr;
    // May block until the downstream returns a buffer, so no lock is held here; the decommit
    // during Stop ends the wait with a failure.
    if (FAILED(m_output->GetDeliveryBuffer(&raw, nullptr, nullptr, 0)) || !raw) return;
    ComPtr<IMediaSample> out = ComPtr<IMediaSample>::Adopt(raw);
    ComPtr<IMediaSample2> out2;
    if (FAILED(out->QueryInterface(IID_IMediaSample2, out2.AsVoidOut())) || !out2) return;

    const bool lend = m_output->UsesOwnAllocator();
    if (!lend && command.sample.lActual > out->GetSize()) {
        // Never delivered cut short: the downstream's buffer is too small for it.
        InterlockedIncrement(&m_droppedSamples);
        return;
    }
    // Copied before the command's pointers are cleared below, so SetProperties still receives the
    // type. The size ends before pbBuffer, which leaves the output sample's own buffer pointer and
    // size out of the update.
    AM_SAMPLE2_PROPERTIES props = command.sample;
    props.cbData = offsetof(AM_SAMPLE2_PROPERTIES, pbBuffer);
    if (lend) {
        // The sample owns the command's buffers from here on, also on failure.
        auto* lent = static_cast<CMSBSample*>(static_cast<CMediaSample*>(raw));
        if (FAILED(lent->AttachQueuedItem(command, m_pools))) return;
        command.sample.pMediaType = nullptr;
        command.sample.pbBuffer = nullptr;
    }
    if (FAILED(out2->SetProperties(props.cbData, reinterpret_cast<const BYTE*>(&props)))) return;
    if (command.mediaTimesValid) out->SetMediaTime(&command.mediaStart, &command.mediaEnd);
    if (!lend && command.sample.lActual > 0) {
        BYTE* target = nullptr;
        if (FAILED(out->GetPointer(&target)) || !target) return;
        std::memcpy(target, command.data, static_cast<size_t>(command.sample.lActual));
    }
    if (FAILED(out->SetActualDataLength(command.sample.lActual))) return;

    // Taken only for the final call: if it were held while waiting for a buffer above, Stop would
    // wait for this lock and never reach the decommit that ends that wait.
    CAutoLock delivery(&m_deliveryLock);
    if (MayDeliver(command)) m_output->Deliver(out.Get());
}
