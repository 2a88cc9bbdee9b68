#include "filters/capture/output_formats.h"
#include "filters/capture/tw_filter.h"
#include "filters/capture/tw_pins.h"

#include <ks.h>
#include <ksmedia.h>
#include "filters/capture/user_messages.h"
#include "shared/tw_guids.h"

namespace {

constexpr int kStreamCapsSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
static_assert(kStreamCapsSize == 128);

// A zeroed media type in task memory, or NULL.
AM_MEDIA_TYPE* NewTaskMediaType() {
  auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (type) ZeroMemory(type, sizeof(AM_MEDIA_TYPE));
  return type;
}

// Moves the contents of a CMediaType into a task-memory type (the format block changes owner).
void MoveInto(CMediaType& from, AM_MEDIA_TYPE* to) {
  *to = from;
  from.pbFormat = nullptr;
  from.cbFormat = 0;
  from.pUnk = nullptr;
}

}  // namespace

CTWOutputPin::CTWOutputPin(CTW* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, int index)
    : CBaseOutputPin(nullptr, filter, lock, result, name), CBaseStreamControl(result), m_tw(filter), m_index(index) {}

CTWOutputPin::~CTWOutputPin() = default;

STDMETHODIMP CTWOutputPin::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IMediaPosition || iid == IID_IMediaSeeking) {
    if (!m_seekingPassThru) {
      HRESULT hr = CreatePosPassThru(GetOwner(), FALSE, m_tw->InputPin(0), m_seekingPassThru.ReleaseAndGetAddressOf());
      if (FAILED(hr)) return hr;
    }
    return m_seekingPassThru->QueryInterface(iid, out);
  }
  if (iid == IID_ITWConfig) return GetInterface(static_cast<ITWConfig*>(m_tw), out);
  if (iid == IID_ISpecifyPropertyPages) return GetInterface(static_cast<ISpecifyPropertyPages*>(this), out);
  if (iid == IID_IKsPropertySet) return GetInterface(static_cast<IKsPropertySet*>(this), out);
  if (iid == IID_IAMStreamConfig) return GetInterface(static_cast<IAMStreamConfig*>(this), out);
  if (iid == IID_IAMStreamControl) return GetInterface(static_cast<IAMStreamControl*>(this), out);
  return CBaseOutputPin::NonDelegatingQueryInterface(iid, out);
}

HRESULT CTWOutputPin::CheckMediaType(const CMediaType* type) {
  int width = 0, height = 0;
  m_tw->GetOutputSize(&width, &height);
  return CheckOutputType(type, m_tw->Settings(), height);
}

