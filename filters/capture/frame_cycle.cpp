// The frame cycle: output buffers, pacing, time stamps and delivery around the pairing decisions.
#include "filters/capture/frame_cycle.h"

#include "filters/capture/output_formats.h"
#include "filters/capture/tw_filter.h"
#include "filters/capture/tw_pins.h"
#include "formats/format_change.h"

FrameCycle::FrameCycle(CTW& filter) : m_filter(filter) {}

FrameCycle::~FrameCycle() {
  ReleaseFrameInProgress();
  for (HANDLE& event : m_pacingEvents) {
    if (event) CloseHandle(event);
    event = nullptr;
  }
}

// The events start signalled, so no input waits before a first hold. Events that already exist are
// kept, which lets the call be repeated after a failure.
HRESULT FrameCycle::Create() {
  for (HANDLE& event : m_pacingEvents) {
    if (event) continue;
    event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    if (!event) return HRESULT_FROM_WIN32(GetLastError());
  }
  return S_OK;
}

void FrameCycle::RebuildLevels(const TWSettings& settings) {
  tw::LevelsSettings levels;
  levels.Gamma = settings.Gamma;
  levels.Whitelevel = settings.Whitelevel;
  levels.Blacklevel = settings.Blacklevel;
  m_levels.Rebuild(levels);
}

void FrameCycle::ResetStatistics() {
  m_statistics.framesProcessed = 0;
  m_statistics.framesDropped[0] = 0;
  m_statistics.framesDropped[1] = 0;
}

// The time-out and flag let later samples skip the wait, and the event wakes one that is already
// waiting. Sides other than 0 and 1 are ignored.
void FrameCycle::ResumeInput(int side) {
  if (side < 0 || side > 1) return;
  m_pacingTimeouts[side] = 0;
  m_pacingOpen[side] = true;
  SetEvent(m_pacingEvents[side]);
}

void FrameCycle::ResumeInputs() {
  ResumeInput(0);
  ResumeInput(1);
}

void FrameCycle::WaitForPacing(int side) {
  // A time-out lets the sample through; 0 does not wait.
  const DWORD timeout = m_pacingTimeouts[side];
  // A resume that falls between this test and the wait is not lost: the manual-reset event stays
  // signalled and the wait returns at once.
  if (timeout && !m_pacingOpen[side]) WaitForSingleObject(m_pacingEvents[side], timeout);
}

void FrameCycle::ApplyPacing(const tw::PairingOutcome& outcome) {
  for (int side = 0; side < 2; ++side) {
    // An action other than Hold or Release leaves the side as it was.
    const tw::Pacing& pacing = outcome.pacing[side];
    if (pacing.action == tw::PacingAction::Hold) {
      m_pacingTimeouts[side] = pacing.timeoutMs;
      // Reset before the flag is cleared, so that a sample that sees the side closed does not run
      // through on the earlier signal.
      ResetEvent(m_pacingEvents[side]);
      m_pacingOpen[side] = false;
    } else if (pacing.action == tw::PacingAction::Release) {
      m_pacingTimeouts[side] = 0;
      // Under the receive lock, as every hold: only a resume from elsewhere can open it meanwhile.
      if (!m_pacingOpen[side].exchange(true)) SetEvent(m_pacingEvents[side]);
    }
  }
}

void FrameCycle::Start() { m_slicePool.Start(CSlicePool::DefaultWorkers()); }

// The inputs are resumed first, so a thread held in WaitForPacing can leave. The left count
// restarts because made-up time stamps are derived from it.
void FrameCycle::Stop() {
  ResumeInputs();
  if (m_outputBuffersTaken) ReleaseFrameInProgress();
  m_leftSampleCount = 0;
  m_slicePool.Stop();
}

// Buffers, pairing and flag are cleared together: the next sample then takes new buffers and does
// not join a half-built frame.
void FrameCycle::ReleaseFrameInProgress() {
  for (IMediaSample*& sample : m_heldOutputSamples) {
    if (sample) sample->Release();
    sample = nullptr;
  }
  m_pairing.AbandonFrame();
  m_outputBuffersTaken = false;
}

