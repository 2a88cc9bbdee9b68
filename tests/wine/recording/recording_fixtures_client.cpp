/*
 * Loads TwTestRecording.dll on the first use of Get and passes calls on to its exports; where one
 * was not found, counters read as zeros and the setters do nothing.
 */
#include "recording_fixtures_client.h"

#include <string>

#include "support/tw_library.h"

RecordingFixtures& RecordingFixtures::Get() {
  static RecordingFixtures fixtures;
  return fixtures;
}

// The module is not freed here, so the function pointers taken from it stay valid for later calls.
RecordingFixtures::RecordingFixtures() : m_module(LoadLibraryW(BesideProgram(L"TwTestRecording.dll").c_str())) {
  if (!m_module) return;
  m_counters = ModuleExport<twrec::TwRecCountersFn>(m_module, "TwRecCounters");
  m_reset = ModuleExport<twrec::TwRecResetCountersFn>(m_module, "TwRecResetCounters");
  m_setRate = ModuleExport<twrec::TwRecSetWriteRateFn>(m_module, "TwRecSetWriteRate");
}

HRESULT RecordingFixtures::Register() {
  auto reg = ModuleExport<HRESULT(WINAPI*)()>(m_module, "DllRegisterServer");
  return reg ? reg() : E_FAIL;
}

twrec::RecordingCounters RecordingFixtures::Counters() {
  twrec::RecordingCounters c = {};
  if (m_counters) m_counters(&c);
  return c;
}

void RecordingFixtures::ResetCounters() {
  if (m_reset) m_reset();
}

void RecordingFixtures::SetWriteRate(LONGLONG bytesPerSecond) {
  if (m_setRate) m_setRate(bytesPerSecond);
}
