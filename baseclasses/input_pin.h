// Input pin base: IMemInputPin, allocator hand-over and streaming checks.
#pragma once

#include "baseclasses/base_pin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);
    ~CBaseInputPin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMemInputPin
    // A standard memory allocator (CLSID_MemoryAllocator) unless one was notified.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    // Checks the streaming state (CheckStreaming's answer unless S_OK), fills
    // m_SampleProps and rejects an attached media type that CheckMediaType refuses.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed) override;
    // S_OK unless every connected output of the filter says its downstream never blocks.
    STDMETHODIMP ReceiveCanBlock() override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;

    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    // IQualityControl
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;

    HRESULT BreakConnect() override;
    // Decommits the allocator and clears the flushing and run-time error flags.
    HRESULT Inactive() override;

    BOOL IsReadOnly() const { return m_bReadOnly; }
    BOOL IsFlushing() const { return m_bFlushing; }

    // VFW_E_NOT_CONNECTED, VFW_E_WRONG_STATE (stopped), S_FALSE (flushing),
    // VFW_E_RUNTIME_ERROR, or S_OK.
    virtual HRESULT CheckStreaming();

    // Passes a quality message to the sink, or upstream.
    HRESULT PassNotify(Quality& q);

    AM_SAMPLE2_PROPERTIES* SampleProps() { return &m_SampleProps; }

protected:
    IMemAllocator* m_pAllocator = nullptr;
    BYTE m_bReadOnly = FALSE;
    BYTE m_bFlushing = FALSE;
    AM_SAMPLE2_PROPERTIES m_SampleProps;

private:
    // Type copy of the last sample when it had no IMediaSample2 (owned).
    AM_MEDIA_TYPE* m_pSampleTypeCopy = nullptr;
};

// CoCreateInstance of the standard memory allocator.
STDAPI CreateMemoryAllocator(IMemAllocator** ppAllocator);