// Any hold belonged to the frame that is being given up, so both inputs are opened again. The
// result is passed through for the caller to return.
HRESULT FrameCycle::AbandonFrame(HRESULT hr) {
  ReleaseFrameInProgress();
  ResumeInputs();
  return hr;
}

// On success the caller owns the buffer's reference. Only an exact S_OK counts as timed, since
// GetTime also has a success code for a sample without a stop time.
HRESULT FrameCycle::GetOutputBuffer(int index, IMediaSample* input, IMediaSample** out) {
  *out = nullptr;
  CTWOutputPin* pin = m_filter.OutputPin(index);
  if (!pin || !pin->IsConnected() || !pin->Allocator()) return E_FAIL;
  REFERENCE_TIME start = 0, stop = 0;
  const bool timed = input->GetTime(&start, &stop) == S_OK;
  HRESULT hr = pin->Allocator()->GetBuffer(out, timed ? &start : nullptr, timed ? &stop : nullptr, 0);
  if (FAILED(hr)) return hr;
  // A downstream renderer that asks for a new format attaches it to the buffer.
  AM_MEDIA_TYPE* type = nullptr;
  // S_OK means that a type is attached; S_FALSE means none. The type handed out is a copy to be
  // freed here, and the buffer keeps its own, which FollowFormatChange looks for later.
  if ((*out)->GetMediaType(&type) == S_OK && type) {
    CMediaType adopted;
    if (SUCCEEDED(adopted.Set(*type))) pin->SetMediaType(&adopted);
    DeleteMediaType(type);
  }
  return hr;
}

// Takes one buffer per output for a new frame. A bad layout is refused before any buffer is taken,
// and ProcessSample turns that result into a dropped eye while the stream goes on.
HRESULT FrameCycle::StartFrame(IMediaSample* input) {
  const TWSettings& settings = m_filter.Settings();
  // A layout outside the known ones places no eye: such a frame would hold its buffers for ever.
  if (settings.Layout < 0 || settings.Layout >= TWLayoutCount) return E_UNEXPECTED;
  const int count = m_filter.OutputCount();
  if (count == 0) return AbandonFrame(E_FAIL);
  for (int i = 0; i < count; ++i) {
    HRESULT hr = GetOutputBuffer(i, input, &m_heldOutputSamples[i]);
    // Only the first output is required. If a later one has no buffer, its slot stays null and the
    // frame goes on without it.
    if (FAILED(hr) && i == 0) return AbandonFrame(hr);
  }
  m_outputBuffersTaken = true;
  // One placement for the whole frame, even when the settings change meanwhile.
  m_frameLayout = settings.Layout;
  m_frameSwapEyes = settings.SwapEyes != 0;
  return S_OK;
}

// Both sides adopt a type attached to their sample, but only the left side's change can reach the
// outputs. The comparison must come first, because SetMediaType replaces the type it compares
// with.
void FrameCycle::FollowInputFormat(int side, IMediaSample* sample) {
  AM_MEDIA_TYPE* type = nullptr;
  if (sample->GetMediaType(&type) != S_OK || !type) return;
  CTWInputPin* pin = m_filter.InputPin(side);
  if (side == 0) {
    tw::VideoFormatFields current, next;
    const bool haveCurrent = ReadVideoFormat(&pin->ConnectionType(), &current);
    const bool haveNext = ReadVideoFormat(type, &next);
    const tw::InputFormatChange change =
        tw::CompareInputFormats(haveCurrent ? &current : nullptr, haveNext ? &next : nullptr);
    // The adoption flag is used up by the first change that the outputs follow.
    if (tw::OutputsFollowChange(change, m_interlaceAdoption)) {
      m_formatChange = true;
      m_interlaceAdoption = false;
    }
  }
  CMediaType adopted;
  if (SUCCEEDED(adopted.Set(*type))) pin->SetMediaType(&adopted);
  DeleteMediaType(type);
}

