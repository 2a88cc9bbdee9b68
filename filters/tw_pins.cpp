/*
 * Constructs the pins and answers their interface queries. Each pin offers IAMStreamControl from
 * its own CBaseStreamControl part and passes unknown interfaces on to its DirectShow base class,
 * which would not find that one itself. The output pin also hands out the filter's configuration
 * interface.
 */
#include "filters/tw_pins.h"

#include "filters/tw_filter.h"

CTWInputPin::CTWInputPin(CTW* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, int side)
    : CBaseInputPin(nullptr, filter, lock, result, name), m_tw(filter), m_side(side) {}

STDMETHODIMP CTWInputPin::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IAMStreamControl) return GetInterface(static_cast<IAMStreamControl*>(this), out);
  return CBaseInputPin::NonDelegatingQueryInterface(iid, out);
}

HRESULT CTWInputPin::CheckMediaType(const CMediaType*) { return E_FAIL; }

CTWOutputPin::CTWOutputPin(CTW* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, int index)
    : CBaseOutputPin(nullptr, filter, lock, result, name), m_tw(filter), m_index(index) {}

STDMETHODIMP CTWOutputPin::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IAMStreamControl) return GetInterface(static_cast<IAMStreamControl*>(this), out);
  // This pointer belongs to the filter object, not the pin, so a client holding just an output pin
  // can reach the settings shared by the whole filter.
  if (iid == IID_ITWConfig) return GetInterface(static_cast<ITWConfig*>(m_tw), out);
  return CBaseOutputPin::NonDelegatingQueryInterface(iid, out);
}

HRESULT CTWOutputPin::CheckMediaType(const CMediaType*) { return E_FAIL; }

HRESULT CTWOutputPin::GetMediaType(int, CMediaType*) { return VFW_S_NO_MORE_ITEMS; }

HRESULT CTWOutputPin::DecideBufferSize(IMemAllocator*, ALLOCATOR_PROPERTIES*) { return E_FAIL; }
