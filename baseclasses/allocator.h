// Allocators: the free list, commit/decommit and blocking GetBuffer; a heap-backed one.
#pragma once

#include "baseclasses/locks.h"
#include "baseclasses/media_sample.h"
#include "baseclasses/unknown.h"

// Samples wait on a free list; GetBuffer blocks until one comes back unless
// AM_GBF_NOWAIT is given. Decommit with samples still out frees the memory when the
// last one returns; waiting GetBuffer calls then fail with VFW_E_NOT_COMMITTED.
class CBaseAllocator : public CUnknown, public IMemAllocatorCallbackTemp, public CCritSec {
public:
    CBaseAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, BOOL bEvent = TRUE,
                   BOOL fEnableReleaseCallback = FALSE);
    ~CBaseAllocator() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // VFW_E_ALREADY_COMMITTED while committed, VFW_E_BUFFERS_OUTSTANDING while samples
    // are out, VFW_E_BADALIGN for an alignment of 0.
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                           DWORD dwFlags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* pBuffer) override;

    // IMemAllocatorCallbackTemp
    STDMETHODIMP SetNotify(IMemAllocatorNotifyCallbackTemp* pNotify) override;
    STDMETHODIMP GetFreeCount(LONG* plBuffersFree) override;

    void NotifySample();
    void SetWaiting() { ++m_lWaiting; }

protected:
    class CSampleList {
    public:
        CMediaSample* Head() const { return m_List; }
        static CMediaSample* Next(CMediaSample* pSample) { return pSample->m_pNext; }
        int GetCount() const { return m_nOnList; }
        void Add(CMediaSample* pSample) {
            pSample->m_pNext = m_List;
            m_List = pSample;
            ++m_nOnList;
        }
        CMediaSample* RemoveHead() {
            CMediaSample* s = m_List;
            if (s) {
                m_List = s->m_pNext;
                --m_nOnList;
            }
            return s;
        }
        void Remove(CMediaSample* pSample);

    private:
        CMediaSample* m_List = nullptr;
        int m_nOnList = 0;
    };

    // Makes the samples (m_lCount of m_lSize bytes); the base checks the properties.
    virtual HRESULT Alloc();
    // Deletes the samples; called when decommitted and every sample is back.
    virtual void Free() = 0;

    CSampleList m_lFree;
    HANDLE m_hSem = nullptr;  // one count per sample returned while someone waits
    long m_lWaiting = 0;
    long m_lCount = 0;
    long m_lAllocated = 0;
    long m_lSize = 0;
    long m_lAlignment = 0;
    long m_lPrefix = 0;
    BOOL m_bChanged = FALSE;
    BOOL m_bCommitted = FALSE;
    BOOL m_bDecommitInProgress = FALSE;
    IMemAllocatorNotifyCallbackTemp* m_pNotify = nullptr;
    BOOL m_fEnableReleaseCallback;
};

// Allocator with one heap block for all its samples, aligned and prefixed as asked.
class CMemAllocator : public CBaseAllocator {
public:
    CMemAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    ~CMemAllocator() override;

    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    // Alignment must be a power of two.
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;

protected:
    HRESULT Alloc() override;
    void Free() override;
    void ReallyFree();

    LPBYTE m_pBuffer = nullptr;
};
