/*
 * Presents the two decks as one device. A setter goes to the right deck and then the left and
 * answers the left's result; a getter asks the left deck alone. Each call takes its own references
 * to both decks first and fails with E_FAIL, before any deck is called, when one is absent.
 * put_Mode differs: it first tells the synchronisation to end, then commands both decks from
 * parallel threads so that the tapes move together.
 */
#include "filters/capture/tape_transport.h"

#include "filters/capture/tape_sync.h"

namespace {

// Input and output of one put_Mode call. The reference keeps the deck alive while its thread runs,
// and result stays E_FAIL until the deck has answered.
struct ModeRequest {
  ComPtr<IAMExtTransport> transport;
  LONG mode = 0;
  HRESULT result = E_FAIL;
};

// The deck's result goes back through the request, not the thread's exit code, so a direct call
// works the same way.
DWORD WINAPI PutModeThreadProc(void* p) {
  auto* request = static_cast<ModeRequest*>(p);
  request->result = request->transport->put_Mode(request->mode);
  return 0;
}

}  // namespace

// Used by the application's put_Mode and by the synchronisation thread for its final play, so it
// must not touch the synchronisation itself.
HRESULT PutModeOnBothDecks(TapeDecks& decks, LONG mode) {
  ModeRequest requests[2];
  for (int side = 0; side < 2; ++side) {
    requests[side].transport = decks.Transport(side);
    requests[side].mode = mode;
    // Checked for both sides before any thread exists: a missing right deck leaves the left one
    // unmoved, and no thread is left using the requests on this stack.
    if (!requests[side].transport) return E_FAIL;
  }
  // Both requests live on this stack until both threads have ended.
  CHandleOwner threads[2];
  // Both threads are created before either is waited for; waiting inside this loop would run the
  // decks one after the other.
  for (int side = 0; side < 2; ++side) {
    DWORD id = 0;
    threads[side].Reset(CreateThread(nullptr, 0, PutModeThreadProc, &requests[side], 0, &id));
  }
  // If only the left thread could not be created, the right deck is already at work while the left
  // gets its mode here.
  for (int side = 0; side < 2; ++side) {
    if (threads[side].IsValid()) {
      WaitForSingleObject(threads[side].Get(), INFINITE);
    } else {
      // No thread for this deck: it gets the mode from here, a moment late rather than never.
      PutModeThreadProc(&requests[side]);
    }
  }
  // The right deck's result is not passed on: S_OK from the left and a failure from the right
  // answer S_OK.
  return requests[0].result;
}

// Runs one call on both transports, in sequence on the caller's thread. The local references keep
// both decks alive throughout, even if an input disconnects between the two calls.
template <class Call>
HRESULT TapeTransport::Set(Call call) {
  ComPtr<IAMExtTransport> left = m_decks.Transport(0), right = m_decks.Transport(1);
  if (!left || !right) return E_FAIL;
  // A failure here does not keep the left deck from being set.
  call(right.Get());
  return call(left.Get());
}

// The right deck is not asked, yet must be present: the pair answers as one device or not at all.
template <class Call>
HRESULT TapeTransport::Get(Call call) {
  ComPtr<IAMExtTransport> left = m_decks.Transport(0), right = m_decks.Transport(1);
  if (!left || !right) return E_FAIL;
  return call(left.Get());
}

// The same order and result as Set, on the timecode readers. Only the readers are required here,
// not the transports.
template <class Call>
HRESULT TapeTransport::SetTimecode(Call call) {
  ComPtr<IAMTimecodeReader> left = m_decks.TimecodeReader(0), right = m_decks.TimecodeReader(1);
  if (!left || !right) return E_FAIL;
  call(right.Get());
  return call(left.Get());
}