// Carries the left input's aspect ratio, interlace and copy protection flags over to the outputs,
// working on a copy of each output's type. It needs the frame's buffers, so ProcessSample calls it
// after StartFrame.
void FrameCycle::FollowFormatChange() {
  const int count = m_filter.OutputCount();
  for (int i = 0; i < count; ++i) {
    AM_MEDIA_TYPE* attached = nullptr;
    if (m_heldOutputSamples[i] && m_heldOutputSamples[i]->GetMediaType(&attached) == S_OK && attached) {
      // The downstream changes the format itself: follow later.
      DeleteMediaType(attached);
      // The change stays pending, so the next sample tries again.
      return;
    }
  }
  const VIDEOINFOHEADER2* left = VideoInfo2Header(&m_filter.InputPin(0)->ConnectionType());
  int x = 0, y = 0;
  const bool aspectKnown = SUCCEEDED(m_filter.GetAspectRatio(&x, &y));
  for (int i = 0; i < count && left; ++i) {
    if (!m_heldOutputSamples[i]) continue;
    CTWOutputPin* output = m_filter.OutputPin(i);
    CMediaType changed;
    if (FAILED(changed.Set(output->ConnectionType()))) continue;
    VIDEOINFOHEADER2* vih = VideoInfo2Header(&changed);
    if (!vih) continue;
    if (aspectKnown) {
      vih->dwPictAspectRatioX = static_cast<DWORD>(x);
      vih->dwPictAspectRatioY = static_cast<DWORD>(y);
    }
    vih->dwCopyProtectFlags = left->dwCopyProtectFlags;
    vih->dwInterlaceFlags = left->dwInterlaceFlags;
    // The pin and the buffer both get the type: ours must match from now on, and the attached one
    // tells the downstream filter that the format changes with this sample.
    output->SetMediaType(&changed);
    m_heldOutputSamples[i]->SetMediaType(&changed);
  }
  m_formatChange = false;
}

void FrameCycle::PrepareOutputSample(int index, IMediaSample* input) {
  IMediaSample* output = m_heldOutputSamples[index];
  if (!output) return;
  REFERENCE_TIME start = 0, stop = 0;
  if (input->GetTime(&start, &stop) == S_OK) {
    output->SetTime(&start, &stop);
  } else {
    if (m_untimedFrameTime == 0) {
      // A configured frame time of 0 falls back to the one in the left input's type. The result is
      // kept, so it is worked out once.
      const REFERENCE_TIME configured = m_filter.Settings().FrameTime;
      m_untimedFrameTime = configured ? configured : VideoFrameTime(&m_filter.InputPin(0)->ConnectionType());
    }
    if (m_untimedFrameTime) {
      // Time stamps are counted from the left samples: with 400000 units (40 ms) per frame, the
      // third gives 2 * 400000 = 800000 to 1200000, which is 80 to 120 ms.
      start = (static_cast<int64_t>(m_leftSampleCount) - 1) * m_untimedFrameTime;
      stop = start + m_untimedFrameTime;
      output->SetTime(&start, &stop);
    } else {
      // Buffers are reused, so times from an earlier frame must be cleared explicitly.
      output->SetTime(nullptr, nullptr);
    }
  }
  LONGLONG mediaStart = 0, mediaStop = 0;
  if (input->GetMediaTime(&mediaStart, &mediaStop) == S_OK) {
    output->SetMediaTime(&mediaStart, &mediaStop);
  } else {
    output->SetMediaTime(nullptr, nullptr);
  }
  // The image of the output's type, row padding included, never past the buffer.
  int64_t length = VideoImageBytes(&m_filter.OutputPin(index)->ConnectionType());
  const long size = output->GetSize();
  if (length > size) length = size;
  output->SetActualDataLength(static_cast<long>(length));
  output->SetSyncPoint(TRUE);
  output->SetDiscontinuity(FALSE);
}

// Hands every held buffer downstream and closes the frame. A late delivery shows only in the
// statistics: the frame still counts as processed and the result is S_OK.
HRESULT FrameCycle::DeliverOutputFrame() {
  const int count = m_filter.OutputCount();
  bool lost[2] = {false, false};
  for (int i = 0; i < count; ++i) {
    IMediaSample* sample = m_heldOutputSamples[i];
    // The slot is emptied before the reference is given away, so that ReleaseFrameInProgress
    // cannot release it a second time.
    m_heldOutputSamples[i] = nullptr;
    bool late = false;
    if (sample) m_filter.OutputPin(i)->DeliverFrame(sample, &late);  // the reference goes with it
    // A frame a stalled downstream could not take is lost to the eyes it carries.
    if (late && m_frameLayout == TWLayout_DualStream) lost[i] = true;
    // In the dual stream layout output 1 carries only side 1, so only that side loses a frame; in
    // the other layouts a late output costs both sides one.
    if (late && m_frameLayout != TWLayout_DualStream) lost[0] = lost[1] = true;
  }
  for (int side = 0; side < 2; ++side) {
    if (lost[side]) ++m_statistics.framesDropped[side];
  }
  ++m_statistics.framesProcessed;
  m_outputBuffersTaken = false;
  return S_OK;
}

