#include "filters/capture/output_formats.h"
#include "filters/capture/tw_filter.h"
#include "filters/capture/tw_pins.h"

CTWInputPin::CTWInputPin(CTW* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, int side)
    : CBaseInputPin(nullptr, filter, lock, result, name), CBaseStreamControl(result), m_tw(filter), m_side(side) {}

CTWInputPin::~CTWInputPin() { ReleaseUpstreamInterfaces(); }

STDMETHODIMP CTWInputPin::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IAMStreamControl) return GetInterface(static_cast<IAMStreamControl*>(this), out);
  return CBaseInputPin::NonDelegatingQueryInterface(iid, out);
}

HRESULT CTWInputPin::CheckMediaType(const CMediaType* type) { return CheckInputType(type, m_tw->Settings()); }

HRESULT CTWInputPin::SetMediaType(const CMediaType* type) {
  HRESULT hr = CBaseInputPin::SetMediaType(type);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CTWInputPin::CheckConnect(IPin* pin) {
  if (m_side == 1 && !m_tw->InputPin(0)->IsConnected()) return E_FAIL;
  return CBaseInputPin::CheckConnect(pin);
}

HRESULT CTWInputPin::CompleteConnect(IPin* pin) {
  HRESULT hr = CBaseInputPin::CompleteConnect(pin);
  if (FAILED(hr)) return hr;
  ReleaseUpstreamInterfaces();
  FindUpstreamInterface(IID_IAMVideoProcAmp, pin, m_procAmp.AsVoidOut());
  FindUpstreamInterface(IID_IAMCameraControl, pin, m_cameraControl.AsVoidOut());
  FindUpstreamInterface(IID_IKsPropertySet, pin, m_propertySet.AsVoidOut());
  FindUpstreamInterface(IID_IAMExtTransport, pin, m_transport.AsVoidOut());
  FindUpstreamInterface(IID_IAMTimecodeReader, pin, m_timecodeReader.AsVoidOut());
  m_holdsProcAmp = m_procAmp.Get() != nullptr;
  m_holdsCameraControl = m_cameraControl.Get() != nullptr;
  m_tw->Tape().SetDeck(m_side, m_transport.Get(), m_timecodeReader.Get());
  m_tw->Frames().AllowInterlaceAdoption();
  return S_OK;
}

void CTWInputPin::ReleaseUpstreamInterfaces() {
  m_holdsProcAmp = false;
  m_holdsCameraControl = false;
  m_procAmp.Reset();
  m_cameraControl.Reset();
  m_propertySet.Reset();
  m_transport.Reset();
  m_timecodeReader.Reset();
  m_tw->Tape().SetDeck(m_side, nullptr, nullptr);
}

HRESULT CTWInputPin::BreakConnect() {
  // No device call after the devices go.
  m_tw->StopDeviceControl();
  // A synchronisation stepping this deck ends before the deck goes.
  m_tw->Tape().Sync().Stop();
  ReleaseUpstreamInterfaces();
  return CBaseInputPin::BreakConnect();
}

HRESULT CTWInputPin::CheckStreaming() {
  if (!m_tw->OutputPin(0)->IsConnected()) return VFW_E_NOT_CONNECTED;
  return CBaseInputPin::CheckStreaming();
}

// Each input passes these on by itself, to every active output that is connected, so that one
// unconnected output (the usual "~Output 2") never keeps the others flushing. End of stream and
// segments are streaming calls: under the receive lock, which Stop holds while it frees the output
// queues. The base Receive ends the stream itself, with the receive lock held, when it refuses a
// sample's type: taking the filter lock here could wait for a Stop that waits for Receive.
STDMETHODIMP CTWInputPin::EndOfStream() {
  CAutoLock receive(m_tw->ReceiveLock());
  HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  return m_tw->ForEachActiveOutput([](CTWOutputPin* pin) { return pin->DeliverEndOfStream(); });
}

STDMETHODIMP CTWInputPin::BeginFlush() {
  CAutoLock lock(m_pLock);
  Flushing(TRUE);
  HRESULT hr = CBaseInputPin::BeginFlush();
  if (FAILED(hr)) return hr;
  return m_tw->ForEachActiveOutput([](CTWOutputPin* pin) { return pin->DeliverBeginFlush(); });
}

STDMETHODIMP CTWInputPin::EndFlush() {
  CAutoLock lock(m_pLock);
  Flushing(FALSE);
  HRESULT hr = CBaseInputPin::EndFlush();
  if (FAILED(hr)) return hr;
  if (!IsConnected()) return VFW_E_NOT_CONNECTED;
  return m_tw->ForEachActiveOutput([](CTWOutputPin* pin) { return pin->DeliverEndFlush(); });
}

STDMETHODIMP CTWInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  CAutoLock receive(m_tw->ReceiveLock());
  CBaseInputPin::NewSegment(start, stop, rate);
  return m_tw->ForEachActiveOutput([&](CTWOutputPin* pin) { return pin->DeliverNewSegment(start, stop, rate); });
}

STDMETHODIMP CTWInputPin::ReceiveCanBlock() { return S_OK; }

STDMETHODIMP CTWInputPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  // Arrival pairing measures in wrapping milliseconds.
  const bool measureArrival = !m_tw->Settings().UseTimestamps;
  const DWORD arrivalMs = measureArrival ? timeGetTime() : 0;

  if (CheckStreamState(sample) == STREAM_DISCARDING) return S_OK;

  // Pacing before the receive lock: the other side's processing releases this one.
  m_tw->Frames().WaitForPacing(m_side);

  CAutoLock receive(m_tw->ReceiveLock());
  HRESULT hr = CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  return m_tw->Frames().ProcessSample(m_side, sample, measureArrival, arrivalMs);
}

bool FindUpstreamInterface(REFIID iid, IPin* outputPin, void** out) {
  *out = nullptr;
  if (!outputPin) return false;
  PIN_INFO info = {};
  if (FAILED(outputPin->QueryPinInfo(&info))) return false;
  ComPtr<IBaseFilter> filter = ComPtr<IBaseFilter>::Adopt(info.pFilter);
  // A pin that names no filter ends the search on this branch.
  if (!filter) return false;
  if (SUCCEEDED(filter->QueryInterface(iid, out)) && *out) return true;
  *out = nullptr;

  ComPtr<IEnumPins> pins;
  if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf())) || !pins) return false;
  IPin* raw = nullptr;
  while (pins->Next(1, &raw, nullptr) == S_OK) {
    ComPtr<IPin> pin = ComPtr<IPin>::Adopt(raw);
    PIN_DIRECTION direction;
    if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_INPUT) continue;
    ComPtr<IPin> upstream;
    if (FAILED(pin->ConnectedTo(upstream.ReleaseAndGetAddressOf())) || !upstream) continue;
    if (FindUpstreamInterface(iid, upstream.Get(), out)) return true;
  }
  return false;
}
