// Creation function of the class table for a filter constructed as T(outer, HRESULT*).
#pragma once

#include <new>

#include "baseclasses/streams.h"

// The new object, or NULL with E_OUTOFMEMORY; a construction failure is stored in *phr.
template <class T>
CUnknown* WINAPI CreateFilterObject(LPUNKNOWN pUnk, HRESULT* phr) {
    HRESULT hr = S_OK;
    T* filter = new (std::nothrow) T(pUnk, &hr);
    if (!filter) hr = E_OUTOFMEMORY;
    if (phr && FAILED(hr)) *phr = hr;
    return filter;
}
