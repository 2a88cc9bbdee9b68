/*
 * Ties the capture filter together: it owns the pins, answers for its interfaces, moves the
 * streaming parts through pause, run and stop, and saves and restores the settings. Pins are made
 * in the constructor, or on a later GetPin if that failed, and the layout decides how many are
 * visible. State changes hold the filter lock, and the receive lock is taken inside it where the
 * frame cycle must stand still. Pause starts the frames before the base activates the pins; Stop
 * quiets the inputs first, then the outputs, then the frames.
 */
#include "filters/capture/tw_filter.h"

#include <gdiplus.h>
#include <mmsystem.h>

#include "filters/capture/tw_persist_record.h"
#include "filters/capture/tw_pins.h"
#include "filters/filter_factory.h"
#include "formats/format_rules.h"
#include "shared/tw_guids.h"

namespace {

constexpr int kInputCount = 2;
// Both output pins exist whatever the layout is; GetPinCount and GetPin merely hide the second one
// outside the dual stream layout.
constexpr int kOutputPinCount = 2;

}  // namespace

CUnknown* WINAPI CTW::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  return CreateFilterObject<CTW>(outer, result);
}

// The first failure is the one reported: later steps write to result only while it still holds
// success. Construction carries on regardless, so the destructor has to cope with parts that never
// started.
CTW::CTW(LPUNKNOWN outer, HRESULT* result)
    : CBaseFilter(nullptr, outer, &m_filterLock, CLSID_TW), CPersistStream(outer, result) {
  Gdiplus::GdiplusStartupInput gdiplusInput;  // version 1, no debug callback
  m_gdiplusStarted = Gdiplus::GdiplusStartup(&m_gdiplusToken, &gdiplusInput, nullptr) == Gdiplus::Ok;

  m_frames.RebuildLevels(m_settings);
  LoadSettings();

  HRESULT events = m_frames.Create();
  if (FAILED(events) && SUCCEEDED(*result)) *result = events;

  // Millisecond waits of pacing and the tape threads need a 1 ms timer period.
  m_timerPeriodSet = timeBeginPeriod(1) == TIMERR_NOERROR;

  HRESULT pins = CreatePins();
  if (FAILED(pins) && SUCCEEDED(*result)) *result = pins;
}

// Synchronisation stops first, while the pins still exist. GDI+ and the timer period are given
// back only if the constructor obtained them, since each of those calls must be paired.
CTW::~CTW() {
  m_tape.Sync().Stop();
  SaveSettings();
  DeletePins();
  if (m_gdiplusStarted) Gdiplus::GdiplusShutdown(m_gdiplusToken);
  if (m_timerPeriodSet) timeEndPeriod(1);
}

STDMETHODIMP CTW::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_ITWConfig) return GetInterface(static_cast<ITWConfig*>(this), out);
  // The filter is one tape deck only while both inputs have one upstream.
  if ((iid == IID_IAMExtTransport || iid == IID_IAMTimecodeReader) && !m_tape.BothDecks()) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The transport is a separate object inside the filter, but its AddRef and Release forward to
  // the owner, so this reference keeps the whole filter alive.
  if (iid == IID_IAMExtTransport) return GetInterface(static_cast<IAMExtTransport*>(&m_tape.Transport()), out);
  if (iid == IID_IAMTimecodeReader) return GetInterface(static_cast<IAMTimecodeReader*>(&m_tape.Transport()), out);
  if (iid == IID_ISpecifyPropertyPages) return GetInterface(static_cast<ISpecifyPropertyPages*>(this), out);
  if (iid == IID_IPersistStream) return GetInterface(static_cast<IPersistStream*>(this), out);
  if (iid == IID_ITWProcAmp) return GetInterface(static_cast<ITWProcAmp*>(this), out);
  if (iid == IID_ITWCameraControl) return GetInterface(static_cast<ITWCameraControl*>(this), out);
  if (iid == IID_ITWOverlayConfig) return GetInterface(static_cast<ITWOverlayConfig*>(this), out);
  return CBaseFilter::NonDelegatingQueryInterface(iid, out);
}

