#include "recording_fixtures_client.h"

#include <string>

namespace {

std::wstring BesideProgram(const wchar_t* file) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  return p.substr(0, p.find_last_of(L"\\/") + 1) + file;
}

template <typename T>
T Export(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

RecordingFixtures& RecordingFixtures::Get() {
  static RecordingFixtures fixtures;
  return fixtures;
}

RecordingFixtures::RecordingFixtures() : m_module(LoadLibraryW(BesideProgram(L"TwTestRecording.dll").c_str())) {
  if (!m_module) return;
  m_counters = Export<twrec::TwRecCountersFn>(m_module, "TwRecCounters");
  m_reset = Export<twrec::TwRecResetCountersFn>(m_module, "TwRecResetCounters");
  m_setRate = Export<twrec::TwRecSetWriteRateFn>(m_module, "TwRecSetWriteRate");
}

HRESULT RecordingFixtures::Register() {
  auto reg = Export<HRESULT(WINAPI*)()>(m_module, "DllRegisterServer");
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
