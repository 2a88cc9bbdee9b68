/*
 * Freezes a tape that has run ahead and, once both tapes wait, either plays the one behind or
 * lines the decks up by timecode on a thread of its own. OnTapeAhead makes that choice. The first
 * time there is no reference, so the thread runs and the recording times of that moment become the
 * reference for later decisions. The threads are stopped through m_stop and their handles, which
 * are moved out under a lock and waited on outside it.
 */
#include "filters/capture/tape_sync.h"

#include <cstdlib>

namespace {

// Exclusive limit: elapsed times of 100 s and 102 s are undecided, 100 s and 103 s name a tape.
constexpr int64_t kUndecidedBelowSeconds = 3;
constexpr int64_t kLongestElapsedSeconds = 8 * 3600;
constexpr DWORD kGetModeTriesMs = 1000;

// Milliseconds since `since` on the wrapping tick counter.
DWORD Since(DWORD since) { return GetTickCount() - since; }

}  // namespace

TapeSync::TapeSync(TapeDecks& decks, std::function<void()> releaseInputs)
    : m_decks(decks), m_releaseInputs(std::move(releaseInputs)) {}

TapeSync::~TapeSync() { Stop(); }

// Both helpers take the handle away before waiting, so a second call finds nothing to wait for.
void TapeSync::Stop() {
  StopSyncThread();
  WaitForFreeze();
}

// Does not join the thread, so an application's put_Mode is not held up by a turn in progress.
void TapeSync::OnApplicationMode() {
  m_stop = true;
  continuity[0] = continuity[1] = false;
  m_hasReference = false;
}

// Leaves both outputs untouched on false. A result is negative when the tape now plays a recording
// older than its reference.
bool TapeSync::ElapsedTimes(int64_t* left, int64_t* right) const {
  if (!m_hasReference) return false;
  const auto l = tw::RecordingTimeToSeconds(recordingStart[0]);
  const auto r = tw::RecordingTimeToSeconds(recordingStart[1]);
  if (!l || !r) return false;
  *left = *l - m_reference[0];
  *right = *r - m_reference[1];
  return true;
}

bool TapeSync::AreRecordingTimesUndecided() const {
  int64_t left = 0, right = 0;
  // A tape whose recording time is no date and time cannot tell which is ahead either.
  if (!ElapsedTimes(&left, &right)) return true;
  if (std::llabs(left - right) < kUndecidedBelowSeconds) return true;
  // Magnitudes, so that a jump back to a much older recording counts as well as a jump forward.
  return std::max(std::llabs(left), std::llabs(right)) > kLongestElapsedSeconds;
}

// Also called directly when no thread can be created. It reads m_freezeSide when it runs, so that
// field must not change before a freeze has ended.
DWORD WINAPI TapeSync::FreezeThreadProc(void* self) {
  auto* sync = static_cast<TapeSync*>(self);
  if (ComPtr<IAMExtTransport> transport = sync->m_decks.Transport(sync->m_freezeSide))
    transport->put_Mode(ED_MODE_FREEZE);
  return 0;
}

void TapeSync::WaitForFreeze() {
  CHandleOwner thread;
  {
    CAutoLock lock(&m_threadLock);
    thread = std::move(m_freezeThread);
  }
  if (thread.IsValid()) WaitForSingleObject(thread.Get(), INFINITE);
}

// Waits for the previous freeze before touching m_freezeSide. With elapsed times of 120 s left and
// 100 s right, behind becomes 1: the left tape stays frozen and the right one plays on.
void TapeSync::OnTapeAhead(int n) {
  m_releaseInputs();
  WaitForFreeze();
  waiting[n] = true;
  int behind = -1;
  int64_t left = 0, right = 0;
  if (waiting[0] && waiting[1] && !AreRecordingTimesUndecided() && ElapsedTimes(&left, &right))
    behind = left >= right ? 1 : 0;
  // If tape n itself turns out to be the one behind, it has to go on playing, so it is not frozen
  // first.
  if (behind != n) {
    m_freezeSide = n;
    DWORD id = 0;
    CHandleOwner thread(CreateThread(nullptr, 0, FreezeThreadProc, this, 0, &id));
    if (!thread.IsValid()) FreezeThreadProc(this);
    CAutoLock lock(&m_threadLock);
    m_freezeThread = std::move(thread);
  }
  if (!(waiting[0] && waiting[1])) return;
  // The freeze must have reached the deck before a play or step follows, or it could arrive last
  // and halt the tape again.
  WaitForFreeze();
  if (behind < 0) {
    StartSyncThread();
    const auto l = tw::RecordingTimeToSeconds(recordingStart[0]);
    const auto r = tw::RecordingTimeToSeconds(recordingStart[1]);
    // Without valid recording times there is nothing to measure from.
    if (l && r) {
      m_reference[0] = *l;
      m_reference[1] = *r;
      m_hasReference = true;
    }
    return;
  }
  if (ComPtr<IAMExtTransport> transport = m_decks.Transport(behind)) transport->put_Mode(ED_MODE_PLAY);
  waiting[behind] = false;
}