// Like Get, needs both readers and asks the left one.
template <class Call>
HRESULT TapeTransport::GetTimecodeReader(Call call) {
  ComPtr<IAMTimecodeReader> left = m_decks.TimecodeReader(0), right = m_decks.TimecodeReader(1);
  if (!left || !right) return E_FAIL;
  return call(left.Get());
}

// The order matters: with the stop flag set first, the synchronisation thread leaves its loop at
// the next check and does not go on stepping against the new mode. It is not joined, so a turn
// already begun may still finish.
STDMETHODIMP TapeTransport::put_Mode(LONG mode) {
  // The sync ends at its next check, and tape pairing waits for each side's next recording break.
  m_sync.OnApplicationMode();
  return PutModeOnBothDecks(m_decks, mode);
}

// Setters: right, then left.
STDMETHODIMP TapeTransport::put_MediaState(LONG state) {
  // Capturing by reference is enough, because Set has made both calls before it returns. Unlike
  // put_Mode, the setters from here on do not inform the synchronisation.
  return Set([&](IAMExtTransport* t) { return t->put_MediaState(state); });
}
STDMETHODIMP TapeTransport::put_LocalControl(LONG state) {
  return Set([&](IAMExtTransport* t) { return t->put_LocalControl(state); });
}
// Both decks receive the same data pointer, one after the other.
STDMETHODIMP TapeTransport::SetTransportBasicParameters(LONG param, LONG value, LPCOLESTR data) {
  return Set([&](IAMExtTransport* t) { return t->SetTransportBasicParameters(param, value, data); });
}
STDMETHODIMP TapeTransport::SetTransportVideoParameters(LONG param, LONG value) {
  return Set([&](IAMExtTransport* t) { return t->SetTransportVideoParameters(param, value); });
}
STDMETHODIMP TapeTransport::SetTransportAudioParameters(LONG param, LONG value) {
  return Set([&](IAMExtTransport* t) { return t->SetTransportAudioParameters(param, value); });
}
STDMETHODIMP TapeTransport::put_Rate(double rate) {
  return Set([&](IAMExtTransport* t) { return t->put_Rate(rate); });
}
// The one event handle goes to both decks, so the event does not tell which of them signalled it.
STDMETHODIMP TapeTransport::SetChase(LONG enable, LONG offset, HEVENT event) {
  return Set([&](IAMExtTransport* t) { return t->SetChase(enable, offset, event); });
}
STDMETHODIMP TapeTransport::SetBump(LONG speed, LONG duration) {
  return Set([&](IAMExtTransport* t) { return t->SetBump(speed, duration); });
}
STDMETHODIMP TapeTransport::put_AntiClogControl(LONG enable) {
  return Set([&](IAMExtTransport* t) { return t->put_AntiClogControl(enable); });
}
STDMETHODIMP TapeTransport::SetEditPropertySet(LONG* editId, LONG state) {
  return Set([&](IAMExtTransport* t) { return t->SetEditPropertySet(editId, state); });
}
STDMETHODIMP TapeTransport::SetEditProperty(LONG editId, LONG param, LONG value) {
  return Set([&](IAMExtTransport* t) { return t->SetEditProperty(editId, param, value); });
}
STDMETHODIMP TapeTransport::put_EditStart(LONG value) {
  return Set([&](IAMExtTransport* t) { return t->put_EditStart(value); });
}

