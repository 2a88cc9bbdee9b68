// The video encoder chosen for a recording, with its quality and private state, kept in the registry
// between recordings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/toolkit/filter_factory.h"

// "None" (uncompressed), "Video for Windows" (a device moniker's display name) or "DirectShow" (a
// class identifier), by the descriptor's id.
std::wstring EncoderKindText(const std::wstring& id);

// The first pin of the filter, in either direction, that offers the interface.
bool FindPinInterface(IBaseFilter* filter, REFIID iid, void** out);

class TDSEncoder {
public:
    TDSEncoder() = default;
    ~TDSEncoder() { Clear(true); }
    TDSEncoder(const TDSEncoder&) = delete;
    TDSEncoder& operator=(const TDSEncoder&) = delete;

    // The five values under key (from the root of HKEY_CURRENT_USER); an absent key reads nothing.
    void Load(const std::wstring& key);
    void Save(const std::wstring& key);
    // Makes an instance of the descriptor (none for "Uncompressed" or a failure). A new choice
    // takes the encoder's own quality and state; the same choice keeps what was loaded.
    ComPtr<IBaseFilter> SelectEncoder(const TDSFilter* data);
    void ReadState(IBaseFilter* filter);
    void WriteState(IBaseFilter* filter);
    void Clear(bool freeFilter);

    std::unique_ptr<TDSFilter> Filter;
    bool HasQuality = false;
    double Quality = 0;
    std::vector<uint8_t> VfWState;  // empty: none
    std::vector<uint8_t> DSState;   // empty: none
};
