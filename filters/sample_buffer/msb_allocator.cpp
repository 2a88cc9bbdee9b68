/*
 * Lends queued commands' pool buffers downstream as media samples. A free sample has no data;
 * attaching a command points it into that command's buffer and gives it a share in the pools.
 * ReleaseBuffer hands the buffers back to the pools before the sample returns to the free list.
 */
#include "filters/sample_buffer/msb_allocator.h"

#include <new>
#include <utility>

CMSBSample::CMSBSample(CBaseAllocator* allocator, HRESULT* phr)
    : CMediaSample(L"MSB sample", allocator, phr, nullptr, 0) {}

HRESULT CMSBSample::AttachQueuedItem(const MSBCommand& command, std::shared_ptr<CMSBPools> pools) {
    ReleaseQueuedItem();
    m_command = command;
    m_pools = std::move(pools);
    m_attached = true;
    return SetPointer(command.data, command.usable);
}

void CMSBSample::ReleaseQueuedItem() {
    if (m_attached && m_pools) m_pools->ReleaseItemBuffers(m_command);
    m_attached = false;
    m_pools.reset();
    SetPointer(nullptr, 0);
}

CMSBAllocator::CMSBAllocator(LPCTSTR name, HRESULT* phr) : CBaseAllocator(name, nullptr, phr, TRUE, FALSE) {}

CMSBAllocator::~CMSBAllocator() {
    // Decommit runs here, while the virtual Free still resolves to this class.
    Decommit();
    while (CMediaSample* s = m_lFree.RemoveHead()) delete s;
}

STDMETHODIMP CMSBAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) {
    if (!pRequest || !pActual) return E_POINTER;
    if (pRequest->cbAlign <= 0 || pRequest->cbAlign > kMaxMSBAlignment) return VFW_E_BADALIGN;
    return CBaseAllocator::SetProperties(pRequest, pActual);
}

STDMETHODIMP CMSBAllocator::ReleaseBuffer(IMediaSample* pSample) {
    if (!pSample) return E_POINTER;
    // Must come before the base call: once on the free list, the sample can be handed out again
    // and get a new command.
    static_cast<CMSBSample*>(static_cast<CMediaSample*>(pSample))->ReleaseQueuedItem();
    return CBaseAllocator::ReleaseBuffer(pSample);
}

HRESULT CMSBAllocator::Alloc() {
    CAutoLock lock(this);
    if (m_lCount <= 0 || m_lAlignment <= 0) return VFW_E_SIZENOTSET;
    // Counting each sample as it is added lets a later call resume after a failure: with 3 of 5
    // made, it adds 2.
    while (m_lAllocated < m_lCount) {
        HRESULT hr = S_OK;
        auto* sample = new (std::nothrow) CMSBSample(this, &hr);
        if (!sample) return E_OUTOFMEMORY;
        m_lFree.Add(sample);
        ++m_lAllocated;
    }
    m_bChanged = FALSE;
    return S_OK;
}

void CMSBAllocator::Free() {
    CAutoLock lock(this);
    while (CMediaSample* s = m_lFree.RemoveHead()) {
        delete s;
        --m_lAllocated;
    }
}