// Runs one sample of either input through the cycle. The first sample of a frame takes the output
// buffers; the pairing then decides on drops, holds, preparation and composition, and the frame is
// delivered once it is complete. The frame's state lives on between calls and is shared by both
// sides, so calls must run one at a time.
HRESULT FrameCycle::ProcessSample(int side, IMediaSample* sample, bool hasArrival, DWORD arrivalMs) {
  const TWSettings& settings = m_filter.Settings();
  if (side == 0) ++m_leftSampleCount;

  // Control-stream samples pass unchanged.
  if (m_filter.InputPin(side)->SampleProps()->dwStreamId != AM_STREAM_MEDIA) {
    CTWOutputPin* output = m_filter.OutputPin(settings.Layout == TWLayout_DualStream ? side : 0);
    sample->AddRef();
    return output->Deliver(sample);
  }

  REFERENCE_TIME start = 0, stop = 0;
  // Without a full time both values become 0, so tape tracking and pairing never see half of one.
  if (sample->GetTime(&start, &stop) != S_OK) start = stop = 0;

  if (!m_outputBuffersTaken) {
    HRESULT hr = StartFrame(sample);
    if (hr == E_UNEXPECTED) {
      // Counted as an eye that could not be composed; the stream goes on.
      ++m_statistics.framesDropped[side];
      return S_OK;
    }
    if (FAILED(hr)) return hr;
  }

  // Must come before composition: ComposeEye describes the source by the left pin's type and the
  // destination by the output pin's type.
  FollowInputFormat(side, sample);
  if (m_formatChange) FollowFormatChange();

  const bool tapeActive = TrackTape(side, start, stop);
  TapeSync& sync = m_filter.Tape().Sync();

  tw::PairingSample pairing;
  pairing.tapeWaiting[0] = sync.waiting[0];
  pairing.tapeWaiting[1] = sync.waiting[1];
  // Counters are compared only when both sides run from tape, neither is waiting and both are
  // continuous; otherwise the pairing keeps its default tape result. This sample's counter goes
  // first, so the result is seen from its side.
  if (tapeActive && !pairing.tapeWaiting[0] && !pairing.tapeWaiting[1] && sync.continuity[0] && sync.continuity[1] &&
      m_filter.Chain().Tape().BothTapeSides()) {
    pairing.tape = tw::CompareTapeCounters(m_tapeCounters[side], m_tapeCounters[1 - side]);
  }
  pairing.side = side;
  pairing.start = start;
  pairing.stop = stop;
  pairing.hasArrival = hasArrival;
  pairing.arrivalMs = arrivalMs;
  pairing.useTimestamps = settings.UseTimestamps != 0;
  const tw::PairingOutcome outcome = m_pairing.Pair(pairing);
  for (int s = 0; s < 2; ++s) {
    if (outcome.dropped[s]) m_statistics.framesDropped[s] += outcome.dropped[s];
  }
  ApplyPacing(outcome);
  // The frame takes its times from the sample for which the pairing asks this.
  if (outcome.prepare) {
    for (int i = 0; i < m_filter.OutputCount(); ++i) PrepareOutputSample(i, sample);
  }
  // A failed eye does not stop the stream: the pairing is told, so it can go on with the frame,
  // and the drop is counted for that side.
  if (outcome.compose && !ComposeEye(side, sample)) {
    m_pairing.EyeNotComposed(side);
    ++m_statistics.framesDropped[side];
  }

  // An incomplete frame keeps its buffers, and a later call continues with them.
  if (!m_pairing.FrameComplete()) return S_OK;
  for (int s = 0; s < 2; ++s) m_statistics.lastSampleTime[s] = m_pairing.LastStart(s);
  m_pairing.FrameDelivered();
  return DeliverOutputFrame();
}