HRESULT CTWOutputPin::SetMediaType(const CMediaType* type) {
  HRESULT hr = CBaseOutputPin::SetMediaType(type);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CTWOutputPin::GetMediaType(int position, CMediaType* type) {
  const TWSettings& settings = m_tw->Settings();
  if (settings.Width < 0 || settings.Height < 0) return VFW_S_NO_MORE_ITEMS;
  if (position < 0) return E_INVALIDARG;
  if (position >= OutputTypeCount(settings.Colorspace)) return VFW_S_NO_MORE_ITEMS;

  OutputTypeParams params;
  params.colorspace = settings.Colorspace;
  params.bitsPerPixel = settings.BitsPerPixel;
  m_tw->GetOutputSize(&params.width, &params.height);
  params.framerate = settings.FrameTime;
  CTWInputPin* left = m_tw->InputPin(0);
  // The left connection's format block is replaced by in-band format changes under the receive lock.
  CAutoLock receive(m_tw->ReceiveLock());
  if (left->IsConnected()) {
    if (const VIDEOINFOHEADER2* vih = VideoInfo2Header(&left->ConnectionType())) {
      params.interlaceFlags = vih->dwInterlaceFlags;
      params.copyProtectFlags = vih->dwCopyProtectFlags;
    }
  }
  int x = 0, y = 0;
  if (SUCCEEDED(m_tw->GetAspectRatio(&x, &y))) {
    params.aspectX = static_cast<DWORD>(x);
    params.aspectY = static_cast<DWORD>(y);
  }
  return BuildOutputType(params, position, type);
}

HRESULT CTWOutputPin::CompleteConnect(IPin* pin) {
  HRESULT hr = CBaseOutputPin::CompleteConnect(pin);
  if (FAILED(hr)) return hr;
  CAutoLock lock(m_tw->FilterLock());
  // A chain that cannot be built leaves the pin connected with nothing upstream.
  if (m_index == 0) m_tw->Chain().Start();
  m_tw->SetNoOutputConnected(false);
  return S_OK;
}

HRESULT CTWOutputPin::BreakConnect() {
  HRESULT hr = CBaseOutputPin::BreakConnect();
  CAutoLock lock(m_tw->FilterLock());
  if (m_index == 0) m_tw->Chain().TearDown();
  bool anyConnected = false;
  for (int i = 0; i < m_tw->OutputCount(); ++i) {
    CTWOutputPin* pin = m_tw->OutputPin(i);
    if (pin != this && pin->IsConnected()) anyConnected = true;
  }
  if (!anyConnected) m_tw->SetNoOutputConnected(true);
  return hr;
}

HRESULT CTWOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (!allocator || !request) return E_POINTER;
  // Each eye is written straight into the frame's buffer. Wine's Smart Tee copies each frame for both
  // of its outputs into buffers of this allocator, holding the frame it copies: a renderer behind it
  // keeps its last frame and the output queue holds what the tee has not taken yet. When the queue holds
  // every free buffer, the tee waits for one that only it can free; six buffers leave the tee about a
  // quarter of a second at 25 frames a second before that happens, and Deliver keeps the queue
  // shorter than that.
  request->cBuffers = 6;
  // Other formats keep the requested size; a picture past 32 bits of bytes cannot be held.
  if (VideoBitmapHeader(&m_mt)) {
    const int64_t bytes = VideoImageBytes(&m_mt);
    if (bytes <= 0 || bytes > INT32_MAX) return E_FAIL;
    request->cbBuffer = static_cast<long>(bytes);
  }
  ALLOCATOR_PROPERTIES actual = {};
  HRESULT hr = allocator->SetProperties(request, &actual);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CTWOutputPin::Active() {
  CAutoLock lock(m_pLock);
  if (!IsConnected()) return S_OK;
  HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  if (!m_queue) {
    hr = S_OK;
    auto queue = std::unique_ptr<COutputQueue>(new (std::nothrow) COutputQueue(
        GetConnected(), &hr, FALSE, TRUE, 1, FALSE, DEFAULTCACHE, THREAD_PRIORITY_NORMAL, false));
    if (!queue) return E_OUTOFMEMORY;
    if (FAILED(hr)) return hr;
    m_queue = std::move(queue);
    m_queue->SetPopEvent(m_queuePopped);
  }
  return S_OK;
}

HRESULT CTWOutputPin::Inactive() {
  CAutoLock lock(m_pLock);
  CBaseOutputPin::Inactive();
  m_queue.reset();  // its thread ends
  return S_OK;
}

HRESULT CTWOutputPin::Deliver(IMediaSample* sample) {
  bool late = false;
  return DeliverFrame(sample, &late);
}

HRESULT CTWOutputPin::DeliverFrame(IMediaSample* sample, bool* late) {
  *late = false;
  if (!sample) return E_POINTER;
  if (CheckStreamState(sample) == STREAM_DISCARDING || !m_queue) {
    sample->Release();
    return S_OK;
  }
  if (!WaitForQueueRoom()) {
    *late = true;
    sample->Release();
    return S_OK;
  }
  return m_queue->Receive(sample);
}

bool CTWOutputPin::WaitForQueueRoom() {
  // A downstream filter that copies each frame into a buffer of this pin's allocator (Wine's Smart
  // Tee does), a renderer that keeps its last frame and the frame being composed take four buffers.
  // A queue that held the rest would leave the copy waiting for a buffer only the copy can free: the
  // streaming, then the next state change of the graph, would hang. So the pairing waits here for the
  // queue to pass a frame on; a queue that does not move for a second drops the frame instead, so a
  // stopping graph never waits on it.
  ALLOCATOR_PROPERTIES properties = {};
  if (!m_pAllocator || FAILED(m_pAllocator->GetProperties(&properties))) return true;
  const LONG room = properties.cBuffers > 5 ? properties.cBuffers - 4 : 1;
  const DWORD start = GetTickCount();
  while (m_queue->WaitingSamples() >= room) {
    const DWORD waited = GetTickCount() - start;
    if (waited >= 1000) return false;
    m_queuePopped.Wait(1000 - waited);
  }
  return true;
}

HRESULT CTWOutputPin::DeliverEndOfStream() {
  if (m_queue) m_queue->EOS();
  return S_OK;
}

HRESULT CTWOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  if (m_queue) m_queue->NewSegment(start, stop, rate);
  return S_OK;
}

HRESULT CTWOutputPin::DeliverBeginFlush() {
  Flushing(TRUE);
  if (!m_queue) return CBaseOutputPin::DeliverBeginFlush();
  m_queue->BeginFlush();
  m_queuePopped.Set();  // the queue is empty now: a frame waiting for room goes on at once
  return S_OK;
}

