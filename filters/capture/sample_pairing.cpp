// Pairing of left and right samples into stereo output frames: the frame cycle around the pairing
// decisions, output buffers, time stamps and delivery.
#include "filters/capture/output_formats.h"
#include "filters/capture/tw_filter.h"
#include "filters/capture/tw_pins.h"
#include "formats/format_change.h"

// The time-out is cleared first, so a thread that has not yet begun to wait passes straight
// through; the event wakes one that already waits. SetEvent is called whatever the flag says: a
// hold may have reset the event without having cleared the flag yet, and skipping the call then
// would leave the input waiting for its full time-out.
void CTW::ResumeInput(int side) {
  if (side < 0 || side > 1) return;
  m_pacingTimeouts[side] = 0;
  m_pacingOpen[side] = true;
  SetEvent(m_pacingEvents[side]);
}

void CTW::WaitForPacing(int side) {
  // A time-out lets the sample through; 0 does not wait.
  const DWORD timeout = m_pacingTimeouts[side];
  // The time-out was read once, so the test and the wait use the same value even when a resume
  // clears it in between.
  if (timeout && !m_pacingOpen[side]) WaitForSingleObject(m_pacingEvents[side], timeout);
}

// An action other than Hold or Release leaves the side's pacing as it is.
void CTW::ApplyPacing(const tw::PairingOutcome& outcome) {
  for (int side = 0; side < 2; ++side) {
    const tw::Pacing& pacing = outcome.pacing[side];
    if (pacing.action == tw::PacingAction::Hold) {
      m_pacingTimeouts[side] = pacing.timeoutMs;
      ResetEvent(m_pacingEvents[side]);
      // Cleared last: a thread that sees the side closed finds the time-out stored and the event
      // already reset.
      m_pacingOpen[side] = false;
    } else if (pacing.action == tw::PacingAction::Release) {
      m_pacingTimeouts[side] = 0;
      // Under the receive lock, as every hold: only a resume from elsewhere can open it meanwhile.
      if (!m_pacingOpen[side].exchange(true)) SetEvent(m_pacingEvents[side]);
    }
  }
}

// Limits the setting to the two slots of the output arrays: -1 gives 0 and 3 gives 2.
int CTW::OutputCount() const {
  const int count = m_settings.OutputCount;
  return count < 0 ? 0 : count > 2 ? 2 : count;
}

