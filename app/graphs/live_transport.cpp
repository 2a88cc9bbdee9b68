// The live graph's transport and position through a tape device: its IAMExtTransport modes and the
// timecode of its IAMTimecodeReader. Without a transport the graph's own operations apply.
#include "app/graphs/live_playback_graph.h"

#include "app/graphs/portable/tape_timecode.h"

namespace {

// These two modes keep a picture on screen while the tape moves fast; FastForward and Rewind try
// them on a tape that is not stopped.
constexpr long kPlayFastestForward = 0x13A5;  // ED_MODE_PLAY_FASTEST_FWD
constexpr long kPlayFastestReverse = 0x13A7;  // ED_MODE_PLAY_FASTEST_REV

}  // namespace

HRESULT TStereoLivePlaybackGraph::Run() {
    // The graph runs before the tape is told to play, and the result returned is the graph's: a
    // transport that refuses the mode does not show in it.
    HRESULT hr = TStereoPlaybackGraph::Run();
    if (Transport) Transport->put_Mode(ED_MODE_PLAY);
    return hr;
}

HRESULT TStereoLivePlaybackGraph::Stop() {
    if (!Transport) return TStereoPlaybackGraph::Stop();
    Transport->put_Mode(ED_MODE_STOP);  // the tape stops; the preview keeps running
    return S_OK;
}

HRESULT TStereoLivePlaybackGraph::StopWhenReady() {
    if (!Transport) return TStereoPlaybackGraph::StopWhenReady();
    Transport->put_Mode(ED_MODE_STOP);
    // As in Stop, S_OK is returned whatever the transport answers, and the base operation is not
    // called.
    return S_OK;
}

HRESULT TStereoLivePlaybackGraph::Pause() {
    if (!Transport) return TStereoPlaybackGraph::Pause();
    // A device that refuses the still picture leaves the pause to the graph itself.
    if (FAILED(Transport->put_Mode(ED_MODE_FREEZE))) return TStereoPlaybackGraph::Pause();
    return S_OK;
}

void TStereoLivePlaybackGraph::FastForward(double) {
    if (!Transport) return;
    long mode = 0;
    // A stopped tape, or one whose mode cannot be read, is wound without a picture. Otherwise fast
    // play is asked for first, with plain winding if the device refuses it.
    if (FAILED(Transport->get_Mode(&mode)) || mode == ED_MODE_STOP) {
        Transport->put_Mode(ED_MODE_FF);
    } else if (FAILED(Transport->put_Mode(kPlayFastestForward))) {
        Transport->put_Mode(ED_MODE_FF);
    }
}

void TStereoLivePlaybackGraph::Rewind(double) {
    if (!Transport) return;
    long mode = 0;
    if (FAILED(Transport->get_Mode(&mode)) || mode == ED_MODE_STOP) {
        Transport->put_Mode(ED_MODE_REW);
    } else if (FAILED(Transport->put_Mode(kPlayFastestReverse))) {
        Transport->put_Mode(ED_MODE_REW);
    }
}

void TStereoLivePlaybackGraph::StepForward() {
    if (!Transport) return;
    long mode = 0;
    // The tape is frozen before the step unless it is known to be frozen already. When the mode
    // cannot be read, the step is sent without a freeze.
    if (SUCCEEDED(Transport->get_Mode(&mode)) && mode != ED_MODE_FREEZE) Transport->put_Mode(ED_MODE_FREEZE);
    Transport->put_Mode(ED_MODE_STEP_FWD);
}

void TStereoLivePlaybackGraph::StepBackward() {
    if (!Transport) return;
    long mode = 0;
    if (SUCCEEDED(Transport->get_Mode(&mode)) && mode != ED_MODE_FREEZE) Transport->put_Mode(ED_MODE_FREEZE);
    Transport->put_Mode(ED_MODE_STEP_REV);
}

// TimecodeReader must be set: both callers test it before they call. frames is written only on
// success.
bool TStereoLivePlaybackGraph::ReadTimecode(DWORD& frames) {
    TIMECODE_SAMPLE sample = {};
    sample.dwFlags = ED_DEVCAP_TIMECODE_READ;
    sample.timecode.dwFrames = 0;
    if (FAILED(TimecodeReader->GetTimecode(&sample))) return false;
    frames = sample.timecode.dwFrames;
    return true;
}

int64_t TStereoLivePlaybackGraph::GetCurrentPosition() {
    if (!TimecodeReader) throw EGetPosition(L"Timecode is not available!");
    DWORD frames = 0;
    if (!ReadTimecode(frames)) throw EGetPosition(L"Could not read timecode!");
    return twgraphs::TimecodePosition(frames);
}

std::wstring TStereoLivePlaybackGraph::GetCurrentPositionText() {
    DWORD frames = 0;
    // A missing reader or a failed read gives empty text here, where GetCurrentPosition throws.
    if (!TimecodeReader || !ReadTimecode(frames)) return L"";
    return twgraphs::TimecodeText(frames);
}
