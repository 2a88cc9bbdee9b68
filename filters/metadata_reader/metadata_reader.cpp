/*
 * Passes tape frames through in place and files their metadata for lookup by start time. A sample
 * on the main input is parsed as DV or as MPEG-2, depending on the connected type, and packets
 * from the auxiliary pin feed the same store. For MPEG-2 the store also decides whether a picture
 * is dropped or its times are rewritten. The streaming threads and GetMetadata meet in that store,
 * so parsing is done before the metadata lock is taken. On connection, the output side sizes a DV
 * decoder downstream, and an MPEG-2 input brings up the third pin and joins it to the upstream
 * filter.
 */
#include "filters/metadata_reader/metadata_reader.h"

#include <algorithm>
#include <new>

#include "filters/filter_factory.h"
#include "filters/filter_names.h"
#include "shared/eff_config.h"
#include "shared/tw_config.h"
#include "shared/tw_guids.h"

namespace {

bool IsMpeg2Video(const CMediaType& mt) {
    return IsEqualGUID(*mt.Type(), MEDIATYPE_MPEG2_PES) && IsEqualGUID(*mt.Subtype(), MEDIASUBTYPE_MPEG2_VIDEO);
}

// The DV decoder's display resolution for an output size; 0 for sizes it cannot decode to.
int DvResolutionFor(int width, int height) {
    // The two heights in each row are the NTSC and the PAL form of the same reduction: 360 x 240
    // and 360 x 288 both give half.
    if (width == 720 && (height == 480 || height == 576)) return DVRESOLUTION_FULL;
    if (width == 360 && (height == 240 || height == 288)) return DVRESOLUTION_HALF;
    if (width == 180 && (height == 120 || height == 144)) return DVRESOLUTION_QUARTER;
    if (width == 88 && (height == 60 || height == 72)) return DVRESOLUTION_DC;
    return 0;
}

// The sample's data as far as it is valid: the actual length clamped to the buffer.
bool SampleData(IMediaSample* sample, const BYTE** data, size_t* length) {
    BYTE* p = nullptr;
    if (FAILED(sample->GetPointer(&p)) || !p) return false;
    // Both lengths are signed. An actual length of 500 in a 400-byte buffer gives 400, and a
    // negative one gives 0 instead of wrapping to a huge size_t.
    const long actual = sample->GetActualDataLength();
    const long size = sample->GetSize();
    *data = p;
    *length = static_cast<size_t>(std::max(0L, std::min(actual, size)));
    return true;
}

}  // namespace

// ---- "Aux" ----

CMDRAuxInputPin::CMDRAuxInputPin(CMDR* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(L"Metadata Reader auxiliary input", filter, lock, phr, L"Aux"), m_reader(filter) {}

HRESULT CMDRAuxInputPin::CheckMediaType(const CMediaType* pmt) {
    return pmt && IsMpeg2Video(*pmt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP CMDRAuxInputPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // The base class answers S_FALSE while the pin is flushing, so the test is for S_OK exactly
    // and not for success.
    if (hr != S_OK) return hr;
    m_reader->StoreAuxPacket(pSample);
    return S_OK;
}

// ---- The filter ----

CUnknown* WINAPI CMDR::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) { return CreateFilterObject<CMDR>(pUnk, phr); }

// The data passes unchanged; only MPEG-2 sample times are rewritten.
CMDR::CMDR(LPUNKNOWN pUnk, HRESULT* phr) : CTransInPlaceFilter(TWMetadataReaderName, pUnk, CLSID_MDR, phr, false) {
    HRESULT hr = S_OK;
    // hr starts as S_OK and goes to *phr only on failure, so an error the base class has already
    // put there is kept.
    m_auxPin = new (std::nothrow) CMDRAuxInputPin(this, &m_csFilter, &hr);
    if (!m_auxPin) hr = E_OUTOFMEMORY;
    if (FAILED(hr) && phr) *phr = hr;
}

// A base class pin passes its reference counts on to its filter, so the filter deletes the pin
// instead of releasing it.
CMDR::~CMDR() { delete m_auxPin; }

STDMETHODIMP CMDR::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMDRConfig) return GetInterface(static_cast<IMDRConfig*>(this), ppv);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
}

bool CMDR::IsMpeg2Input() {
    // The in-place base makes its pins on the first GetPin, so m_pInput can still be null.
    return m_pInput && m_pInput->IsConnected() && IsMpeg2Video(m_pInput->CurrentMediaType());
}

int CMDR::GetPinCount() { return IsMpeg2Input() ? 3 : 2; }

