/*
 * Answers a graph manager's seeking calls from a few stored values instead of a stream.
 * SetPositions stores absolute positions and appends each current one to a list, which a test
 * reads through Positions(). SetTimeFormat only flips a flag between media time and frames; stored
 * numbers are never converted, so a recorded position has to be read in the format set when it
 * came. Positions and flag share m_positionsLock, because the graph and the test may call from
 * different threads.
 */
#include "seek_recorder.h"

namespace {
const CLSID CLSID_SeekRecorder = {0x5d1c0a03, 0x7b42, 0x4e1a, {0x9a, 0x51, 0x3c, 0x2e, 0x30, 0x00, 0x00, 0x01}};
}

SeekRecorder::SeekRecorder() : CBaseFilter(L"Seek Recorder", nullptr, &m_lock, CLSID_SeekRecorder) {}

SeekRecorder* SeekRecorder::Create() {
    SeekRecorder* recorder = new SeekRecorder;
    // A new base class object starts with a count of 0, so this gives the caller the one reference
    // it must release.
    recorder->NonDelegatingAddRef();
    return recorder;
}

STDMETHODIMP SeekRecorder::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    // The cast picks the right base of the multiple inheritance, and GetInterface adds the
    // reference for the caller. Without these two lines the graph could not discover the seeking
    // and renderer roles.
    if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    if (riid == IID_IAMFilterMiscFlags) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

std::vector<LONGLONG> SeekRecorder::Positions() {
    // Returns a copy made under the lock, so a later seek can't change it in the caller's hands.
    CAutoLock guard(&m_positionsLock);
    return m_positions;
}

STDMETHODIMP SeekRecorder::GetCapabilities(DWORD* capabilities) {
    if (!capabilities) return E_POINTER;
    *capabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                    AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
    return S_OK;
}
STDMETHODIMP SeekRecorder::CheckCapabilities(DWORD* capabilities) {
    if (!capabilities) return E_POINTER;
    DWORD own = 0;
    GetCapabilities(&own);
    *capabilities &= own;
    return S_OK;
}
STDMETHODIMP SeekRecorder::IsFormatSupported(const GUID* format) {
    // A null format counts as unsupported and gives S_FALSE, not a pointer error.
    return format && (*format == TIME_FORMAT_MEDIA_TIME || *format == TIME_FORMAT_FRAME) ? S_OK : S_FALSE;
}
STDMETHODIMP SeekRecorder::QueryPreferredFormat(GUID* format) {
    if (!format) return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}
STDMETHODIMP SeekRecorder::GetTimeFormat(GUID* format) {
    if (!format) return E_POINTER;
    CAutoLock guard(&m_positionsLock);
    *format = m_frames ? TIME_FORMAT_FRAME : TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}
STDMETHODIMP SeekRecorder::IsUsingTimeFormat(const GUID* format) {
    if (!format) return E_POINTER;
    CAutoLock guard(&m_positionsLock);
    return *format == (m_frames ? TIME_FORMAT_FRAME : TIME_FORMAT_MEDIA_TIME) ? S_OK : S_FALSE;
}
STDMETHODIMP SeekRecorder::SetTimeFormat(const GUID* format) {
    if (!format || IsFormatSupported(format) != S_OK) return E_INVALIDARG;
    CAutoLock guard(&m_positionsLock);
    // Current and stop position keep their numbers, whatever unit they were given in.
    m_frames = *format == TIME_FORMAT_FRAME;
    return S_OK;
}
bool SeekRecorder::UsingFrames() {
    CAutoLock guard(&m_positionsLock);
    return m_frames;
}
STDMETHODIMP SeekRecorder::GetDuration(LONGLONG* duration) {
    if (!duration) return E_POINTER;
    *duration = kDuration;
    return S_OK;
}
STDMETHODIMP SeekRecorder::GetStopPosition(LONGLONG* stop) {
    if (!stop) return E_POINTER;
    CAutoLock guard(&m_positionsLock);
    *stop = m_stop;
    return S_OK;
}
STDMETHODIMP SeekRecorder::GetCurrentPosition(LONGLONG* current) {
    if (!current) return E_POINTER;
    CAutoLock guard(&m_positionsLock);
    *current = m_current;
    return S_OK;
}
STDMETHODIMP SeekRecorder::ConvertTimeFormat(LONGLONG* target, const GUID*, LONGLONG source, const GUID*) {
    if (!target) return E_POINTER;
    *target = source;
    return S_OK;
}
STDMETHODIMP SeekRecorder::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
    CAutoLock guard(&m_positionsLock);
    // Relative, incremental or absent positioning is ignored, yet the call still succeeds. An
    // absolute current position of 5000000 with no positioning bits for the stop appends 5000000
    // and leaves m_stop alone. Repeated positions are recorded each time, and none is checked
    // against kDuration.
    if (current && (currentFlags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_AbsolutePositioning) {
        m_current = *current;
        m_positions.push_back(*current);
    }
    if (stop && (stopFlags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_AbsolutePositioning) m_stop = *stop;
    return S_OK;
}
STDMETHODIMP SeekRecorder::GetPositions(LONGLONG* current, LONGLONG* stop) {
    CAutoLock guard(&m_positionsLock);
    // Either pointer may be null when the caller wants just one value.
    if (current) *current = m_current;
    if (stop) *stop = m_stop;
    return S_OK;
}
STDMETHODIMP SeekRecorder::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
    if (earliest) *earliest = 0;
    if (latest) *latest = kDuration;
    return S_OK;
}
// Only normal speed is accepted, which keeps GetRate's fixed answer true.
STDMETHODIMP SeekRecorder::SetRate(double rate) { return rate == 1.0 ? S_OK : E_INVALIDARG; }
STDMETHODIMP SeekRecorder::GetRate(double* rate) {
    if (!rate) return E_POINTER;
    *rate = 1.0;
    return S_OK;
}
STDMETHODIMP SeekRecorder::GetPreroll(LONGLONG* preroll) {
    if (!preroll) return E_POINTER;
    *preroll = 0;
    return S_OK;
}
