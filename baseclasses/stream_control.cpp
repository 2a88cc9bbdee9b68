/*
 * Keeps one pending start time and one pending stop time for a stream and turns them into a flow
 * or discard decision per sample. StartAt and StopAt store a request or act at once, and
 * CheckStreamState later compares the sample's reference time with what is stored, changes state
 * and notifies the sink. MAX_TIME marks an empty slot. The state is guarded by m_CritSec, which is
 * still held while Send calls the sink.
 */
#include "baseclasses/stream_control.h"

CBaseStreamControl::CBaseStreamControl(HRESULT* /*phr*/) {}

CBaseStreamControl::~CBaseStreamControl() {
    if (m_pRefClock) m_pRefClock->Release();
}

void CBaseStreamControl::SetSyncSource(IReferenceClock* pRefClock) {
    CAutoLock lock(&m_CritSec);
    // The new reference is taken before the old one is dropped, so passing the clock already held
    // cannot destroy it in between.
    if (pRefClock) pRefClock->AddRef();
    if (m_pRefClock) m_pRefClock->Release();
    m_pRefClock = pRefClock;
}

void CBaseStreamControl::SetFilterGraph(IMediaEventSink* pSink) {
    CAutoLock lock(&m_CritSec);
    m_pSink = pSink;
}

void CBaseStreamControl::NotifyFilterState(FILTER_STATE new_state, REFERENCE_TIME tStart) {
    CAutoLock lock(&m_CritSec);
    m_FilterState = new_state;
    if (new_state == State_Running) m_tRunStart = tStart;
}

void CBaseStreamControl::Flushing(BOOL bInProgress) {
    CAutoLock lock(&m_CritSec);
    m_bIsFlushing = bInProgress;
}

void CBaseStreamControl::Send(long code, DWORD cookie) {
    if (m_pSink) m_pSink->Notify(code, reinterpret_cast<LONG_PTR>(this), cookie);
}

bool CBaseStreamControl::SampleReferenceTime(IMediaSample* pSample, REFERENCE_TIME* prt) {
    REFERENCE_TIME start = 0, stop = 0;
    // Sample times are relative to the start of the run, so a sample at 500 in a run started at
    // 10000 is judged as 10500. A sample without a time falls back to the clock.
    if (pSample && SUCCEEDED(pSample->GetTime(&start, &stop))) {
        *prt = start + m_tRunStart;
        return true;
    }
    if (m_pRefClock && SUCCEEDED(m_pRefClock->GetTime(prt))) return true;
    return false;
}

CBaseStreamControl::StreamControlState CBaseStreamControl::CheckStreamState(IMediaSample* pSample) {
    CAutoLock lock(&m_CritSec);
    if (m_tStartTime == MAX_TIME && m_tStopTime == MAX_TIME) return m_StreamState;

    REFERENCE_TIME rt = 0;
    if (!SampleReferenceTime(pSample, &rt)) return m_StreamState;

    // Apply the pending request that comes first in time, then the other one.
    for (int step = 0; step < 2; ++step) {
        bool startDue = m_tStartTime != MAX_TIME && rt >= m_tStartTime;
        bool stopDue = m_tStopTime != MAX_TIME && rt >= m_tStopTime;
        // With both due, the earlier goes first: start 100, stop 200 and a sample at 250 give a
        // started event, then a stopped event in the second step. Equal times count as start
        // before stop.
        if (startDue && (!stopDue || m_tStartTime <= m_tStopTime)) {
            m_tStartTime = MAX_TIME;
            if (m_StreamState != STREAM_FLOWING) {
                m_StreamState = STREAM_FLOWING;
                Send(EC_STREAM_CONTROL_STARTED, m_dwStartCookie);
            }
        } else if (stopDue) {
            m_tStopTime = MAX_TIME;
            if (m_StreamState != STREAM_DISCARDING) {
                m_StreamState = STREAM_DISCARDING;
                Send(EC_STREAM_CONTROL_STOPPED, m_dwStopCookie);
                // The sample that crosses the stop still goes when asked for.
                if (m_bStopSendExtra) return STREAM_FLOWING;
            }
        }
    }
    return m_StreamState;
}

STDMETHODIMP CBaseStreamControl::StopAt(const REFERENCE_TIME* ptStop, BOOL bSendExtra, DWORD dwCookie) {
    CAutoLock lock(&m_CritSec);
    // Cancelling leaves the earlier cookie and send-extra flag in place.
    if (ptStop && *ptStop == MAX_TIME) {
        m_tStopTime = MAX_TIME;
        return S_OK;
    }
    m_dwStopCookie = dwCookie;
    m_bStopSendExtra = bSendExtra;
    if (!ptStop) {
        m_tStopTime = MAX_TIME;
        // An immediate stop also drops a pending start, whereas an immediate start leaves a
        // pending stop alone.
        m_tStartTime = MAX_TIME;
        if (m_StreamState != STREAM_DISCARDING) {
            m_StreamState = STREAM_DISCARDING;
            Send(EC_STREAM_CONTROL_STOPPED, dwCookie);
        }
        return S_OK;
    }
    m_tStopTime = *ptStop;
    return S_OK;
}

STDMETHODIMP CBaseStreamControl::StartAt(const REFERENCE_TIME* ptStart, DWORD dwCookie) {
    CAutoLock lock(&m_CritSec);
    if (ptStart && *ptStart == MAX_TIME) {
        m_tStartTime = MAX_TIME;
        return S_OK;
    }
    m_dwStartCookie = dwCookie;
    if (!ptStart) {
        m_tStartTime = MAX_TIME;
        if (m_StreamState != STREAM_FLOWING) {
            m_StreamState = STREAM_FLOWING;
            Send(EC_STREAM_CONTROL_STARTED, dwCookie);
        }
        return S_OK;
    }
    m_tStartTime = *ptStart;
    return S_OK;
}

STDMETHODIMP CBaseStreamControl::GetInfo(AM_STREAM_INFO* pInfo) {
    if (!pInfo) return E_POINTER;
    CAutoLock lock(&m_CritSec);
    // An empty slot is reported as 0, so the DEFINED flags are what tell it from a real time of 0.
    pInfo->tStart = m_tStartTime == MAX_TIME ? 0 : m_tStartTime;
    pInfo->tStop = m_tStopTime == MAX_TIME ? 0 : m_tStopTime;
    pInfo->dwStartCookie = m_dwStartCookie;
    pInfo->dwStopCookie = m_dwStopCookie;
    pInfo->dwFlags = 0;
    if (m_tStartTime != MAX_TIME) pInfo->dwFlags |= AM_STREAM_INFO_START_DEFINED;
    if (m_tStopTime != MAX_TIME) pInfo->dwFlags |= AM_STREAM_INFO_STOP_DEFINED;
    if (m_bStopSendExtra) pInfo->dwFlags |= AM_STREAM_INFO_STOP_SEND_EXTRA;
    if (m_StreamState == STREAM_DISCARDING) pInfo->dwFlags |= AM_STREAM_INFO_DISCARDING;
    return S_OK;
}
