// The synchronisation's give-up time: tapes that never settle are left after 30 s (slow).
#include "tape_sync_fixture.h"

namespace {

// Both decks ignore put_Mode, so neither tape ever moves towards frame 50 and only the time limit
// can clear the waiting flags.
TEST_F(TapeSyncTest, TapesThatNeverSettleAreLeftAfterThirtySeconds) {
  ASSERT_EQ(S_OK, TestDevices::Get().ConfigureDeck(0, L"stopped; ignore put_Mode"));
  ASSERT_EQ(S_OK, TestDevices::Get().ConfigureDeck(1, L"stopped; ignore put_Mode"));
  decks.Make();
  TapeSync sync(decks, [] {});
  sync.rate = tw::TimecodeRate::Frames25;
  sync.recordingStart[0] = StartRecord(50, 11, 0, 0);
  sync.recordingStart[1] = StartRecord(50, 11, 0, 0);
  const DWORD before = GetTickCount();
  sync.OnTapeAhead(0);
  sync.OnTapeAhead(1);
  ASSERT_TRUE(WaitUntil([&] { return !sync.waiting[0] && !sync.waiting[1]; }, 40000));
  const DWORD took = GetTickCount() - before;
  // The wait above allows 40 s, so a give-up between 33 s and 40 s fails here on its measured
  // time.
  EXPECT_GE(took, 29500u);
  EXPECT_LT(took, 33000u);
  EXPECT_EQ(0u, Calls(0, L"put_Mode 4296")) << "never played";
}

}  // namespace