HRESULT CTWOutputPin::DeliverEndFlush() {
  Flushing(FALSE);
  if (!m_queue) return CBaseOutputPin::DeliverEndFlush();
  m_queue->EndFlush();
  return S_OK;
}

STDMETHODIMP CTWOutputPin::Notify(IBaseFilter*, Quality) { return S_OK; }

STDMETHODIMP CTWOutputPin::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  pages->cElems = 0;
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(2 * sizeof(GUID)));
  if (!pages->pElems) return E_OUTOFMEMORY;
  pages->pElems[0] = CLSID_TWOutputProperties;
  pages->pElems[1] = CLSID_AboutProperties;
  pages->cElems = 2;
  return S_OK;
}

STDMETHODIMP CTWOutputPin::Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) { return E_PROP_SET_UNSUPPORTED; }

STDMETHODIMP CTWOutputPin::Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD dataSize, DWORD* returned) {
  if (set != AMPROPSETID_Pin) return E_PROP_SET_UNSUPPORTED;
  if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
  if (data && dataSize >= sizeof(GUID)) *static_cast<GUID*>(data) = PIN_CATEGORY_CAPTURE;
  if (returned) *returned = sizeof(GUID);
  return S_OK;
}

STDMETHODIMP CTWOutputPin::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
  if (set != AMPROPSETID_Pin) return E_PROP_SET_UNSUPPORTED;
  if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
  if (support) *support = KSPROPERTY_SUPPORT_GET;
  return S_OK;
}

STDMETHODIMP CTWOutputPin::SetFormat(AM_MEDIA_TYPE* type) {
  if (!type) return IsConnected() ? VFW_E_INVALIDMEDIATYPE : S_OK;
  CMediaType proposed;
  if (FAILED(proposed.Set(*type))) return E_OUTOFMEMORY;
  return CheckMediaType(&proposed) == S_OK ? S_OK : VFW_E_INVALIDMEDIATYPE;
}

STDMETHODIMP CTWOutputPin::GetFormat(AM_MEDIA_TYPE** type) {
  if (!type) return E_POINTER;
  *type = nullptr;
  if (!m_tw->IsConfigured()) return E_UNEXPECTED;
  // The connection type is replaced by in-band format changes under the receive lock.
  CAutoLock receive(m_tw->ReceiveLock());
  if (IsConnected()) {
    AM_MEDIA_TYPE* copy = CreateMediaType(&m_mt);
    if (!copy) return E_OUTOFMEMORY;
    if (copy->pUnk) copy->pUnk->Release();
    copy->pUnk = nullptr;
    *type = copy;
    return S_OK;
  }
  AM_MEDIA_TYPE* result = NewTaskMediaType();
  if (!result) return E_OUTOFMEMORY;
  CMediaType offered;
  HRESULT hr = GetMediaType(0, &offered);
  if (hr != S_OK) {
    // No type goes out with a failure: the caller would not free it.
    CoTaskMemFree(result);
    return FAILED(hr) ? hr : E_FAIL;
  }
  MoveInto(offered, result);
  *type = result;
  return S_OK;
}

STDMETHODIMP CTWOutputPin::GetNumberOfCapabilities(int* count, int* size) {
  if (!count || !size) return E_POINTER;
  *count = m_tw->IsConfigured() ? 1 : 0;
  *size = kStreamCapsSize;
  return S_OK;
}

STDMETHODIMP CTWOutputPin::GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) {
  if (!type || !caps) return E_POINTER;
  *type = nullptr;
  if (index < 0) return E_INVALIDARG;
  if (index > 0) return S_FALSE;
  if (!m_tw->IsConfigured()) return E_UNEXPECTED;

  AM_MEDIA_TYPE* result = NewTaskMediaType();
  if (!result) return E_OUTOFMEMORY;
  CMediaType offered;
  HRESULT hr = GetMediaType(0, &offered);
  if (hr != S_OK) {
    CoTaskMemFree(result);
    ShowErrorMessage(kInternalErrorText);
    return FAILED(hr) ? hr : E_FAIL;
  }
  MoveInto(offered, result);
  *type = result;

  int width = 0, height = 0;
  m_tw->GetOutputSize(&width, &height);
  const SIZE size = {width, height};
  auto* c = reinterpret_cast<VIDEO_STREAM_CONFIG_CAPS*>(caps);
  ZeroMemory(c, sizeof(*c));
  c->guid = FORMAT_VideoInfo;
  c->InputSize = c->MinCroppingSize = c->MaxCroppingSize = c->MinOutputSize = c->MaxOutputSize = size;
  c->MinFrameInterval = c->MaxFrameInterval = m_tw->Settings().FrameTime;
  return S_OK;
}
