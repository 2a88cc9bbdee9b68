// The one creation function of the class table, for a filter constructed as T(outer, HRESULT*).
#pragma once

#include <new>

#include "baseclasses/streams.h"

// The failure policy of every filter of the library: no object without a result pointer (a failure
// could not be told); an object that cannot be allocated, or whose constructor reports a failure
// (its pins, events or other parts could not be made), is never handed out. The result is then
// NULL and *phr holds the failure (E_OUTOFMEMORY when nothing was allocated); a half-built object
// is destroyed here.
template <class T>
CUnknown* WINAPI CreateFilterObject(LPUNKNOWN pUnk, HRESULT* phr) {
  if (!phr) return nullptr;
  HRESULT hr = S_OK;
  T* filter = new (std::nothrow) T(pUnk, &hr);
  if (!filter) hr = E_OUTOFMEMORY;
  if (FAILED(hr)) {
    delete filter;
    *phr = hr;
    return nullptr;
  }
  return filter;
}
