// The Metadata Reader: an in-place pass-through filter in a tape deck's stream that reads, per
// frame, the timecode, the recording date and time and whether a new recording starts there, and
// answers them by the sample's start time through IMDRConfig.
//
// Pins: "Input" and "Output" (the in-place base's); "Aux", the HDV auxiliary stream, only while
// the input carries MPEG-2 video in PES packets.
// Threads: Transform on the upstream streaming thread, the "Aux" pin's Receive on the
// demultiplexer's auxiliary thread, GetMetadata on the capture filter's input thread.
// Locking: the metadata lock guards the store (rings, break rule, picture timing) and nothing
// else; it is a leaf, nothing is called out while it is held.
#pragma once

#include "baseclasses/streams.h"
#include "filters/tape/metadata_store.h"
#include "shared/mdr_config.h"

class CMDR;

// "Aux": private stream 2 packets of the HDV transport stream, one per frame.
class CMDRAuxInputPin : public CBaseInputPin {
public:
    CMDRAuxInputPin(CMDR* filter, CCritSec* lock, HRESULT* phr);

    // MPEG-2 PES with the MPEG-2 video subtype only.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;

private:
    CMDR* const m_reader;
};

class CMDR : public CTransInPlaceFilter, public IMDRConfig {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    // The capture chain constructs readers directly.
    CMDR(LPUNKNOWN pUnk, HRESULT* phr);
    ~CMDR() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Three pins while the input carries MPEG-2 video, else two.
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    // "Input", "Output", and "Aux" while it is listed.
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;

    // Video or Interleaved dvsd; MPEG-2 PES video.
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT BreakConnect(PIN_DIRECTION dir) override;
    // Output: sizes a downstream DV decoder. Input: joins the upstream "Aux" pin for MPEG-2.
    HRESULT CompleteConnect(PIN_DIRECTION dir, IPin* pReceivePin) override;
    HRESULT Transform(IMediaSample* pSample) override;

    // After either, the next frame is never reported as a recording break.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // IMDRConfig
    STDMETHODIMP GetMetadata(REFERENCE_TIME start, FrameMetadata* out) override;

    // The input is connected with MPEG-2 PES video.
    bool IsMpeg2Input();
    // One auxiliary packet from the "Aux" pin.
    void StoreAuxPacket(IMediaSample* pSample);

private:
    HRESULT TransformDv(IMediaSample* pSample, const BYTE* data, size_t length);
    HRESULT TransformMpeg2(IMediaSample* pSample, const BYTE* data, size_t length);
    // DVRESOLUTION_* for a downstream DV decoder from the output size found in the graph.
    void SizeDvDecoder(IPin* pReceivePin);
    void FindOutputSize();
    void ConnectAuxPin();

    CCritSec m_metadataLock;
    tw::MetadataStore m_store;  // under m_metadataLock

    // Size used for a downstream DV decoder; 0 until found, then kept for later connections.
    int m_decoderWidth = 0;
    int m_decoderHeight = 0;

    CMDRAuxInputPin* m_auxPin = nullptr;  // owned; made with the filter
    bool m_auxPinShown = false;           // the pin count said 3 when the version last changed
};
