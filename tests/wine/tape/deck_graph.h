// Graphs of the virtual tape decks, the Metadata Reader and the DV stand-ins, and reading the DV
// decoder stand-in's pictures back.
#pragma once

#include <string>
#include <vector>

#include "baseclasses/streams.h"
#include "tests/fixtures/recording_sink.h"

// An object of a registered class.
ComPtr<IBaseFilter> CreateFilter(REFCLSID clsid);
// The filter's pin of that name.
ComPtr<IPin> NamedPin(IBaseFilter* filter, const wchar_t* name);
// The first pin of that direction.
ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction);

// recording * 100000 + recorded frame, as the DV decoder stand-in painted it into the eye whose
// top-left pixel is at (x, 0) of a packed 4:2:2 picture; -1 when the rows hold no number.
long DecodedNumber(const std::vector<BYTE>& picture, long stride, long x, bool uyvy);

// The call log entries of a deck whose method is `method` ("TwVirtualDeckL put_Mode 4298 tid=...").
std::vector<std::wstring> DeckCalls(const wchar_t* instance, const wchar_t* method);
// The thread id and time (ms) of a log entry.
unsigned long EntryThread(const std::wstring& entry);
double EntryTime(const std::wstring& entry);
