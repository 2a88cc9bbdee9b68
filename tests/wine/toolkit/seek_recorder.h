// Test filter without pins that a graph manager counts as a renderer and seeks: it records every
// position it is given and reports a fixed duration. It seeks in media time and in frames.
#pragma once

#include <vector>

#include "baseclasses/streams.h"

class SeekRecorder : public CBaseFilter, public IMediaSeeking, public IAMFilterMiscFlags {
public:
    static constexpr LONGLONG kDuration = 100000000;  // 10 s

    // Made with a reference for the caller.
    static SeekRecorder* Create();

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }

    // The current positions given so far, each in the time format set when it came.
    std::vector<LONGLONG> Positions();
    bool UsingFrames();

    STDMETHODIMP GetCapabilities(DWORD* capabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* capabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* format) override;
    STDMETHODIMP QueryPreferredFormat(GUID* format) override;
    STDMETHODIMP GetTimeFormat(GUID* format) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* format) override;
    STDMETHODIMP SetTimeFormat(const GUID* format) override;
    STDMETHODIMP GetDuration(LONGLONG* duration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                   const GUID* sourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
    STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    STDMETHODIMP SetRate(double rate) override;
    STDMETHODIMP GetRate(double* rate) override;
    STDMETHODIMP GetPreroll(LONGLONG* preroll) override;

private:
    SeekRecorder();

    CCritSec m_lock;
    CCritSec m_positionsLock;
    std::vector<LONGLONG> m_positions;
    LONGLONG m_current = 0;
    LONGLONG m_stop = kDuration;
    bool m_frames = false;
};
