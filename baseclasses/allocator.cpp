/*
 * Hands out a fixed set of media samples from a free list and takes them back. Commit makes the
 * samples through Alloc, GetBuffer pops one or waits on the semaphore, and ReleaseBuffer pushes it
 * back and wakes a waiter. A decommit with samples still out is completed by the ReleaseBuffer
 * that brings back the last one. The allocator's own lock guards the list, counts and flags.
 * CMemAllocator cuts its samples from a single block and keeps it across decommits.
 */
#include "baseclasses/allocator.h"

#include <new>

// Walks the links rather than the samples, so removing the head needs no special case; a sample
// not on the list changes nothing.
void CBaseAllocator::CSampleList::Remove(CMediaSample* pSample) {
    CMediaSample** link = &m_List;
    while (*link && *link != pSample) link = &(*link)->m_pNext;
    if (*link) {
        *link = pSample->m_pNext;
        --m_nOnList;
    }
}

CBaseAllocator::CBaseAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, BOOL bEvent,
                               BOOL fEnableReleaseCallback)
    : CUnknown(pName, pUnk), m_fEnableReleaseCallback(fEnableReleaseCallback) {
    if (bEvent) {
        // Starts at zero because it counts wake-ups for waiters, not free samples.
        m_hSem = CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, nullptr);
        if (!m_hSem && phr) *phr = E_OUTOFMEMORY;
    }
}

CBaseAllocator::~CBaseAllocator() {
    if (m_pNotify) m_pNotify->Release();
    if (m_hSem) CloseHandle(m_hSem);
}

STDMETHODIMP CBaseAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IMemAllocator)) return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    if (IsEqualIID(riid, IID_IMemAllocatorCallbackTemp)) {
        return GetInterface(static_cast<IMemAllocatorCallbackTemp*>(this), ppv);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) {
    if (!pRequest || !pActual) return E_POINTER;
    CAutoLock lock(this);
    if (m_bCommitted) return VFW_E_ALREADY_COMMITTED;
    // With 4 samples made and 3 on the list, one is still out and its memory must not be laid out
    // anew.
    if (m_lAllocated != m_lFree.GetCount()) return VFW_E_BUFFERS_OUTSTANDING;
    if (pRequest->cbAlign <= 0) return VFW_E_BADALIGN;
    if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0 || pRequest->cbPrefix < 0) return E_INVALIDARG;
    *pActual = *pRequest;
    m_lCount = pRequest->cBuffers;
    m_lSize = pRequest->cbBuffer;
    m_lAlignment = pRequest->cbAlign;
    m_lPrefix = pRequest->cbPrefix;
    m_bChanged = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* pActual) {
    if (!pActual) return E_POINTER;
    CAutoLock lock(this);
    pActual->cBuffers = m_lCount;
    pActual->cbBuffer = m_lSize;
    pActual->cbAlign = m_lAlignment;
    pActual->cbPrefix = m_lPrefix;
    return S_OK;
}

// S_OK tells the derived class to build samples, S_FALSE to keep those it has. Both are success
// codes, so FAILED alone cannot tell them apart.
HRESULT CBaseAllocator::Alloc() {
    if (m_lCount <= 0 || m_lSize <= 0 || m_lAlignment <= 0) return VFW_E_SIZENOTSET;
    if (m_bChanged || m_lAllocated == 0) return S_OK;
    return S_FALSE;  // the samples made before still fit
}

STDMETHODIMP CBaseAllocator::Commit() {
    CAutoLock lock(this);
    if (m_bCommitted) return S_OK;
    if (m_bDecommitInProgress) {
        // The memory was not freed yet: take it back into use.
        m_bDecommitInProgress = FALSE;
        // The reference from the earlier Commit is still held, so no second AddRef is made.
        m_bCommitted = TRUE;
        return S_OK;
    }
    HRESULT hr = Alloc();
    if (FAILED(hr)) return hr;
    m_bCommitted = TRUE;
    // Held while committed, so that outstanding samples always have an allocator.
    AddRef();
    return S_OK;
}

STDMETHODIMP CBaseAllocator::Decommit() {
    bool release = false;
    {
        CAutoLock lock(this);
        if (!m_bCommitted) return S_OK;
        m_bCommitted = FALSE;
        if (m_lFree.GetCount() < m_lAllocated) {
            m_bDecommitInProgress = TRUE;
        } else {
            Free();
            release = true;
        }
        // Wake everyone waiting: they will see the decommit.
        if (m_lWaiting > 0) {
            // Each waiter gets a count and the number is cleared, so a later ReleaseBuffer does
            // not signal for them again.
            ReleaseSemaphore(m_hSem, m_lWaiting, nullptr);
            m_lWaiting = 0;
        }
    }
    // Must come after the lock is left: this may destroy the allocator, and the lock is part of
    // it.
    if (release) Release();
    return S_OK;
}

