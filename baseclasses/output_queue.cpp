/*
 * Passes samples and stream events to a downstream pin, on a worker thread or directly on the
 * caller's. In queued mode callers append items to m_queue and signal m_evWork; ThreadProc pops
 * them, gathers samples in m_batch and calls DeliverBatch. In direct mode the caller fills m_batch
 * and delivers it itself. m_cs guards the shared state and is not held while samples go
 * downstream; m_csDeliver keeps deliveries in order. Where both are needed, m_csDeliver is taken
 * first, and reversing that could deadlock.
 */
#include "baseclasses/output_queue.h"

COutputQueue::COutputQueue(IPin* pInputPin, HRESULT* phr, BOOL bAuto, BOOL bQueue, LONG lBatchSize,
                           BOOL bBatchExact, LONG lListSize, DWORD dwPriority, bool /*bFlushingOpt*/)
    : m_bQueue(bQueue), m_lBatchSize(lBatchSize < 1 ? 1 : lBatchSize), m_bBatchExact(bBatchExact) {
    HRESULT hr = S_OK;
    if (!pInputPin) {
        hr = E_POINTER;
    } else {
        m_pPin = pInputPin;
        m_pPin->AddRef();
        hr = pInputPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
        if (FAILED(hr)) m_pInputPin = nullptr;
    }
    if (SUCCEEDED(hr) && bAuto) m_bQueue = m_pInputPin->ReceiveCanBlock() == S_OK;
    if (SUCCEEDED(hr)) m_batch.reserve(static_cast<size_t>(m_lBatchSize));
    (void)lListSize;

    if (SUCCEEDED(hr) && m_bQueue) {
        if (!static_cast<HANDLE>(m_evWork)) {
            hr = E_OUTOFMEMORY;
        } else {
            DWORD id = 0;
            m_hThread.Reset(CreateThread(nullptr, 0, InitialThreadProc, this, 0, &id));
            if (!m_hThread.IsValid()) {
                hr = HRESULT_FROM_WIN32(GetLastError());
            } else {
                SetThreadPriority(m_hThread.Get(), static_cast<int>(dwPriority));
            }
        }
    }
    if (FAILED(hr) && phr) *phr = hr;
}

COutputQueue::~COutputQueue() {
    if (m_hThread.IsValid()) {
        {
            CAutoLock lock(&m_cs);
            m_bTerminate = true;
        }
        m_evWork.Set();
        // The thread uses this object and both pins, so they must outlive it. If it is inside a
        // downstream call, the wait lasts until that call returns.
        WaitForSingleObject(m_hThread.Get(), INFINITE);
    }
    {
        CAutoLock lock(&m_cs);
        FreeQueued();
    }
    if (m_pInputPin) m_pInputPin->Release();
    if (m_pPin) m_pPin->Release();
}

DWORD WINAPI COutputQueue::InitialThreadProc(LPVOID pv) {
    static_cast<COutputQueue*>(pv)->ThreadProc();
    return 0;
}

void COutputQueue::Push(const Item& item) {
    {
        CAutoLock lock(&m_cs);
        m_queue.push_back(item);
    }
    m_evWork.Set();
}

// The caller must hold m_cs. Control items carry no sample and are simply dropped.
void COutputQueue::FreeQueued() {
    for (Item& item : m_queue) {
        if (item.sample) item.sample->Release();
    }
    m_queue.clear();
    for (IMediaSample* s : m_batch) s->Release();
    m_batch.clear();
}

void COutputQueue::DeliverBatch() {
    std::vector<IMediaSample*> batch;
    {
        CAutoLock lock(&m_cs);
        // Swapping the batch out lets the downstream call run without m_cs, so BeginFlush can get
        // in while Receive blocks.
        batch.swap(m_batch);
        m_batch.reserve(static_cast<size_t>(m_lBatchSize));
        if (batch.empty()) return;
        if (m_hr != S_OK) {
            for (IMediaSample* s : batch) s->Release();
            return;
        }
    }
    HRESULT hr;
    if (batch.size() == 1) {
        hr = m_pInputPin->Receive(batch[0]);
    } else {
        long done = 0;
        hr = m_pInputPin->ReceiveMultiple(batch.data(), static_cast<long>(batch.size()), &done);
    }
    for (IMediaSample* s : batch) s->Release();
    if (hr != S_OK) {
        CAutoLock lock(&m_cs);
        // Only the first bad result is kept. One that arrives during a flush is ignored, because a
        // flushing peer refuses samples as a matter of course.
        if (!m_bFlushing && m_hr == S_OK) m_hr = hr;
    }
}

void COutputQueue::ThreadProc() {
    for (;;) {
        m_evWork.Wait();
        for (;;) {
            // Taken before the pop, so EndFlush cannot run between taking an item and delivering
            // it.
            CAutoLock deliver(&m_csDeliver);
            Item item{Kind::Exit, nullptr, 0, 0, 0.0};
            {
                CAutoLock lock(&m_cs);
                if (m_bTerminate) {
                    m_bDelivering = false;
                    return;
                }
                if (m_queue.empty()) {
                    m_bDelivering = false;
                    break;
                }
                item = m_queue.front();
                m_queue.pop_front();
                m_bDelivering = true;
                if (m_hPopEvent) SetEvent(m_hPopEvent);
                if (item.kind == Kind::Sample) {
                    m_batch.push_back(item.sample);
                    bool full = static_cast<LONG>(m_batch.size()) >= m_lBatchSize;
                    // With a batch size of 4 and 6 samples already queued, the first four go out
                    // together and the last two follow when the queue runs empty. With
                    // m_bBatchExact those two stay in m_batch until more samples fill it or an
                    // event such as end of stream pushes them out.
                    bool last = m_queue.empty() && !m_bBatchExact;
                    if (!full && !last) continue;
                }
            }
            switch (item.kind) {
            case Kind::Sample:
            case Kind::SendAnyway:
                DeliverBatch();
                break;
            case Kind::EndOfStream:
                DeliverBatch();
                m_pPin->EndOfStream();
                break;
            case Kind::NewSegment:
                DeliverBatch();
                m_pPin->NewSegment(item.tStart, item.tStop, item.dRate);
                break;
            case Kind::Reset: {
                CAutoLock lock(&m_cs);
                m_hr = S_OK;
                break;
            }
            case Kind::Exit:
                DeliverBatch();
                {
                    CAutoLock lock(&m_cs);
                    m_bDelivering = false;
                }
                return;
            }
        }
    }
}

