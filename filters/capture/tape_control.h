// The capture filter's tape role: the two decks its inputs found upstream, the transport that drives
// them as one deck, and the synchronisation that keeps their tapes in step.
//
// Locks: the decks' interface pointers are under a leaf lock of their own, held only to copy them, so
// that the transport (application threads) and the synchronisation thread never need the filter
// lock; the input pins set them under the filter lock.
#pragma once

#include <functional>

#include "filters/capture/tape_decks.h"
#include "filters/capture/tape_sync.h"
#include "filters/capture/tape_transport.h"

class TapeControl {
 public:
  TapeControl(IUnknown* owner, std::function<void()> releaseInputs)
      : m_sync(m_decks, std::move(releaseInputs)), m_transport(owner, m_decks, m_sync) {}
  TapeControl(const TapeControl&) = delete;
  TapeControl& operator=(const TapeControl&) = delete;
  ~TapeControl() { m_sync.Stop(); }

  // What input pin `side` found upstream at its connection; NULLs when it disconnects.
  void SetDeck(int side, IAMExtTransport* transport, IAMTimecodeReader* reader) { m_decks.Set(side, transport, reader); }
  // Both sides have a transport and a timecode reader: the filter then answers both interfaces.
  bool BothDecks() { return m_decks.Both(); }

  TapeTransport& Transport() { return m_transport; }
  TapeDecks& Decks() { return m_decks; }
  TapeSync& Sync() { return m_sync; }

 private:
  class PinDecks : public TapeDecks {
   public:
    ComPtr<IAMExtTransport> Transport(int side) override {
      CAutoLock lock(&m_lock);
      return m_transports[side];
    }
    ComPtr<IAMTimecodeReader> TimecodeReader(int side) override {
      CAutoLock lock(&m_lock);
      return m_readers[side];
    }
    void Set(int side, IAMExtTransport* transport, IAMTimecodeReader* reader) {
      ComPtr<IAMExtTransport> t(transport);
      ComPtr<IAMTimecodeReader> r(reader);
      {
        CAutoLock lock(&m_lock);
        m_transports[side].Swap(t);
        m_readers[side].Swap(r);
      }
      // The old references go here, after the lock.
    }
    bool Both() {
      CAutoLock lock(&m_lock);
      return m_transports[0] && m_transports[1] && m_readers[0] && m_readers[1];
    }

   private:
    CCritSec m_lock;
    ComPtr<IAMExtTransport> m_transports[2];
    ComPtr<IAMTimecodeReader> m_readers[2];
  };

  PinDecks m_decks;
  TapeSync m_sync;
  TapeTransport m_transport;
};
