// Which left and right samples form one stereo frame: the decisions of time-stamp pairing and
// arrival pairing, on times, flags and counters only. The caller measures arrival times (the
// clock is injected), owns the output buffers and the pacing events, and applies the outcome.
#pragma once

#include <cstdint>
#include <optional>

#include "pairing/tape_pairing.h"

namespace tw {

// Longest pacing wait a sample's times may ask for; absurd durations never park an input.
constexpr uint32_t kMaxPacingWaitMs = 1000;
// The longest a tape eye waits for its partner.
constexpr uint32_t kTapeHoldMs = 1000;
// Shortest arrival limit, 8 ms in 100 ns units.
constexpr int64_t kMinArrivalLimit = 80000;

// The pacing wait that a sample of this duration asks for: (stop - start) / divisor ms, only when
// stop > start, at most kMaxPacingWaitMs.
uint32_t PacingWaitMs(int64_t start, int64_t stop, int64_t divisor);

// Difference a - b of two 32-bit millisecond readings of a wrapping timer, in 100 ns units.
int64_t ArrivalDifference(uint32_t a, uint32_t b);

struct PairingSample {
  int side = 0;            // 0 left, 1 right
  int64_t start = 0;       // 0 and 0 when the sample has no (complete) times
  int64_t stop = 0;
  bool hasArrival = false; // arrival measured (UseTimestamps off)
  uint32_t arrivalMs = 0;  // timer reading in ms when the sample arrived
  bool useTimestamps = true;
  bool tapeWaiting[2] = {false, false};
  // Tape pairing: which eye is behind by position since the break (set only in tape mode).
  std::optional<TapeOrder> tape;
};

// What a side's pacing becomes after a sample.
enum class PacingAction : uint8_t { Keep, Hold, Release };
struct Pacing {
  PacingAction action = PacingAction::Keep;
  uint32_t timeoutMs = 0;  // for Hold
};

struct PairingOutcome {
  int dropped[2] = {0, 0};  // samples dropped per side by this decision
  bool prepare = false;     // stamp the frame's output samples from this (left) sample
  bool compose = false;     // write this sample's eye into the frame
  Pacing pacing[2];
};

enum class PairingMode : uint8_t { Timestamps, Arrival };

class FramePairing {
 public:
  // Decides for one sample of a frame whose output buffers are held.
  PairingOutcome Pair(const PairingSample& sample);
  // The eye that Pair asked to compose could not be written: it counts as dropped.
  void EyeNotComposed(int side) { m_pending[side] = true; }
  bool FrameComplete() const { return !m_pending[0] && !m_pending[1]; }
  // After the frame went out: both sides pending again, this frame's times remembered.
  void FrameDelivered();
  // A frame given up (no buffer, stop): both sides pending, times kept.
  void AbandonFrame() { m_pending[0] = m_pending[1] = true; }

  bool Pending(int side) const { return m_pending[side]; }
  int64_t LastStart(int side) const { return m_lastStart[side]; }

 private:
  void PairByTimestamps(int s, const PairingSample& sample, PairingOutcome* out);
  void PairByArrival(int s, const PairingSample& sample, PairingOutcome* out);
  // The eye behind is dropped and the other waits up to kTapeHoldMs for its partner.
  void PairByTape(int s, TapeOrder order, const PairingSample& sample, PairingOutcome* out);
  // The side waits at most ms for the other; the other goes on at once.
  static void Hold(int side, uint32_t ms, const PairingSample& sample, PairingOutcome* out);

  bool m_pending[2] = {true, true};
  int64_t m_referenceStart = 0;
  int64_t m_referenceStop = 0;
  int64_t m_lastStart[2] = {0, 0};
  uint32_t m_lastArrival[2] = {0, 0};
  bool m_lastArrivalMeasured[2] = {false, false};
  uint32_t m_previousArrival[2] = {0, 0};
  bool m_previousArrivalMeasured = false;  // side 0's arrival in the last delivered frame
};

}  // namespace tw
