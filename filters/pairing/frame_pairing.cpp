/*
 * Decides for each sample whether its eye joins the current stereo frame, is dropped, or pushes
 * out the eye already there. Pair chooses tape order, time stamps or arrival times, and the chosen
 * method updates m_pending, where false means that side's eye is in the frame. A side that is no
 * longer pending drops further samples, so the caller has to report a finished frame through
 * FrameDelivered, or give it up through AbandonFrame, before pairing can go on.
 */
#include "pairing/frame_pairing.h"

#include <algorithm>

namespace tw {

uint32_t PacingWaitMs(int64_t start, int64_t stop, int64_t divisor) {
  if (stop <= start || divisor <= 0) return 0;
  // With times in 100 ns units, a divisor of 2500 gives four durations and 40000 a quarter of one:
  // a 333667 sample waits 133 ms or 8 ms. The cap is applied before the cast, so a huge value
  // cannot wrap in 32 bits.
  const int64_t ms = (stop - start) / divisor;
  return static_cast<uint32_t>(std::min<int64_t>(ms, kMaxPacingWaitMs));
}

int64_t ArrivalDifference(uint32_t a, uint32_t b) {
  // The unsigned subtraction followed by the signed cast survives a timer wrap: a = 5 and b =
  // 0xFFFFFFFB differ by 10 ms, giving 100000.
  return static_cast<int64_t>(static_cast<int32_t>(a - b)) * 10000;
}

void FramePairing::Hold(int side, uint32_t ms, const PairingSample& sample, PairingOutcome* out) {
  const int other = 1 - side;
  if (sample.tapeWaiting[0] || sample.tapeWaiting[1]) {
    // A tape being brought into step: nobody is held.
    out->pacing[side] = {PacingAction::Release, 0};
    out->pacing[other] = {PacingAction::Release, 0};
    return;
  }
  out->pacing[side] = {PacingAction::Hold, ms};
  out->pacing[other] = {PacingAction::Release, 0};
}

PairingOutcome FramePairing::Pair(const PairingSample& sample) {
  PairingOutcome out;
  const int s = sample.side;
  if (!m_pending[s]) {
    // This side's eye is already in the frame.
    out.dropped[s] = 1;
    return out;
  }
  const bool timed = sample.start != 0 && sample.stop != 0;
  // While either tape is waiting, samples go through arrival pairing whatever their stamps say,
  // and Hold then releases both sides.
  const bool tapeWaiting = sample.tapeWaiting[0] || sample.tapeWaiting[1];
  if (sample.tape && !tapeWaiting) {
    PairByTape(s, *sample.tape, sample, &out);
  } else if (sample.useTimestamps && timed && !tapeWaiting) {
    PairByTimestamps(s, sample, &out);
  } else {
    PairByArrival(s, sample, &out);
  }
  out.prepare = s == 0;
  // Read after the pairing method, which may have set the side pending again because its sample
  // was dropped.
  out.compose = !m_pending[s];
  return out;
}

void FramePairing::PairByTimestamps(int s, const PairingSample& sample, PairingOutcome* out) {
  const int o = 1 - s;
  m_pending[s] = false;
  if (m_pending[o]) {
    // First of the pair: wait up to four frame durations for the other eye.
    m_referenceStart = sample.start;
    m_referenceStop = sample.stop;
    Hold(s, PacingWaitMs(sample.start, sample.stop, 2500), sample, out);
  } else {
    // Starts match if they lie within half a frame of the reference, here 166833 for a duration of
    // 333667. A match changes no pacing, so both actions stay Keep.
    const int64_t half = (m_referenceStop - m_referenceStart) / 2;
    const int64_t d = sample.start - m_referenceStart;
    if (d > half) {
      // The other eye is too old: this sample starts a new pair.
      out->dropped[o] = 1;
      m_pending[o] = true;
      m_referenceStart = sample.start;
      m_referenceStop = sample.stop;
      Hold(s, PacingWaitMs(sample.start, sample.stop, 2500), sample, out);
    } else if (d < -half) {
      // This eye is too old: the other side waits for the next one.
      out->dropped[s] = 1;
      m_pending[s] = true;
      Hold(o, PacingWaitMs(m_referenceStart, m_referenceStop, 2500), sample, out);
    }
  }
  if (!m_pending[s]) m_lastStart[s] = sample.start;
}

void FramePairing::PairByTape(int s, TapeOrder order, const PairingSample& sample, PairingOutcome* out) {
  const int o = 1 - s;
  m_pending[s] = false;
  if (m_pending[o]) {
    Hold(s, kTapeHoldMs, sample, out);
  } else if (order == TapeOrder::OtherBehind) {
    out->dropped[o] = 1;
    m_pending[o] = true;
    Hold(s, kTapeHoldMs, sample, out);
  } else if (order == TapeOrder::ThisBehind) {
    out->dropped[s] = 1;
    m_pending[s] = true;
    Hold(o, kTapeHoldMs, sample, out);
  }
  if (!m_pending[s]) m_lastStart[s] = sample.start;
}

void FramePairing::PairByArrival(int s, const PairingSample& sample, PairingOutcome* out) {
  const int o = 1 - s;
  const bool timed = sample.start != 0 && sample.stop != 0;
  if (timed) {
    Hold(s, PacingWaitMs(sample.start, sample.stop, 40000), sample, out);
  } else {
    out->pacing[o] = {PacingAction::Release, 0};
  }
  m_pending[s] = false;
  m_lastArrival[s] = sample.arrivalMs;
  m_lastArrivalMeasured[s] = sample.hasArrival;
  m_lastStart[s] = sample.start;

  const bool measured = m_lastArrivalMeasured[0] && m_lastArrivalMeasured[1] && m_previousArrivalMeasured;
  // Limits need two intervals per side, so without a measured previous frame both eyes are
  // accepted as they came.
  if (FrameComplete() && timed && measured) {
    const int64_t p0 = ArrivalDifference(m_lastArrival[0], m_previousArrival[0]);
    const int64_t p1 = ArrivalDifference(m_lastArrival[1], m_previousArrival[1]);
    // Three quarters of the longer arrival interval: at 33 ms the eyes may be 24.75 ms apart.
    // Beyond that the earlier eye is dropped and its side waits for a new sample.
    int64_t limit = std::max(p0, p1) * 3 / 4;
    if (limit <= kMinArrivalLimit) limit = kMinArrivalLimit;
    if (ArrivalDifference(m_lastArrival[1], m_lastArrival[0]) > limit) {
      out->dropped[0] = 1;
      m_pending[0] = true;
    } else if (ArrivalDifference(m_lastArrival[0], m_lastArrival[1]) > limit) {
      out->dropped[1] = 1;
      m_pending[1] = true;
    }
  }
}

void FramePairing::FrameDelivered() {
  m_previousArrival[0] = m_lastArrival[0];
  m_previousArrival[1] = m_lastArrival[1];
  // One flag covers both sides, so a single unmeasured arrival switches the interval test off for
  // the next frame.
  m_previousArrivalMeasured = m_lastArrivalMeasured[0] && m_lastArrivalMeasured[1];
  m_pending[0] = m_pending[1] = true;
}

}  // namespace tw
