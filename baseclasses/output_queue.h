// Delivery queue in front of a downstream input pin, with its own thread.
#pragma once

#include <deque>
#include <vector>

#include "baseclasses/locks.h"

const LONG DEFAULTCACHE = 10;

// Samples, end of stream and new segment are delivered in the order they were queued.
// After the downstream answers anything but S_OK, queued and new samples are released
// and Receive answers that result, until EndFlush or Reset.
class COutputQueue {
public:
    // pInputPin: the connected downstream pin. bAuto: queue only when its ReceiveCanBlock
    // answers S_OK; otherwise bQueue decides. lBatchSize: samples per ReceiveMultiple;
    // bBatchExact: deliver only full batches (or on EOS, new segment, SendAnyway).
    // lListSize is a capacity hint; the queue itself is not bounded.
    COutputQueue(IPin* pInputPin, HRESULT* phr, BOOL bAuto = TRUE, BOOL bQueue = TRUE, LONG lBatchSize = 1,
                 BOOL bBatchExact = FALSE, LONG lListSize = DEFAULTCACHE, DWORD dwPriority = THREAD_PRIORITY_NORMAL,
                 bool bFlushingOpt = false);
    // Ends the thread after the delivery in progress; what is still queued is released.
    ~COutputQueue();
    COutputQueue(const COutputQueue&) = delete;
    COutputQueue& operator=(const COutputQueue&) = delete;

    // Drops every queued sample and passes BeginFlush downstream at once.
    void BeginFlush();
    // Waits for a delivery in progress, clears the error state, then EndFlush downstream.
    void EndFlush();
    void EOS();
    // Delivers a partial batch now.
    void SendAnyway();
    void NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    // Takes over the caller's reference to pSample.
    HRESULT Receive(IMediaSample* pSample);
    HRESULT ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed);

    // Clears the error state once everything queued before has been handled.
    void Reset();
    BOOL IsIdle();
    // Samples handed to the queue that its thread has not yet passed downstream.
    LONG WaitingSamples();
    // Signalled each time the thread takes an item off the queue.
    void SetPopEvent(HANDLE hEvent);

private:
    enum class Kind { Sample, EndOfStream, NewSegment, SendAnyway, Reset, Exit };
    struct Item {
        Kind kind;
        IMediaSample* sample;
        REFERENCE_TIME tStart;
        REFERENCE_TIME tStop;
        double dRate;
    };

    static DWORD WINAPI InitialThreadProc(LPVOID pv);
    void ThreadProc();
    void Push(const Item& item);
    // Delivers m_batch (taken under m_cs); called with m_csDeliver held.
    void DeliverBatch();
    void FreeQueued();
    bool IsQueued() const { return m_bQueue; }
    // Direct (unqueued) delivery of one sample on the caller's thread.
    HRESULT ReceiveDirect(IMediaSample* pSample);

    IPin* m_pPin = nullptr;
    IMemInputPin* m_pInputPin = nullptr;
    BOOL m_bQueue;
    LONG m_lBatchSize;
    BOOL m_bBatchExact;

    CCritSec m_cs;         // queue, batch, flags
    CCritSec m_csDeliver;  // held by whoever talks to the downstream pin in order
    std::deque<Item> m_queue;
    std::vector<IMediaSample*> m_batch;
    HRESULT m_hr = S_OK;
    bool m_bFlushing = false;
    bool m_bDelivering = false;
    bool m_bTerminate = false;
    HANDLE m_hPopEvent = nullptr;

    CAMEvent m_evWork;
    CHandleOwner m_hThread;
};
