// IAMStreamControl for a pin: timed start and stop without blocking the stream.
#pragma once

#include "baseclasses/locks.h"

// Mixed into a pin next to CBasePin; the pin's DECLARE_IUNKNOWN supplies IUnknown.
// Samples are judged against the requested reference times as they arrive: before
// the start or after the stop they are to be discarded. Nothing waits.
class CBaseStreamControl : public IAMStreamControl {
public:
    enum StreamControlState { STREAM_FLOWING = 0x1000, STREAM_DISCARDING };

    explicit CBaseStreamControl(HRESULT* phr = nullptr);
    virtual ~CBaseStreamControl();
    CBaseStreamControl(const CBaseStreamControl&) = delete;
    CBaseStreamControl& operator=(const CBaseStreamControl&) = delete;

    // The clock is referenced; the sink is not (the graph outlives the pin's membership).
    void SetSyncSource(IReferenceClock* pRefClock);
    void SetFilterGraph(IMediaEventSink* pSink);
    void NotifyFilterState(FILTER_STATE new_state, REFERENCE_TIME tStart = 0);

    // Decides for one sample and sends EC_STREAM_CONTROL_STARTED/STOPPED when a
    // pending start or stop takes effect.
    StreamControlState CheckStreamState(IMediaSample* pSample);
    void Flushing(BOOL bInProgress);

    // IAMStreamControl. A NULL time acts at once; MAX_TIME cancels the request.
    STDMETHODIMP StopAt(const REFERENCE_TIME* ptStop, BOOL bSendExtra, DWORD dwCookie) override;
    STDMETHODIMP StartAt(const REFERENCE_TIME* ptStart, DWORD dwCookie) override;
    STDMETHODIMP GetInfo(AM_STREAM_INFO* pInfo) override;

private:
    void Send(long code, DWORD cookie);
    // Reference time of the sample's start, or of now without one; FALSE when unknown.
    bool SampleReferenceTime(IMediaSample* pSample, REFERENCE_TIME* prt);

    CCritSec m_CritSec;
    IReferenceClock* m_pRefClock = nullptr;
    IMediaEventSink* m_pSink = nullptr;
    FILTER_STATE m_FilterState = State_Stopped;
    REFERENCE_TIME m_tRunStart = 0;

    StreamControlState m_StreamState = STREAM_FLOWING;
    REFERENCE_TIME m_tStartTime = MAX_TIME;  // pending start, MAX_TIME for none
    DWORD m_dwStartCookie = 0;
    REFERENCE_TIME m_tStopTime = MAX_TIME;  // pending stop, MAX_TIME for none
    DWORD m_dwStopCookie = 0;
    BOOL m_bStopSendExtra = FALSE;
    BOOL m_bIsFlushing = FALSE;
};