HRESULT CTW::CreatePins() {
  CAutoLock lock(&m_filterLock);
  // One pin stands for all four: a failed attempt deletes every pin, so a partial set never
  // remains.
  if (m_inputs[0]) return S_OK;

  HRESULT hr = S_OK;
  static const wchar_t* const kInputNames[kInputCount] = {L"Input 1", L"Input 2"};
  static const wchar_t* const kOutputNames[kOutputPinCount] = {L"Output 1", L"~Output 2"};
  for (int side = 0; side < kInputCount && SUCCEEDED(hr); ++side) {
    // The pin's constructor can also report failure through hr, which ends the loops just as a
    // null pointer does.
    m_inputs[side] = new (std::nothrow) CTWInputPin(this, &m_filterLock, &hr, kInputNames[side], side);
    if (!m_inputs[side]) hr = E_OUTOFMEMORY;
  }
  for (int index = 0; index < kOutputPinCount && SUCCEEDED(hr); ++index) {
    m_outputs[index] = new (std::nothrow) CTWOutputPin(this, &m_filterLock, &hr, kOutputNames[index], index);
    if (!m_outputs[index]) hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr)) DeletePins();  // the next GetPin tries again
  return hr;
}

// The pointers are reset because CreatePins and the loops over the pins take null to mean that
// there is no pin.
void CTW::DeletePins() {
  for (CTWInputPin*& pin : m_inputs) {
    delete pin;
    pin = nullptr;
  }
  for (CTWOutputPin*& pin : m_outputs) {
    delete pin;
    pin = nullptr;
  }
}

int CTW::GetPinCount() { return m_settings.Layout == TWLayout_DualStream ? 4 : 3; }

// The pin is returned without an added reference, as the base classes expect. Indexes 0 and 1 are
// the inputs, and case 3 must agree with GetPinCount.
CBasePin* CTW::GetPin(int n) {
  if (FAILED(CreatePins())) return nullptr;
  switch (n) {
    case 0: return m_inputs[0];
    case 1: return m_inputs[1];
    case 2: return m_outputs[0];
    case 3: return m_settings.Layout == TWLayout_DualStream ? m_outputs[1] : nullptr;
    default: return nullptr;
  }
}

STDMETHODIMP CTW::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_TW;
  return S_OK;
}

// Halving comes before the layout factors: 1920 x 1080, deinterlaced, with factors 2 and 1 gives
// 3840 x 540. An odd height loses its last line, 1081 also giving 540.
void CTW::GetOutputSize(int* width, int* height) const {
  const int h = m_settings.Deinterlace ? m_settings.Height / 2 : m_settings.Height;
  *width = m_settings.Width * tw::LayoutWidthFactor(m_settings.Layout);
  *height = h * tw::LayoutHeightFactor(m_settings.Layout);
}

// Clamped to 0..2 because callers use it as the bound for indexing m_outputs.
int CTW::OutputCount() const {
  const int count = m_settings.OutputCount;
  return count < 0 ? 0 : count > 2 ? 2 : count;
}

// A failing pin does not keep the next one from being served; the first failure is returned at the
// end. Success codes such as S_FALSE are not passed on, and with no connected output the result is
// S_OK.
HRESULT CTW::ForEachActiveOutput(const std::function<HRESULT(CTWOutputPin*)>& fn) {
  HRESULT first = S_OK;
  for (int i = 0; i < OutputCount(); ++i) {
    CTWOutputPin* pin = m_outputs[i];
    if (!pin || !pin->IsConnected()) continue;
    HRESULT hr = fn(pin);
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}

void CTW::NotifyStreamControls(FILTER_STATE state, REFERENCE_TIME start) {
  for (CTWInputPin* pin : m_inputs) {
    if (pin) pin->NotifyFilterState(state, start);
  }
  for (int i = 0; i < OutputCount(); ++i) {
    if (m_outputs[i]) m_outputs[i]->NotifyFilterState(state, start);
  }
}

STDMETHODIMP CTW::Pause() {
  CAutoLock lock(&m_filterLock);
  if (m_State == State_Paused) return S_OK;
  // Both inputs and the first output are required; the second output may stay unconnected.
  if (!m_inputs[0] || !m_inputs[1] || !m_outputs[0] || !m_inputs[0]->IsConnected() || !m_inputs[1]->IsConnected() ||
      !m_outputs[0]->IsConnected()) {
    return VFW_E_NOT_CONNECTED;
  }
  const bool starting = m_State == State_Stopped;
  // The frames must be ready before the base call, which activates the pins. If that call fails
  // and leaves the filter stopped, the start is undone below under the receive lock.
  if (starting) m_frames.Start();
  HRESULT hr = CBaseFilter::Pause();
  if (SUCCEEDED(hr)) {
    NotifyStreamControls(State_Paused, 0);
  } else if (starting && m_State == State_Stopped) {
    CAutoLock receive(&m_receiveLock);
    m_frames.Stop();
  }
  return hr;
}

STDMETHODIMP CTW::Run(REFERENCE_TIME start) {
  CAutoLock lock(&m_filterLock);
  // The base pauses a stopped filter first; tell the stream controls "running" after that.
  HRESULT hr = CBaseFilter::Run(start);
  if (SUCCEEDED(hr)) NotifyStreamControls(State_Running, start);
  return hr;
}

STDMETHODIMP CTW::Stop() {
  CAutoLock lock(&m_filterLock);
  // No synchronisation outlives the streaming it belongs to.
  m_tape.Sync().Stop();
  NotifyStreamControls(State_Stopped, 0);
  if (m_State == State_Stopped) return S_OK;
  if (!m_inputs[0] || !m_inputs[1] || !m_inputs[0]->IsConnected() || !m_inputs[1]->IsConnected()) {
    m_State = State_Stopped;
    return S_OK;
  }
  // The inputs go inactive before the receive lock is requested: a streaming thread may be waiting
  // while it holds that lock, and Stop would then wait for it in turn.
  m_inputs[0]->Inactive();
  m_inputs[1]->Inactive();

  CAutoLock receive(&m_receiveLock);
  // A sample that was in the cycle as Stop began may have started one more synchronisation.
  m_tape.Sync().Stop();
  for (int i = 0; i < OutputCount(); ++i) {
    if (m_outputs[i]) m_outputs[i]->Inactive();
  }
  m_frames.Stop();
  m_State = State_Stopped;
  return S_OK;
}

STDMETHODIMP CTW::SetSyncSource(IReferenceClock* clock) {
  CAutoLock lock(&m_filterLock);
  for (CTWInputPin* pin : m_inputs) {
    if (pin) pin->SetSyncSource(clock);
  }
  for (CTWOutputPin* pin : m_outputs) {
    if (pin) pin->SetSyncSource(clock);
  }
  return CBaseFilter::SetSyncSource(clock);
}

STDMETHODIMP CTW::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  CAutoLock lock(&m_filterLock);
  HRESULT hr = CBaseFilter::JoinFilterGraph(graph, name);
  if (FAILED(hr)) return hr;
  // Has to follow the base call, which sets m_pSink: the graph's event sink on joining, null on
  // leaving.
  for (CTWInputPin* pin : m_inputs) {
    if (pin) pin->SetFilterGraph(m_pSink);
  }
  for (CTWOutputPin* pin : m_outputs) {
    if (pin) pin->SetFilterGraph(m_pSink);
  }
  return hr;
}