CBasePin* CMDR::GetPin(int n) {
    // Null for index 2 exactly when GetPinCount says 2, so count and enumeration agree.
    if (n == 2) return IsMpeg2Input() ? m_auxPin : nullptr;
    return CTransInPlaceFilter::GetPin(n);
}

STDMETHODIMP CMDR::FindPin(LPCWSTR Id, IPin** ppPin) {
    if (!Id || !ppPin) return E_POINTER;
    // Without an MPEG-2 input, "Aux" falls through to the base class, which does not find it.
    if (lstrcmpW(Id, L"Aux") == 0 && IsMpeg2Input()) {
        *ppPin = m_auxPin;
        m_auxPin->AddRef();
        return S_OK;
    }
    // The pins' names are their ids too.
    if (lstrcmpW(Id, L"Input") == 0) return CTransInPlaceFilter::FindPin(L"In", ppPin);
    if (lstrcmpW(Id, L"Output") == 0) return CTransInPlaceFilter::FindPin(L"Out", ppPin);
    return CTransInPlaceFilter::FindPin(Id, ppPin);
}

HRESULT CMDR::CheckInputType(const CMediaType* mtIn) {
    if (!mtIn) return E_POINTER;
    const GUID& major = *mtIn->Type();
    if ((major == MEDIATYPE_Video || major == MEDIATYPE_Interleaved) && *mtIn->Subtype() == MEDIASUBTYPE_dvsd) return S_OK;
    if (IsMpeg2Video(*mtIn)) return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

// Runs while the input is still connected, so IsMpeg2Input can still see the type that is going.
// The new version tells existing pin enumerators that they are out of date.
HRESULT CMDR::BreakConnect(PIN_DIRECTION dir) {
    // The pin list shrinks when an MPEG-2 input goes.
    if (dir == PINDIR_INPUT && IsMpeg2Input()) IncrementPinVersion();
    return S_OK;
}

HRESULT CMDR::CompleteConnect(PIN_DIRECTION dir, IPin* pReceivePin) {
    if (dir == PINDIR_OUTPUT) SizeDvDecoder(pReceivePin);
    HRESULT hr = CTransInPlaceFilter::CompleteConnect(dir, pReceivePin);
    if (FAILED(hr)) return hr;
    if (dir == PINDIR_INPUT && IsMpeg2Input()) {
        IncrementPinVersion();
        // ConnectAuxPin uses m_pGraph without a check of its own. Its outcome does not change the
        // result: the main connection stands without the auxiliary stream.
        if (m_pGraph) ConnectAuxPin();
    }
    return S_OK;
}

void CMDR::SizeDvDecoder(IPin* pReceivePin) {
    if (!pReceivePin) return;
    PIN_INFO info = {};
    if (FAILED(pReceivePin->QueryPinInfo(&info))) return;
    // QueryPinInfo hands back the filter with a reference added; adopting it lets the ComPtr
    // release it on every way out.
    ComPtr<IBaseFilter> downstream = ComPtr<IBaseFilter>::Adopt(info.pFilter);
    ComPtr<IIPDVDec> decoder;
    if (!downstream || FAILED(downstream.As(IID_IIPDVDec, &decoder)) || !decoder) return;
    // A size found once is reused for later connections; while either side is 0, the graph is
    // searched again.
    if (m_decoderWidth == 0 || m_decoderHeight == 0) FindOutputSize();
    const int resolution = DvResolutionFor(m_decoderWidth, m_decoderHeight);
    // Sizes the decoder has no resolution for leave it as it is.
    if (resolution) decoder->put_IPDisplay(resolution);
}

// The first filter of the graph that tells an output size: the capture filter's output format,
// else the Enforce Format filter's.
void CMDR::FindOutputSize() {
    if (!m_pGraph) return;
    ComPtr<IEnumFilters> filters;
    if (FAILED(m_pGraph->EnumFilters(filters.ReleaseAndGetAddressOf())) || !filters) return;
    ComPtr<IBaseFilter> filter;
    while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK && filter) {
        int width = 0, height = 0;
        ComPtr<ITWConfig> tw;
        if (SUCCEEDED(filter.As(IID_ITWConfig, &tw)) && tw) {
            int colorspace = 0, reserved = 0, layout = 0;
            REFERENCE_TIME frameTime = 0;
            if (SUCCEEDED(tw->GetOutputFormat(&width, &height, &colorspace, &reserved, &layout, &frameTime))) {
                m_decoderWidth = width;
                m_decoderHeight = height;
                return;
            }
            // A filter that offers ITWConfig but cannot tell its format is passed over without
            // being asked for IEFFConfig.
            continue;
        }
        ComPtr<IEFFConfig> eff;
        if (SUCCEEDED(filter.As(IID_IEFFConfig, &eff)) && eff) {
            int bitCount = 0;
            DWORD compression = 0;
            if (SUCCEEDED(eff->GetFormat(&width, &height, &bitCount, &compression))) {
                m_decoderWidth = width;
                m_decoderHeight = height;
                return;
            }
        }
    }
}

