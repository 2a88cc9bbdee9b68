// The capture filter's input and output pins.
#pragma once

#include "baseclasses/streams.h"

// Declares the two pin classes, each joining a DirectShow base pin with CBaseStreamControl so that
// stream control is held per pin. Both keep a pointer to their filter and a number fixed at
// construction.
class CTW;

class CTWInputPin : public CBaseInputPin, public CBaseStreamControl {
 public:
  CTWInputPin(CTW* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, int side);

  // Both bases bring in IUnknown; the macro defines its methods once, and queries then arrive at
  // NonDelegatingQueryInterface.
  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

  HRESULT CheckMediaType(const CMediaType* type) override;

  int Side() const { return m_side; }
  // The connection's media type; the receive lock guards its in-band changes.
  const CMediaType& ConnectionType() const { return m_mt; }

 private:
  // Not reference counted: a base class pin forwards its own references to the filter, so a
  // counted pointer would keep the filter alive forever.
  CTW* m_tw;
  const int m_side;
};

class CTWOutputPin : public CBaseOutputPin, public CBaseStreamControl {
 public:
  CTWOutputPin(CTW* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, int index);

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

  int Index() const { return m_index; }

 private:
  CTW* m_tw;
  const int m_index;
};