void TapeSync::StopSyncThread() {
  m_stop = true;
  CHandleOwner thread;
  {
    CAutoLock lock(&m_threadLock);
    thread = std::move(m_syncThread);
  }
  if (thread.IsValid()) WaitForSingleObject(thread.Get(), INFINITE);
}

void TapeSync::StartSyncThread() {
  // The old thread has to be gone before m_stop is cleared below, or it would carry on beside the
  // new one, and it reads the same m_targets.
  StopSyncThread();
  // Called under the receive lock: the records are stable here.
  for (int side = 0; side < 2; ++side) m_targets[side] = tw::TimecodeToFrames(rate, tw::RecordTimecode(recordingStart[side]));
  m_stop = false;
  DWORD id = 0;
  CHandleOwner thread(CreateThread(nullptr, 0, SyncThreadProc, this, 0, &id));
  if (!thread.IsValid()) {
    // No thread: the tapes stay frozen until the application moves them; nobody waits any more.
    m_stop = true;
    waiting[0] = waiting[1] = false;
    return;
  }
  CAutoLock lock(&m_threadLock);
  m_syncThread = std::move(thread);
}

DWORD WINAPI TapeSync::SyncThreadProc(void* self) {
  static_cast<TapeSync*>(self)->SyncThread();
  return 0;
}

// The mode itself is not used; an answer only shows that the deck responds. The limit is checked
// between calls, so one slow get_Mode can exceed it. *frames is written on success only.
bool TapeSync::ReadDeviceTimecode(int side, int32_t* frames) {
  ComPtr<IAMExtTransport> transport = m_decks.Transport(side);
  ComPtr<IAMTimecodeReader> reader = m_decks.TimecodeReader(side);
  if (!transport || !reader) return false;
  const DWORD first = GetTickCount();
  LONG mode = 0;
  bool answered = false;
  do {
    answered = SUCCEEDED(transport->get_Mode(&mode));
  } while (!answered && Since(first) <= kGetModeTriesMs);
  if (!answered) return false;
  TIMECODE_SAMPLE sample = {};
  sample.dwFlags = ED_DEVCAP_TIMECODE_READ;
  if (FAILED(reader->GetTimecode(&sample))) return false;
  *frames = tw::TimecodeToFrames(rate, tw::DecodeDeviceTimecode(sample.timecode.dwFrames));
  return true;
}

void TapeSync::SyncThread() {
  const DWORD start = GetTickCount();
  DWORD lastStep[2] = {start, start};
  Sleep(kSettleMs);
  int32_t target[2] = {m_targets[0], m_targets[1]};
  int32_t current[2] = {};
  // Keeps the zeros in current from passing for a position before each deck has been read once.
  bool read[2] = {false, false};
  int overshoots[2] = {0, 0};
  int side = 0;
  while (!m_stop) {
    Sleep(kTurnMs);
    side ^= 1;  // the right tape first, then they alternate
    int32_t c = 0;
    // A turn whose read fails is skipped: the next turn reads again.
    if (ReadDeviceTimecode(side, &c)) {
      current[side] = c;
      read[side] = true;
      if (c > target[side]) {
        // Decks are only stepped forward, so a tape past its target moves both targets and their
        // distance stays. With targets 1000 and 2000, a left deck at 1004 makes them 1004 and
        // 2004.
        const int32_t d = c - target[side];
        target[0] += d;
        target[1] += d;
        ++overshoots[side];
      } else if (c < target[side]) {
        const int32_t gap = target[side] - c;
        // Slows down near the target and after repeated overshoots. A gap of 3 waits 50 ms and a
        // gap of 1 waits 150 ms; two overshoots add 200 ms, a single one nothing.
        DWORD backOff = overshoots[side] > 1 ? 100u * static_cast<DWORD>(overshoots[side]) : 0;
        if (gap <= 3) backOff += static_cast<DWORD>(4 - gap) * 50u;
        if (Since(lastStep[side]) > backOff) {
          if (ComPtr<IAMExtTransport> transport = m_decks.Transport(side)) transport->put_Mode(ED_MODE_STEP_FWD);
          lastStep[side] = GetTickCount();
        }
      }
    }
    // A matching position counts only when neither deck was stepped for 350 ms, since a late step
    // could still move the tape.
    if (read[0] && read[1] && current[0] == target[0] && current[1] == target[1] && Since(lastStep[0]) > kSettleMs &&
        Since(lastStep[1]) > kSettleMs) {
      // Goes to the decks directly: TapeTransport::put_Mode would set m_stop and drop continuity
      // and the reference.
      PutModeOnBothDecks(m_decks, ED_MODE_PLAY);
      // The waiting flags stay set meanwhile, which keeps TrackTape from testing tapes that are
      // just starting.
      for (DWORD waited = 0; waited < kAfterPlayMs && !m_stop; ++waited) Sleep(1);
      break;
    }
    // Counted from the thread's start, settling included. Giving up sends no play, so the decks
    // keep the mode they have.
    if (Since(start) > kGiveUpMs) break;
  }
  // Atomic flags, no receive lock: Stop waits for this thread while its callers may hold that lock.
  waiting[0] = waiting[1] = false;
}