// Joins the upstream demultiplexer's "Aux" output to the own "Aux" pin; silent when there is none.
void CMDR::ConnectAuxPin() {
    IPin* upstreamPin = m_pInput->GetConnected();
    // GetConnected adds no reference, so upstreamPin is not released. An auxiliary pin that is
    // already joined is left alone.
    if (!upstreamPin || m_auxPin->IsConnected()) return;
    PIN_INFO info = {};
    if (FAILED(upstreamPin->QueryPinInfo(&info))) return;
    ComPtr<IBaseFilter> upstream = ComPtr<IBaseFilter>::Adopt(info.pFilter);
    ComPtr<IPin> aux;
    if (!upstream || FAILED(upstream->FindPin(L"Aux", aux.ReleaseAndGetAddressOf())) || !aux) return;
    // The null media type leaves the two pins to agree on one, within what the auxiliary pin's
    // CheckMediaType accepts.
    m_pGraph->ConnectDirect(aux.Get(), m_auxPin, nullptr);
}

HRESULT CMDR::Transform(IMediaSample* pSample) {
    const BYTE* data = nullptr;
    size_t length = 0;
    // Data that cannot be had passes on without a record.
    if (!SampleData(pSample, &data, &length)) return S_OK;
    return IsMpeg2Input() ? TransformMpeg2(pSample, data, length) : TransformDv(pSample, data, length);
}

HRESULT CMDR::TransformDv(IMediaSample* pSample, const BYTE* data, size_t length) {
    tw::DvFrameFields fields;
    if (!tw::ParseDvSubcode(data, length, &fields)) return S_OK;
    REFERENCE_TIME start = 0, stop = 0;
    // A sample without times is filed under start 0.
    if (FAILED(pSample->GetTime(&start, &stop))) start = 0;
    CAutoLock lock(&m_metadataLock);
    m_store.StoreDv(start, fields);
    return S_OK;
}

HRESULT CMDR::TransformMpeg2(IMediaSample* pSample, const BYTE* data, size_t length) {
    const tw::PesScan scan = tw::ScanMpeg2Sample(data, length);
    tw::PictureTiming timing;
    {
        CAutoLock lock(&m_metadataLock);
        // Only the store's decision is made under the lock. The scan comes before it and the
        // sample is changed after it, so GetMetadata waits for neither.
        timing = m_store.StorePicture(scan);
    }
    switch (timing.action) {
        case tw::PictureAction::Drop:
            // The in-place base takes S_FALSE as an order to withhold the sample, not as an error.
            return S_FALSE;
        case tw::PictureAction::ClearTimes:
            // Null pointers remove the times from the sample.
            pSample->SetTime(nullptr, nullptr);
            return S_OK;
        case tw::PictureAction::SetTimes:
            pSample->SetTime(&timing.start, &timing.stop);
            return S_OK;
    }
    return S_OK;
}

void CMDR::StoreAuxPacket(IMediaSample* pSample) {
    const BYTE* data = nullptr;
    size_t length = 0;
    if (!SampleData(pSample, &data, &length)) return;
    const auto packet = tw::ParseAuxPacket(data, length);
    if (!packet) return;
    CAutoLock lock(&m_metadataLock);
    m_store.StoreAux(*packet);
}

STDMETHODIMP CMDR::Stop() {
    HRESULT hr = CTransInPlaceFilter::Stop();
    // The base class stops only its own two pins, so the auxiliary pin is made inactive here,
    // which decommits its allocator. The result is ignored because a pin that was never connected
    // has no allocator and reports an error.
    m_auxPin->Inactive();
    CAutoLock lock(&m_metadataLock);
    m_store.MarkFirstFrame();
    return hr;
}

STDMETHODIMP CMDR::Pause() {
    HRESULT hr = CTransInPlaceFilter::Pause();
    CAutoLock lock(&m_metadataLock);
    m_store.MarkFirstFrame();
    return hr;
}

STDMETHODIMP CMDR::GetMetadata(REFERENCE_TIME start, FrameMetadata* out) {
    if (!out) return E_POINTER;
    // Asked before the lock is taken, since this goes to the input pin and the metadata lock has
    // to stay a leaf.
    const bool mpeg2 = IsMpeg2Input();
    CAutoLock lock(&m_metadataLock);
    return m_store.Lookup(mpeg2, start, out) ? S_OK : E_FAIL;
}