HRESULT COutputQueue::ReceiveDirect(IMediaSample* pSample) {
    CAutoLock deliver(&m_csDeliver);
    {
        CAutoLock lock(&m_cs);
        if (m_hr != S_OK || m_bFlushing) {
            HRESULT hr = m_bFlushing && m_hr == S_OK ? S_FALSE : m_hr;
            pSample->Release();
            return hr;
        }
        m_batch.push_back(pSample);
        // With a batch size of 3, the first two calls only store their sample and return S_OK; the
        // third delivers all three and returns m_hr. m_bBatchExact plays no part here.
        if (static_cast<LONG>(m_batch.size()) < m_lBatchSize) return S_OK;
    }
    DeliverBatch();
    CAutoLock lock(&m_cs);
    return m_hr;
}

// In queued mode S_OK means accepted, not delivered; a downstream failure shows up as the result
// of a later call.
HRESULT COutputQueue::Receive(IMediaSample* pSample) {
    if (!pSample) return E_POINTER;
    if (!IsQueued()) return ReceiveDirect(pSample);
    {
        CAutoLock lock(&m_cs);
        if (m_hr != S_OK || m_bFlushing) {
            HRESULT hr = m_bFlushing && m_hr == S_OK ? S_FALSE : m_hr;
            pSample->Release();
            return hr;
        }
        m_queue.push_back(Item{Kind::Sample, pSample, 0, 0, 0.0});
    }
    m_evWork.Set();
    return S_OK;
}

HRESULT COutputQueue::ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed) {
    if (!pSamples || !nSamplesProcessed) return E_POINTER;
    *nSamplesProcessed = 0;
    HRESULT hr = S_OK;
    // The loop goes on after a refusal because Receive releases refused samples too; stopping
    // early would leak the rest. If the first of three is accepted and the other two are refused,
    // the count is 1 and the second's result is returned.
    for (long i = 0; i < nSamples; ++i) {
        HRESULT one = Receive(pSamples[i]);
        if (one == S_OK) {
            ++*nSamplesProcessed;
        } else if (hr == S_OK) {
            hr = one;
        }
    }
    return hr;
}

void COutputQueue::BeginFlush() {
    {
        CAutoLock lock(&m_cs);
        m_bFlushing = true;
        FreeQueued();
    }
    // m_csDeliver is not taken here: a thread blocked in Receive may hold it, and this call is
    // what makes the peer let go.
    m_pPin->BeginFlush();
}

void COutputQueue::EndFlush() {
    CAutoLock deliver(&m_csDeliver);
    {
        CAutoLock lock(&m_cs);
        FreeQueued();
        m_bFlushing = false;
        m_hr = S_OK;
    }
    // Still under m_csDeliver, so no new sample can reach the peer before its EndFlush.
    m_pPin->EndFlush();
}

void COutputQueue::EOS() {
    if (IsQueued()) {
        CAutoLock lock(&m_cs);
        if (m_bFlushing) return;
        m_queue.push_back(Item{Kind::EndOfStream, nullptr, 0, 0, 0.0});
        m_evWork.Set();
        return;
    }
    CAutoLock deliver(&m_csDeliver);
    {
        CAutoLock lock(&m_cs);
        if (m_bFlushing) return;
    }
    DeliverBatch();
    m_pPin->EndOfStream();
}

void COutputQueue::SendAnyway() {
    if (IsQueued()) {
        Push(Item{Kind::SendAnyway, nullptr, 0, 0, 0.0});
        return;
    }
    CAutoLock deliver(&m_csDeliver);
    DeliverBatch();
}

void COutputQueue::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    if (IsQueued()) {
        Push(Item{Kind::NewSegment, nullptr, tStart, tStop, dRate});
        return;
    }
    CAutoLock deliver(&m_csDeliver);
    // Samples gathered so far belong to the old segment and must go first.
    DeliverBatch();
    m_pPin->NewSegment(tStart, tStop, dRate);
}

void COutputQueue::Reset() {
    if (IsQueued()) {
        Push(Item{Kind::Reset, nullptr, 0, 0, 0.0});
        return;
    }
    CAutoLock lock(&m_cs);
    m_hr = S_OK;
}

BOOL COutputQueue::IsIdle() {
    CAutoLock lock(&m_cs);
    return m_queue.empty() && m_batch.empty() && !m_bDelivering;
}

LONG COutputQueue::WaitingSamples() {
    CAutoLock lock(&m_cs);
    // Samples swapped out by DeliverBatch no longer count. Two in m_batch plus three samples and
    // an end of stream in m_queue give 5.
    LONG count = static_cast<LONG>(m_batch.size());
    for (const Item& item : m_queue) count += item.kind == Kind::Sample ? 1 : 0;
    return count;
}

void COutputQueue::SetPopEvent(HANDLE hEvent) {
    CAutoLock lock(&m_cs);
    m_hPopEvent = hEvent;
}
