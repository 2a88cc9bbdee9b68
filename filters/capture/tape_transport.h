// The capture filter as one tape deck: IAMExtTransport and IAMTimecodeReader of the filter fan out to
// both decks. Setters go to the right deck, then the left, and answer the left's result; getters ask
// the left deck only; put_Mode also stops a synchronisation and clears the tape pairing's continuity.
// Every call fails with E_FAIL unless both sides have the interface.
//
// Threads: application threads, without the filter's locks (a deck may block in its answer).
// The interfaces share the filter's identity: IUnknown is the filter's.
#pragma once

#include "filters/capture/tape_decks.h"

class TapeSync;

class TapeTransport : public IAMExtTransport, public IAMTimecodeReader {
 public:
  TapeTransport(IUnknown* owner, TapeDecks& decks, TapeSync& sync) : m_owner(owner), m_decks(decks), m_sync(sync) {}

  // IUnknown of the owner.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return m_owner->QueryInterface(iid, out); }
  STDMETHODIMP_(ULONG) AddRef() override { return m_owner->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return m_owner->Release(); }

  // IAMExtTransport
  STDMETHODIMP GetCapability(LONG capability, LONG* value, double* dblValue) override;
  STDMETHODIMP put_MediaState(LONG state) override;
  STDMETHODIMP get_MediaState(LONG* state) override;
  STDMETHODIMP put_LocalControl(LONG state) override;
  STDMETHODIMP get_LocalControl(LONG* state) override;
  STDMETHODIMP GetStatus(LONG item, LONG* value) override;
  STDMETHODIMP GetTransportBasicParameters(LONG param, LONG* value, LPOLESTR* data) override;
  STDMETHODIMP SetTransportBasicParameters(LONG param, LONG value, LPCOLESTR data) override;
  STDMETHODIMP GetTransportVideoParameters(LONG param, LONG* value) override;
  STDMETHODIMP SetTransportVideoParameters(LONG param, LONG value) override;
  STDMETHODIMP GetTransportAudioParameters(LONG param, LONG* value) override;
  STDMETHODIMP SetTransportAudioParameters(LONG param, LONG value) override;
  STDMETHODIMP put_Mode(LONG mode) override;
  STDMETHODIMP get_Mode(LONG* mode) override;
  STDMETHODIMP put_Rate(double rate) override;
  STDMETHODIMP get_Rate(double* rate) override;
  STDMETHODIMP GetChase(LONG* enabled, LONG* offset, HEVENT* event) override;
  STDMETHODIMP SetChase(LONG enable, LONG offset, HEVENT event) override;
  STDMETHODIMP GetBump(LONG* speed, LONG* duration) override;
  STDMETHODIMP SetBump(LONG speed, LONG duration) override;
  STDMETHODIMP get_AntiClogControl(LONG* enabled) override;
  STDMETHODIMP put_AntiClogControl(LONG enable) override;
  STDMETHODIMP GetEditPropertySet(LONG editId, LONG* state) override;
  STDMETHODIMP SetEditPropertySet(LONG* editId, LONG state) override;
  STDMETHODIMP GetEditProperty(LONG editId, LONG param, LONG* value) override;
  STDMETHODIMP SetEditProperty(LONG editId, LONG param, LONG value) override;
  STDMETHODIMP get_EditStart(LONG* value) override;
  STDMETHODIMP put_EditStart(LONG value) override;

  // IAMTimecodeReader
  STDMETHODIMP GetTCRMode(LONG param, LONG* value) override;
  STDMETHODIMP SetTCRMode(LONG param, LONG value) override;
  STDMETHODIMP put_VITCLine(LONG line) override;
  STDMETHODIMP get_VITCLine(LONG* line) override;
  STDMETHODIMP GetTimecode(PTIMECODE_SAMPLE sample) override;

 private:
  template <class Call>
  HRESULT Set(Call call);
  template <class Call>
  HRESULT Get(Call call);
  template <class Call>
  HRESULT SetTimecode(Call call);
  template <class Call>
  HRESULT GetTimecodeReader(Call call);

  IUnknown* const m_owner;
  TapeDecks& m_decks;
  TapeSync& m_sync;
};