STDMETHODIMP CBaseAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* /*pStartTime*/,
                                       REFERENCE_TIME* /*pEndTime*/, DWORD dwFlags) {
    if (!ppBuffer) return E_POINTER;
    *ppBuffer = nullptr;
    CMediaSample* sample = nullptr;
    for (;;) {
        {
            CAutoLock lock(this);
            if (!m_bCommitted) return VFW_E_NOT_COMMITTED;
            sample = m_lFree.RemoveHead();
            if (sample) break;
            if (dwFlags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
            if (!m_hSem) return VFW_E_TIMEOUT;
            // Counted under the same lock as the empty-list check. A sample returned before the
            // wait below begins then leaves a semaphore count, and the wake-up is not lost.
            SetWaiting();
        }
        // Waits unlocked so that ReleaseBuffer can get in. A wake-up promises nothing, as another
        // caller may take the sample first, so the loop checks again.
        WaitForSingleObject(m_hSem, INFINITE);
    }
    sample->m_cRef = 1;
    *ppBuffer = sample;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::ReleaseBuffer(IMediaSample* pSample) {
    if (!pSample) return E_POINTER;
    IMemAllocatorNotifyCallbackTemp* notify = nullptr;
    bool release = false;
    {
        CAutoLock lock(this);
        m_lFree.Add(static_cast<CMediaSample*>(pSample));
        if (m_lWaiting > 0) NotifySample();
        if (m_fEnableReleaseCallback && m_pNotify) {
            notify = m_pNotify;
            // A reference of its own, since SetNotify may drop the stored one once the lock is
            // left.
            notify->AddRef();
        }
        if (m_bDecommitInProgress && m_lFree.GetCount() == m_lAllocated) {
            Free();
            m_bDecommitInProgress = FALSE;
            release = true;
        }
    }
    if (notify) {
        notify->NotifyRelease();
        notify->Release();
    }
    // Ends the reference taken by Commit; may destroy the allocator.
    if (release) Release();
    return S_OK;
}

void CBaseAllocator::NotifySample() {
    if (m_lWaiting > 0) {
        ReleaseSemaphore(m_hSem, 1, nullptr);
        --m_lWaiting;
    }
}

STDMETHODIMP CBaseAllocator::SetNotify(IMemAllocatorNotifyCallbackTemp* pNotify) {
    CAutoLock lock(this);
    // AddRef comes before Release so that setting the same callback again cannot destroy it.
    if (pNotify) pNotify->AddRef();
    if (m_pNotify) m_pNotify->Release();
    m_pNotify = pNotify;
    return S_OK;
}

// Samples not made yet count as free: with 4 requested and none made the result is 4 - (0 - 0) =
// 4; with 4 made and 1 on the list it is 4 - (4 - 1) = 1.
STDMETHODIMP CBaseAllocator::GetFreeCount(LONG* plBuffersFree) {
    if (!plBuffersFree) return E_POINTER;
    CAutoLock lock(this);
    *plBuffersFree = m_lCount - (m_lAllocated - m_lFree.GetCount());
    if (*plBuffersFree < 0) *plBuffersFree = 0;
    return S_OK;
}

CMemAllocator::CMemAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseAllocator(pName, pUnk, phr, TRUE, TRUE) {}

CMemAllocator::~CMemAllocator() {
    // Done here while Free still resolves to this class; in the base destructor it would be pure
    // virtual.
    Decommit();
    ReallyFree();
}

CUnknown* WINAPI CMemAllocator::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    HRESULT hr = S_OK;
    CUnknown* obj = new (std::nothrow) CMemAllocator(L"Memory allocator", pUnk, &hr);
    if (!obj) hr = E_OUTOFMEMORY;
    if (phr && FAILED(hr)) *phr = hr;
    return obj;
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) {
    if (!pRequest || !pActual) return E_POINTER;
    // A power of two has a single bit set: 16 & 15 is 0, while 24 & 23 is 16 and is refused.
    if (pRequest->cbAlign <= 0 || (pRequest->cbAlign & (pRequest->cbAlign - 1)) != 0) return VFW_E_BADALIGN;
    return CBaseAllocator::SetProperties(pRequest, pActual);
}

HRESULT CMemAllocator::Alloc() {
    CAutoLock lock(this);
    HRESULT hr = CBaseAllocator::Alloc();
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) return S_OK;
    ReallyFree();

    // Each sample's slot: prefix + size rounded up, so that every data start is aligned.
    long slot = m_lPrefix + m_lSize;
    long rem = slot % m_lAlignment;
    // Prefix 4, size 100 and alignment 16 give 104, remainder 8, so a slot of 112.
    if (rem) slot += m_lAlignment - rem;
    // Computed in 64 bits because slot times count can exceed 32; the extra alignment leaves room
    // for the lead-in below.
    unsigned long long total = static_cast<unsigned long long>(slot) * static_cast<unsigned long long>(m_lCount) +
                               static_cast<unsigned long long>(m_lAlignment);
    if (total > 0x7FFFFFFFull) return E_OUTOFMEMORY;
    m_pBuffer = static_cast<LPBYTE>(VirtualAlloc(nullptr, static_cast<SIZE_T>(total), MEM_COMMIT, PAGE_READWRITE));
    if (!m_pBuffer) return E_OUTOFMEMORY;

    // Data (after the prefix) starts on the alignment; the block itself is page-aligned.
    LPBYTE next = m_pBuffer;
    long lead = m_lPrefix % m_lAlignment;
    // With prefix 4 and alignment 16 the first slot starts at offset 12, so its data lies at 16
    // and, with slots of 112, the next at 128.
    if (lead) next += m_lAlignment - lead;
    for (long i = 0; i < m_lCount; ++i, next += slot) {
        HRESULT sampleHr = S_OK;
        auto* sample = new (std::nothrow) CMediaSample(L"Memory sample", this, &sampleHr, next + m_lPrefix, m_lSize);
        if (!sample) return E_OUTOFMEMORY;
        m_lFree.Add(sample);
        ++m_lAllocated;
    }
    // Cleared only when all samples exist, so after a failure the next Commit builds them from
    // scratch.
    m_bChanged = FALSE;
    return S_OK;
}

void CMemAllocator::Free() {
    // The memory is kept for a later Commit with the same properties.
}

// Deletes the samples before releasing the block their data pointers refer to.
void CMemAllocator::ReallyFree() {
    while (CMediaSample* s = m_lFree.RemoveHead()) delete s;
    m_lAllocated = 0;
    if (m_pBuffer) {
        VirtualFree(m_pBuffer, 0, MEM_RELEASE);
        m_pBuffer = nullptr;
    }
}
