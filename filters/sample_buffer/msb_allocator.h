// The Media Sample Buffer's own allocator: samples without memory that lend pool buffers.
#pragma once

#include <memory>

#include "baseclasses/streams.h"
#include "filters/sample_buffer/msb_buffer_pool.h"

// A sample that carries one queued command; its data is the command's pool buffer.
class CMSBSample : public CMediaSample {
public:
    CMSBSample(CBaseAllocator* allocator, HRESULT* phr);

    // The sample takes over the command's buffers and points at its data.
    HRESULT AttachQueuedItem(const MSBCommand& command, std::shared_ptr<CMSBPools> pools);
    // Gives the attached buffers back to their pools.
    void ReleaseQueuedItem();

private:
    MSBCommand m_command{};
    bool m_attached = false;
    std::shared_ptr<CMSBPools> m_pools;
};

class CMSBAllocator : public CBaseAllocator {
public:
    CMSBAllocator(LPCTSTR name, HRESULT* phr);
    ~CMSBAllocator() override;

    // Takes count, size, alignment and prefix as asked; VFW_E_BADALIGN for an alignment
    // outside 1..kMaxMSBAlignment (powers of two or not).
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* pSample) override;

protected:
    // The samples have no memory, so a size of 0 (variable-size types) is fine.
    HRESULT Alloc() override;
    void Free() override;
};
