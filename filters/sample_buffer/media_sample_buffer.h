// The Media Sample Buffer filter: copies every sample into a pool of its own, queues it and
// delivers it from its own thread, so that a slow downstream does not stall the upstream.
#pragma once

#include <atomic>
#include <memory>

#include "baseclasses/streams.h"
#include "filters/sample_buffer/msb_buffer_pool.h"
#include "shared/msb_config.h"

class CMSB;

class CMSBInputPin : public CBaseInputPin {
public:
    CMSBInputPin(CMSB* filter, CCritSec* lock, HRESULT* phr);

    // Every type.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // Reconnects a connected output whose type differs from the new input type.
    HRESULT CompleteConnect(IPin* pReceivePin) override;

    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    const CMediaType& CurrentType() const { return m_mt; }

private:
    CMSB* const m_msb;
};

class CMSBOutputPin : public CBaseOutputPin {
public:
    CMSBOutputPin(CMSB* filter, CCritSec* lock, HRESULT* phr);

    // Whatever the upstream output accepts; while running, only the current type.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // The upstream output's types.
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    // The own allocator first (pool buffers lent downstream); else, for fixed-size types,
    // the downstream's or a standard one, into which each sample is copied.
    HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT InitAllocator(IMemAllocator** ppAlloc) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;

    bool UsesOwnAllocator() const { return m_ownAllocator; }
    const CMediaType& CurrentType() const { return m_mt; }
    const ALLOCATOR_PROPERTIES& Negotiated() const { return m_negotiated; }

private:
    CMSB* const m_msb;
    bool m_ownAllocator = false;
    bool m_standardAllocator = false;  // InitAllocator makes a standard one (copy mode)
    ALLOCATOR_PROPERTIES m_negotiated = {};
};

class CMSB : public CBaseFilter, public IMSBConfig {
    friend class CMSBInputPin;
    friend class CMSBOutputPin;

public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    CMSB(LPUNKNOWN pUnk, HRESULT* phr);
    ~CMSB() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;

    // The first Pause with a connected input makes the queue, the pools and the thread.
    STDMETHODIMP Pause() override;
    // Returns once a delivery under way has ended; stopped, the thread delivers nothing.
    STDMETHODIMP Stop() override;

    // IMSBConfig
    STDMETHODIMP GetParameter(int code, int* value) override;
    STDMETHODIMP SetParameter(int code, int value) override;
    STDMETHODIMP Flush(int reserved) override;

    // Pool buffer count for a budget and a sample size (0: variable-size samples).
    static int PoolBufferCount(LONG budget, ULONG sampleSize, LONG maxBuffers);

private:
    HRESULT CreateStreamingObjects(int buffers);
    // generation: the queue's flush generation read before the streaming checks.
    HRESULT QueueSample(IMediaSample* sample, ULONG generation);
    HRESULT EnqueueCommand(const MSBCommand& command, ULONG generation);
    ULONG QueueGeneration() { return m_queue ? m_queue->Generation() : 0; }
    void ReleaseItemBuffers(MSBCommand& command) {
        if (m_pools) m_pools->ReleaseItemBuffers(command);
    }
    void EmptyQueue();
    bool CopyTypeIntoPool(const AM_MEDIA_TYPE* source, AM_MEDIA_TYPE** copy);
    void BeginFlushQueue();
    void EndFlushQueue();

    static DWORD WINAPI DeliveryThreadStart(LPVOID self);
    void DeliveryThreadProc();
    void DeliverSample(MSBCommand& command);
    // Under the delivery lock: the command is still wanted downstream.
    bool MayDeliver(const MSBCommand& command) { return m_deliveryOpen && m_queue->IsCurrent(command.generation); }

    CCritSec m_filterLock;
    CCritSec m_receiveLock;
    CCritSec m_deliveryLock;  // held by the thread around each delivery; flushes wait for it
    CMSBInputPin* m_input = nullptr;
    CMSBOutputPin* m_output = nullptr;

    std::unique_ptr<CMSBCommandQueue> m_queue;
    std::shared_ptr<CMSBPools> m_pools;
    CHandleOwner m_deliveryEvent;
    CHandleOwner m_thread;
    std::atomic<bool> m_endThread{false};  // set once, by the destructor; the thread then ends
    bool m_deliveryOpen = false;  // paused or running; under the delivery lock

    LONG m_maxBuffers = 100;
    LONG m_bufferBudget = 100000000;
    volatile LONG m_droppedSamples = 0;
    volatile LONG m_waitWhenFull = 1;
};
