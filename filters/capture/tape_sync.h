// Keeping two tapes in step. When tape pairing sees one tape run ahead, OnTapeAhead freezes it and,
// once both tapes wait, either plays the tape that is behind (decided from the recording times
// elapsed since the last synchronisation) or starts the synchronisation thread, which steps each deck
// frame by frame to its target timecode and then plays both together.
//
// Threads and locks: OnTapeAhead runs on a device's streaming thread under the capture filter's
// receive lock (the caller holds it); the synchronisation thread touches the decks and its own
// locals; the flags below are atomic, so that the thread clears the waiting flags at its end without
// the receive lock (Stop waits for the thread, and its callers may hold that lock). The thread is
// ended and joined before the filter stops, before an input disconnects and at destruction.
#pragma once

#include <atomic>
#include <functional>

#include "baseclasses/streams.h"
#include "filters/capture/tape_decks.h"
#include "shared/frame_metadata.h"
#include "tape/tape_time.h"

class TapeSync {
 public:
  // releaseInputs lets both paced inputs go on at once (their pacing events, time-outs 0).
  TapeSync(TapeDecks& decks, std::function<void()> releaseInputs);
  ~TapeSync();
  TapeSync(const TapeSync&) = delete;
  TapeSync& operator=(const TapeSync&) = delete;

  // Tape n runs ahead; under the receive lock.
  void OnTapeAhead(int n);
  // No reference yet, or the elapsed recording times differ by less than 3 s, or one exceeds 8 hours.
  bool AreRecordingTimesUndecided() const;
  // The application set a transport mode: the thread ends at its next check (not waited for), and
  // continuity and the reference are cleared.
  void OnApplicationMode();
  // Ends the synchronisation thread and waits for it (and for a freeze still in progress).
  void Stop();

  // Shared with tape pairing.
  std::atomic<bool> waiting[2] = {false, false};
  std::atomic<bool> continuity[2] = {false, false};
  // The frame of each side where its current recording began; under the receive lock.
  FrameMetadata recordingStart[2] = {};
  // The capture filter's own timecode rate, apart from the readers'; under the receive lock.
  tw::TimecodeRate rate = tw::TimecodeRate::Unknown;

  // The frame count of a deck's position (ED_DEVCAP_TIMECODE_READ), get_Mode tried for up to 1 s
  // first; false when the deck does not answer.
  bool ReadDeviceTimecode(int side, int32_t* frames);

  // Times of the synchronisation thread, ms.
  static constexpr DWORD kSettleMs = 350;
  static constexpr DWORD kTurnMs = 10;
  static constexpr DWORD kGiveUpMs = 30000;
  static constexpr DWORD kAfterPlayMs = 500;

 private:
  static DWORD WINAPI SyncThreadProc(void* self);
  static DWORD WINAPI FreezeThreadProc(void* self);
  void SyncThread();
  void StartSyncThread();
  void StopSyncThread();
  void WaitForFreeze();
  // Elapsed recording times of both sides since the reference; false without a reference or a valid
  // recording time.
  bool ElapsedTimes(int64_t* left, int64_t* right) const;

  TapeDecks& m_decks;
  const std::function<void()> m_releaseInputs;

  std::atomic<bool> m_stop{true};
  // The thread handles move under this leaf lock: Stop (application or graph thread) and
  // OnTapeAhead (a streaming thread) may meet.
  CCritSec m_threadLock;
  CHandleOwner m_syncThread;
  CHandleOwner m_freezeThread;
  int m_freezeSide = 0;

  // The recording times of both tapes when the last synchronisation began.
  std::atomic<bool> m_hasReference{false};
  int64_t m_reference[2] = {};
  // Targets of a running thread, taken under the receive lock when it starts.
  int32_t m_targets[2] = {};
};
