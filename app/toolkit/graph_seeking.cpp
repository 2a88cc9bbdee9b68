// TGraph: positions, seeking and frame steps.
#include <cmath>

#include "app/toolkit/debug_log.h"
#include "app/toolkit/graph.h"

// Throws instead of returning a flag, so a caller can use MediaSeeking without a test right after
// it. StepFrames and CanStepBackward do not call it: for them a missing interface means nothing to
// do or false.
void TGraph::RequireMediaSeeking() {
    if (!MediaSeeking) throw EMediaSeekingInterface();
}

namespace {

// E is the exception type of the calling method, so a failed format change is reported as that
// caller's own error. The position and duration methods set the format on each call because
// StepFrames can leave the interface counting frames; without this a position could come back as a
// frame number instead of 100 ns units.
template <typename E>
void SetMediaTime(IMediaSeeking* seeking) {
    if (FAILED(seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME))) throw E(L"Could not set time format!");
}

}  // namespace

int64_t TGraph::GetCurrentPosition() {
    RequireMediaSeeking();
    SetMediaTime<EGetPosition>(MediaSeeking.Get());
    LONGLONG current = 0, stop = 0;
    if (FAILED(MediaSeeking->GetPositions(&current, &stop))) throw EGetPosition(L"Could not get current position!");
    return current;
}

// A failed format change throws, but a refused seek is only written to the debug log, so a normal
// return does not prove that the position changed.
void TGraph::SetCurrentPosition(int64_t position) {
    RequireMediaSeeking();
    SetMediaTime<ESetPosition>(MediaSeeking.Get());
    DebugOut(L"Seeking to " + std::to_wstring(position) + L"...");
    // SetPositions takes a pointer to a modifiable value, hence the local copy.
    // AM_SEEKING_NoPositioning leaves the stop position as it is.
    LONGLONG current = position;
    if (FAILED(MediaSeeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning)))
        DebugOut(L"Could not set current position!");
}

int64_t TGraph::GetStopPosition() {
    RequireMediaSeeking();
    SetMediaTime<EGetPosition>(MediaSeeking.Get());
    LONGLONG current = 0, stop = 0;
    if (FAILED(MediaSeeking->GetPositions(&current, &stop))) throw EGetPosition(L"Could not get stop position!");
    return stop;
}

void TGraph::SetStopPosition(int64_t position) {
    RequireMediaSeeking();
    SetMediaTime<ESetPosition>(MediaSeeking.Get());
    LONGLONG stop = position;
    // The mirror of SetCurrentPosition: the current position stays and the stop position moves,
    // but here a refusal throws.
    if (FAILED(MediaSeeking->SetPositions(nullptr, AM_SEEKING_NoPositioning, &stop, AM_SEEKING_AbsolutePositioning)))
        throw ESetPosition(L"Could not set stop position!");
}

int64_t TGraph::GetDuration() {
    RequireMediaSeeking();
    SetMediaTime<EGetDuration>(MediaSeeking.Get());
    LONGLONG duration = 0;
    if (FAILED(MediaSeeking->GetDuration(&duration))) throw EGetDuration(L"Could not get duration!");
    return duration;
}

std::wstring TGraph::GetCurrentPositionText() { return ReferenceTimeToText(GetCurrentPosition()); }
std::wstring TGraph::GetDurationText() { return ReferenceTimeToText(GetDuration()); }

// Moves by a signed number of frames with a seek. It prefers media time and counts in frames only
// when the frame duration is unknown or media time is unsupported. Once media time is chosen, a
// failure throws and does not fall through to the frame path.
void TGraph::StepFrames(int frames) {
    if (!BasicVideo || !MediaSeeking) return;
    REFTIME frameTime = 0;
    if (SUCCEEDED(BasicVideo->get_AvgTimePerFrame(&frameTime)) && frameTime > 0.0 &&
        MediaSeeking->IsFormatSupported(&TIME_FORMAT_MEDIA_TIME) == S_OK) {
        SetMediaTime<EMediaSeeking>(MediaSeeking.Get());
        LONGLONG current = 0, stop = 0;
        if (FAILED(MediaSeeking->GetPositions(&current, &stop))) throw EMediaSeeking(L"Could not get current position!");
        // frameTime is in seconds and a position in 100 ns units. At 25 frames per second one step
        // is 1 * 0.04 * 10000000 = 400000 units, and -1 gives -400000.
        LONGLONG target = current + std::llround(frames * frameTime * 10000000.0);
        if (FAILED(MediaSeeking->SetPositions(&target, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame,
                                              nullptr, AM_SEEKING_NoPositioning)))
            throw EMediaSeeking(L"Could not set current position!");
        return;
    }
    // With the frame format set, positions are frame numbers, so the step count is added
    // unconverted.
    if (FAILED(MediaSeeking->SetTimeFormat(&TIME_FORMAT_FRAME))) throw EMediaSeeking(L"Could not set time format!");
    LONGLONG current = 0, stop = 0;
    if (FAILED(MediaSeeking->GetPositions(&current, &stop))) throw EMediaSeeking(L"Could not get current position!");
    LONGLONG target = current + frames;
    if (FAILED(MediaSeeking->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning)))
        throw EMediaSeeking(L"Could not set current position!");
}

bool TGraph::CanStepForward() {
    // CanStep answers "no" with S_FALSE, which is a success code, so only S_OK counts. Otherwise
    // the answer is that of CanStepBackward, because StepForward then falls back to the same
    // seeking.
    if (FrameStep && FrameStep->CanStep(0, nullptr) == S_OK) return true;
    return CanStepBackward();
}

bool TGraph::CanStepBackward() {
    if (!MediaSeeking || !BasicVideo) return false;
    // IsFormatSupported also reports an unsupported format as S_FALSE, so SUCCEEDED would accept
    // it. One of the two formats is enough, as StepFrames has a path for each.
    if (MediaSeeking->IsFormatSupported(&TIME_FORMAT_MEDIA_TIME) != S_OK &&
        MediaSeeking->IsFormatSupported(&TIME_FORMAT_FRAME) != S_OK)
        return false;
    DWORD capabilities = 0;
    if (FAILED(MediaSeeking->GetCapabilities(&capabilities))) return false;
    const DWORD wanted = AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanSeekAbsolute;
    // Both bits must be set: a source that can seek to absolute positions but not backwards fails
    // the comparison.
    return (capabilities & wanted) == wanted;
}

void TGraph::StepForward() {
    if (GetState() != State_Paused) {
        Pause();
        NotifyStateAsync();
    }
    // A step that the frame step interface does not accept with S_OK is replaced by a seek of one
    // frame.
    if (!FrameStep || FrameStep->Step(1, nullptr) != S_OK) StepFrames(1);
}

void TGraph::StepBackward() {
    if (GetState() != State_Paused) {
        Pause();
        NotifyStateAsync();
    }
    // IVideoFrameStep only steps forward, so going back is a seek.
    StepFrames(-1);
}