// A failure does not end the loop. The remaining outputs are still called and the first error is
// returned; unconnected outputs are skipped without counting as errors.
HRESULT CTW::ForEachActiveOutput(const std::function<HRESULT(CTWOutputPin*)>& fn) {
  HRESULT first = S_OK;
  for (int i = 0; i < OutputCount(); ++i) {
    CTWOutputPin* pin = m_outputs[i];
    if (!pin || !pin->IsConnected()) continue;
    HRESULT hr = fn(pin);
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}

void CTW::ReleaseFrameInProgress() {
  // The loop variable is a reference, so the null reaches the array and the same sample cannot be
  // released twice.
  for (IMediaSample*& sample : m_heldOutputSamples) {
    if (sample) sample->Release();
    sample = nullptr;
  }
  m_pairing.AbandonFrame();
  m_outputBuffersTaken = false;
}

// Both inputs are resumed because one may be held back for a partner that the given-up frame no
// longer needs. The code passed in is returned, so callers can leave with it in one statement.
HRESULT CTW::AbandonFrame(HRESULT hr) {
  ReleaseFrameInProgress();
  ResumeInput(0);
  ResumeInput(1);
  return hr;
}

HRESULT CTW::GetOutputBuffer(int index, IMediaSample* input, IMediaSample** out) {
  *out = nullptr;
  CTWOutputPin* pin = m_outputs[index];
  if (!pin || !pin->IsConnected() || !pin->Allocator()) return E_FAIL;
  REFERENCE_TIME start = 0, stop = 0;
  // GetTime has a second success code for a sample with a start but no stop time; comparing with
  // S_OK treats such a sample as untimed.
  const bool timed = input->GetTime(&start, &stop) == S_OK;
  HRESULT hr = pin->Allocator()->GetBuffer(out, timed ? &start : nullptr, timed ? &stop : nullptr, 0);
  if (FAILED(hr)) return hr;
  // A downstream renderer that asks for a new format attaches it to the buffer.
  AM_MEDIA_TYPE* type = nullptr;
  if ((*out)->GetMediaType(&type) == S_OK && type) {
    CMediaType adopted;
    if (SUCCEEDED(adopted.Set(*type))) pin->SetMediaType(&adopted);
    // GetMediaType hands out a copy that the caller must free; the pin was given the separate one
    // in adopted.
    DeleteMediaType(type);
  }
  return hr;
}

void CTW::FollowInputFormat(int side, IMediaSample* sample) {
  AM_MEDIA_TYPE* type = nullptr;
  if (sample->GetMediaType(&type) != S_OK || !type) return;
  CTWInputPin* pin = m_inputs[side];
  if (side == 0) {
    tw::VideoFormatFields current, next;
    // The comparison has to come before SetMediaType below, which replaces the current type it
    // reads. Only the left input can start a change of the outputs, while both input pins adopt
    // their new type.
    const bool haveCurrent = ReadVideoFormat(&pin->ConnectionType(), &current);
    const bool haveNext = ReadVideoFormat(type, &next);
    const tw::InputFormatChange change =
        tw::CompareInputFormats(haveCurrent ? &current : nullptr, haveNext ? &next : nullptr);
    if (tw::OutputsFollowChange(change, m_interlaceAdoption)) {
      m_formatChange = true;
      // Uses up the one permitted adoption until AllowInterlaceAdoption grants another.
      m_interlaceAdoption = false;
    }
  }
  CMediaType adopted;
  if (SUCCEEDED(adopted.Set(*type))) pin->SetMediaType(&adopted);
  DeleteMediaType(type);
}

void CTW::FollowFormatChange() {
  for (int i = 0; i < OutputCount(); ++i) {
    AM_MEDIA_TYPE* attached = nullptr;
    if (m_heldOutputSamples[i] && m_heldOutputSamples[i]->GetMediaType(&attached) == S_OK && attached) {
      // The downstream changes the format itself: follow later.
      DeleteMediaType(attached);
      // m_formatChange stays set here, so the next sample that reaches this step tries again.
      return;
    }
  }
  const VIDEOINFOHEADER2* left = VideoInfo2Header(&m_inputs[0]->ConnectionType());
  int x = 0, y = 0;
  const bool aspectKnown = SUCCEEDED(GetAspectRatio(&x, &y));
  for (int i = 0; i < OutputCount() && left; ++i) {
    if (!m_heldOutputSamples[i]) continue;
    CMediaType changed;
    if (FAILED(changed.Set(m_outputs[i]->ConnectionType()))) continue;
    VIDEOINFOHEADER2* vih = VideoInfo2Header(&changed);
    // An output connected with a plain VIDEOINFOHEADER has no fields for aspect, copy protection
    // or interlacing and keeps its type.
    if (!vih) continue;
    if (aspectKnown) {
      vih->dwPictAspectRatioX = static_cast<DWORD>(x);
      vih->dwPictAspectRatioY = static_cast<DWORD>(y);
    }
    vih->dwCopyProtectFlags = left->dwCopyProtectFlags;
    vih->dwInterlaceFlags = left->dwInterlaceFlags;
    m_outputs[i]->SetMediaType(&changed);
    // The type attached to the sample is what tells the downstream filter that the format changes
    // with this frame.
    m_heldOutputSamples[i]->SetMediaType(&changed);
  }
  m_formatChange = false;
}

void CTW::PrepareOutputSample(int index, IMediaSample* input) {
  IMediaSample* output = m_heldOutputSamples[index];
  if (!output) return;
  REFERENCE_TIME start = 0, stop = 0;
  if (input->GetTime(&start, &stop) == S_OK) {
    output->SetTime(&start, &stop);
  } else {
    if (m_frameTimeInUse == 0) {
      m_frameTimeInUse = m_settings.Framerate ? m_settings.Framerate : VideoFrameTime(&m_inputs[0]->ConnectionType());
    }
    if (m_frameTimeInUse) {
      // The count is already raised for the current left sample, so the first one starts at 0.
      // With a frame time of 400000, count 3 gives 800000 to 1200000.
      start = (static_cast<int64_t>(m_leftSampleCount) - 1) * m_frameTimeInUse;
      stop = start + m_frameTimeInUse;
      output->SetTime(&start, &stop);
    } else {
      // Buffers come back from the allocator for reuse, so times left from an earlier frame are
      // cleared explicitly; the media time below is treated the same way.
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
  int64_t length = VideoImageBytes(&m_outputs[index]->ConnectionType());
  const long size = output->GetSize();
  // The limit also makes the cast to long below lossless, as the length is a 64-bit number.
  if (length > size) length = size;
  output->SetActualDataLength(static_cast<long>(length));
  output->SetSyncPoint(TRUE);
  output->SetDiscontinuity(FALSE);
}

HRESULT CTW::DeliverOutputFrame() {
  for (int i = 0; i < OutputCount(); ++i) {
    IMediaSample* sample = m_heldOutputSamples[i];
    // The slot is emptied before the sample is handed on, since Deliver takes over the reference
    // and a later ReleaseFrameInProgress must not release it again.
    m_heldOutputSamples[i] = nullptr;
    if (sample) m_outputs[i]->Deliver(sample);  // the reference goes with it
  }
  ++m_framesProcessed;
  m_outputBuffersTaken = false;
  return S_OK;
}

HRESULT CTW::ProcessSample(int side, IMediaSample* sample, bool hasArrival, DWORD arrivalMs) {
  if (side == 0) ++m_leftSampleCount;

  // Control-stream samples pass unchanged.
  if (m_inputs[side]->SampleProps()->dwStreamId != AM_STREAM_MEDIA) {
    CTWOutputPin* output = m_outputs[m_settings.Layout == TWLayout_DualStream ? side : 0];
    // Deliver uses up one reference, while the caller keeps its own to the input sample.
    sample->AddRef();
    return output->Deliver(sample);
  }

  REFERENCE_TIME start = 0, stop = 0;
  if (sample->GetTime(&start, &stop) != S_OK) start = stop = 0;

  // The first sample of a frame, from whichever side, fetches the buffers; later samples of the
  // same frame find them taken and go on filling them.
  if (!m_outputBuffersTaken) {
    const int count = OutputCount();
    if (count == 0) return AbandonFrame(E_FAIL);
    for (int i = 0; i < count; ++i) {
      HRESULT hr = GetOutputBuffer(i, sample, &m_heldOutputSamples[i]);
      // Without a buffer for the first output there is no frame. A failure of the second leaves
      // its slot null, which the later steps skip.
      if (FAILED(hr) && i == 0) return AbandonFrame(hr);
    }
    m_outputBuffersTaken = true;
    // One placement for the whole frame, even when the settings change meanwhile.
    m_frameLayout = m_settings.Layout;
    m_frameSwapEyes = m_settings.SwapEyes != 0;
  }

  // Runs after the buffers were taken, because FollowFormatChange attaches the new type to the
  // held output samples.
  FollowInputFormat(side, sample);
  if (m_formatChange) FollowFormatChange();

  tw::PairingSample pairing;
  pairing.side = side;
  pairing.start = start;
  pairing.stop = stop;
  pairing.hasArrival = hasArrival;
  pairing.arrivalMs = arrivalMs;
  pairing.useTimestamps = m_settings.UseTimestamps != 0;
  const tw::PairingOutcome outcome = m_pairing.Pair(pairing);
  for (int s = 0; s < 2; ++s) {
    if (outcome.dropped[s]) m_framesDropped[s] += outcome.dropped[s];
  }
  ApplyPacing(outcome);
  if (outcome.prepare) {
    for (int i = 0; i < OutputCount(); ++i) PrepareOutputSample(i, sample);
  }
  if (outcome.compose && !ComposeEye(side, sample)) {
    // The pairing chose to compose before the writing was tried, so it must hear of the failure
    // before FrameComplete is asked.
    m_pairing.EyeNotComposed(side);
    ++m_framesDropped[side];
  }

  // An incomplete frame keeps its buffers and waits for a further sample.
  if (!m_pairing.FrameComplete()) return S_OK;
  // The start times are read before FrameDelivered tells the pairing that the frame is over.
  for (int s = 0; s < 2; ++s) m_lastSampleTime[s] = m_pairing.LastStart(s);
  m_pairing.FrameDelivered();
  return DeliverOutputFrame();
}
