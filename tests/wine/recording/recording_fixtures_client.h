// Access to "TwTestRecording.dll" beside the test program: registration under the system classes, the
// file writer's counters and the slow disk.
#pragma once

#include <windows.h>

#include "tests/fixtures/recording/recording_fixtures.h"

class RecordingFixtures {
 public:
  // Loads the library once per process; COM loads the same module through its registration.
  static RecordingFixtures& Get();

  bool Loaded() const { return m_module != nullptr; }
  HRESULT Register();
  twrec::RecordingCounters Counters();
  void ResetCounters();
  void SetWriteRate(LONGLONG bytesPerSecond);

 private:
  RecordingFixtures();

  HMODULE m_module = nullptr;
  twrec::TwRecCountersFn m_counters = nullptr;
  twrec::TwRecResetCountersFn m_reset = nullptr;
  twrec::TwRecSetWriteRateFn m_setRate = nullptr;
};