STDMETHODIMP CTW::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  // The largest case is two fixed pages, four that need a connected output, and the closing one. A
  // new page must raise this number, or the writes below run past the array.
  constexpr ULONG kMaxPages = 7;
  pages->cElems = 0;
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(kMaxPages * sizeof(GUID)));
  if (!pages->pElems) return E_OUTOFMEMORY;

  ULONG n = 0;
  pages->pElems[n++] = CLSID_TWOutputProperties;
  if (!m_noOutputConnected) {
    BOOL camera = FALSE, image = FALSE;
    pages->pElems[n++] = CLSID_TWProcessingProperties;
    if (SUCCEEDED(IsCameraControlSupported(&camera)) && camera) pages->pElems[n++] = CLSID_TWCameraControlProperties;
    if (SUCCEEDED(IsProcAmpSupported(&image)) && image) pages->pElems[n++] = CLSID_TWProcAmpProperties;
  }
  pages->pElems[n++] = CLSID_TWOverlayProperties;
  if (!m_noOutputConnected) pages->pElems[n++] = CLSID_TWQualityProperties;
  pages->pElems[n++] = CLSID_AboutProperties;
  pages->cElems = n;
  return S_OK;
}

int CTW::SizeMax() { return TWPersistRecord::Size; }

HRESULT CTW::WriteToStream(IStream* stream) {
  TWPersistRecord record;
  {
    // Only the snapshot is taken under the lock; the stream, which may be slow, is written after
    // its release.
    CAutoLock lock(&m_filterLock);
    record = TWPersistRecord::From(m_settings);
  }
  return record.Write(stream);
}

HRESULT CTW::ReadFromStream(IStream* stream) {
  // Saved graph files are outside input: read the whole record, check it, then apply it at once.
  TWPersistRecord record;
  HRESULT hr = TWPersistRecord::Read(stream, &record);
  if (FAILED(hr)) return hr;

  CAutoLock lock(&m_filterLock);
  if (!record.IsValid(m_settings.Layout)) return E_INVALIDARG;
  // With an output connected, a record is accepted only if it keeps the current format; its other
  // settings may differ.
  if (!m_noOutputConnected && !record.SameFormat(m_settings)) return E_UNEXPECTED;
  record.ApplyTo(m_settings);
  // This and the rebuild of the levels read the settings, so both must come after ApplyTo.
  m_mirroring.SetSuspendedFlag(m_settings.MirroringSuspended != 0);
  m_frames.RebuildLevels(m_settings);
  return S_OK;
}
