// The frame cycle's tape mode: each tape's position since its last recording break from the Metadata
// Readers, and the desync test that hands a tape running ahead to the synchronisation.
#include "filters/capture/frame_cycle.h"
#include "filters/capture/tw_filter.h"

bool FrameCycle::TapePlays(int side) {
  ComPtr<IAMExtTransport> transport = m_filter.Tape().Decks().Transport(side);
  LONG mode = 0;
  return transport && transport->get_Mode(&mode) == S_OK && mode == ED_MODE_PLAY;
}

bool FrameCycle::TrackTape(int side, REFERENCE_TIME start, REFERENCE_TIME stop) {
  if (start == 0 || stop == 0 || stop <= start) return false;
  const TapeBranches& branches = m_filter.Chain().Tape();
  if (!branches.metadata[0] || !branches.metadata[1] || !m_filter.Tape().BothDecks()) return false;
  FrameMetadata m{};
  // A sample the reader cannot place takes no part: time-stamp or arrival pairing applies.
  if (branches.metadata[side]->GetMetadata(start, &m) != S_OK) return false;

  TapeSync& sync = m_filter.Tape().Sync();
  bool continuity = sync.continuity[side];
  tw::TapeTrack track{m_tapeCounters[side], sync.recordingStart[side]};
  tw::TrackTape(m, &sync.rate, &track, &continuity);
  m_tapeCounters[side] = track.counter;
  sync.recordingStart[side] = track.record;
  // Continuity rises only at a break; an application's put_Mode that cleared it meanwhile stands.
  if (m.RecordingBreak) {
    sync.continuity[side] = true;
  } else if (!continuity) {
    sync.continuity[side] = false;
  }
  const bool tapeActive = m_filter.Settings().SynchronizeTapes && sync.continuity[side];

  const int other = 1 - side;
  if (tapeActive && !sync.waiting[side] && m_filter.Running()) {
    switch (tw::DesyncTest(m_tapeCounters[side], m_tapeCounters[other], sync.waiting[other], m_pairing.Pending(other),
                           sync.AreRecordingTimesUndecided())) {
      case tw::AheadCheck::IfThisTapePlays:
        if (TapePlays(side)) sync.OnTapeAhead(side);
        break;
      case tw::AheadCheck::IfBothTapesPlay:
        if (TapePlays(0) && TapePlays(1)) sync.OnTapeAhead(side);
        break;
      case tw::AheadCheck::No:
        break;
    }
  }
  return tapeActive;
}
