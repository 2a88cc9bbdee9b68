// The two tape decks behind the capture filter's inputs, as the transport and the synchronisation see
// them: each side's transport control and timecode reader, or nothing when the device has none.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <edevdefs.h>

#include "baseclasses/com_ptr.h"

class TapeDecks {
 public:
  virtual ~TapeDecks() = default;
  // With a reference of the caller's, so that a deck that disconnects meanwhile stays alive for the
  // call; NULL when the side has none.
  virtual ComPtr<IAMExtTransport> Transport(int side) = 0;
  virtual ComPtr<IAMTimecodeReader> TimecodeReader(int side) = 0;
};

// put_Mode on both decks at the same moment, from one thread per deck (left first); waits for both
// and answers the left deck's result. E_FAIL when either deck has no transport.
HRESULT PutModeOnBothDecks(TapeDecks& decks, LONG mode);