// Getters: the left deck.
STDMETHODIMP TapeTransport::GetCapability(LONG capability, LONG* value, double* dblValue) {
  // Describes the left deck only; the two decks' capabilities are not compared or combined.
  return Get([&](IAMExtTransport* t) { return t->GetCapability(capability, value, dblValue); });
}
STDMETHODIMP TapeTransport::get_MediaState(LONG* state) {
  return Get([&](IAMExtTransport* t) { return t->get_MediaState(state); });
}
STDMETHODIMP TapeTransport::get_LocalControl(LONG* state) {
  return Get([&](IAMExtTransport* t) { return t->get_LocalControl(state); });
}
STDMETHODIMP TapeTransport::GetStatus(LONG item, LONG* value) {
  return Get([&](IAMExtTransport* t) { return t->GetStatus(item, value); });
}
// The output pointers go straight to the left deck, so any string returned is the one that deck
// supplied.
STDMETHODIMP TapeTransport::GetTransportBasicParameters(LONG param, LONG* value, LPOLESTR* data) {
  return Get([&](IAMExtTransport* t) { return t->GetTransportBasicParameters(param, value, data); });
}
STDMETHODIMP TapeTransport::GetTransportVideoParameters(LONG param, LONG* value) {
  return Get([&](IAMExtTransport* t) { return t->GetTransportVideoParameters(param, value); });
}
STDMETHODIMP TapeTransport::GetTransportAudioParameters(LONG param, LONG* value) {
  return Get([&](IAMExtTransport* t) { return t->GetTransportAudioParameters(param, value); });
}
// Asks the deck each time instead of remembering the last put_Mode, so a freeze or step ordered by
// the synchronisation can show up here.
STDMETHODIMP TapeTransport::get_Mode(LONG* mode) {
  return Get([&](IAMExtTransport* t) { return t->get_Mode(mode); });
}
STDMETHODIMP TapeTransport::get_Rate(double* rate) {
  return Get([&](IAMExtTransport* t) { return t->get_Rate(rate); });
}
// The event returned is the left deck's.
STDMETHODIMP TapeTransport::GetChase(LONG* enabled, LONG* offset, HEVENT* event) {
  return Get([&](IAMExtTransport* t) { return t->GetChase(enabled, offset, event); });
}
STDMETHODIMP TapeTransport::GetBump(LONG* speed, LONG* duration) {
  return Get([&](IAMExtTransport* t) { return t->GetBump(speed, duration); });
}
STDMETHODIMP TapeTransport::get_AntiClogControl(LONG* enabled) {
  return Get([&](IAMExtTransport* t) { return t->get_AntiClogControl(enabled); });
}
STDMETHODIMP TapeTransport::GetEditPropertySet(LONG editId, LONG* state) {
  return Get([&](IAMExtTransport* t) { return t->GetEditPropertySet(editId, state); });
}
STDMETHODIMP TapeTransport::GetEditProperty(LONG editId, LONG param, LONG* value) {
  return Get([&](IAMExtTransport* t) { return t->GetEditProperty(editId, param, value); });
}
STDMETHODIMP TapeTransport::get_EditStart(LONG* value) {
  return Get([&](IAMExtTransport* t) { return t->get_EditStart(value); });
}

// From here on the calls go to the timecode readers, getters and setters mixed.
STDMETHODIMP TapeTransport::GetTCRMode(LONG param, LONG* value) {
  return GetTimecodeReader([&](IAMTimecodeReader* r) { return r->GetTCRMode(param, value); });
}
// Sets the right reader first and answers for the left.
STDMETHODIMP TapeTransport::SetTCRMode(LONG param, LONG value) {
  return SetTimecode([&](IAMTimecodeReader* r) { return r->SetTCRMode(param, value); });
}
STDMETHODIMP TapeTransport::put_VITCLine(LONG line) {
  return SetTimecode([&](IAMTimecodeReader* r) { return r->put_VITCLine(line); });
}
STDMETHODIMP TapeTransport::get_VITCLine(LONG* line) {
  return GetTimecodeReader([&](IAMTimecodeReader* r) { return r->get_VITCLine(line); });
}
// The sample is passed on as the caller filled it, dwFlags included, and the left tape's timecode
// stands for the pair. The synchronisation needs each side's own position and therefore reads the
// decks through ReadDeviceTimecode.
STDMETHODIMP TapeTransport::GetTimecode(PTIMECODE_SAMPLE sample) {
  return GetTimecodeReader([&](IAMTimecodeReader* r) { return r->GetTimecode(sample); });
}
