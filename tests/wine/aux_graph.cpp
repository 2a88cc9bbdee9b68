/*
 * Runs one filter between a push source and a recording sink in a DirectShow graph. FilterGraph3
 * creates the chain; a test then connects it, runs it through control, pushes frames and compares
 * what the sink recorded. ExpectPositionPattern does that comparison, and other helpers build
 * media types or read settings. Pusher delivers from a second thread, which leaves the test's
 * thread free while a delivery blocks.
 */
#include "aux_graph.h"

namespace twtest {

ComPtr<IPin> PinOf(IBaseFilter* filter, PIN_DIRECTION direction) {
    ComPtr<IEnumPins> pins;
    EXPECT_EQ(S_OK, filter->EnumPins(pins.ReleaseAndGetAddressOf()));
    ComPtr<IPin> pin;
    // The previous pin is released before Next writes the following one, so the loop leaks no
    // reference.
    while (pins && pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION d;
        if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction) return pin;
    }
    ADD_FAILURE() << "no pin of that direction";
    return {};
}

FilterGraph3::FilterGraph3(REFCLSID clsid, const PushSourceConfig& sourceConfig,
                           const RecordingSinkConfig& sinkConfig)
    : source(ComPtr<PushSourceFilter>::Adopt(PushSourceFilter::Create(sourceConfig))),
      filter(TwCreate<IBaseFilter>(clsid)),
      sink(ComPtr<RecordingSinkFilter>::Adopt(RecordingSinkFilter::Create(sinkConfig))) {
    // These checks are EXPECT because a constructor cannot use the fatal ASSERT, which returns
    // from its function.
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     graph.AsVoidOut()));
    EXPECT_EQ(S_OK, graph->AddFilter(source.Get(), L"Source"));
    EXPECT_EQ(S_OK, graph->AddFilter(filter.Get(), L"Filter"));
    EXPECT_EQ(S_OK, graph->AddFilter(sink.Get(), L"Sink"));
    EXPECT_EQ(S_OK, graph->QueryInterface(IID_IMediaControl, control.AsVoidOut()));
}

FilterGraph3::~FilterGraph3() {
    TearDown();
}

void FilterGraph3::TearDown() {
    // A null graph means the chain is already down, so a test may call this early and the
    // destructor then does nothing.
    if (!graph) return;
    // Streaming has to end before filters leave the graph. The control interface belongs to the
    // graph object, which lives until both pointers are reset.
    control->Stop();
    graph->RemoveFilter(source.Get());
    graph->RemoveFilter(filter.Get());
    graph->RemoveFilter(sink.Get());
    control.Reset();
    graph.Reset();
}

HRESULT FilterGraph3::ConnectUpstream(const AM_MEDIA_TYPE* pmt) {
    // A direct connection puts no converter between the pins, so the filter under test meets the
    // source's type itself. A null type leaves the choice to the pins.
    return graph->ConnectDirect(source->Pin(), PinOf(filter.Get(), PINDIR_INPUT).Get(), pmt);
}

HRESULT FilterGraph3::ConnectDownstream(const AM_MEDIA_TYPE* pmt) {
    return graph->ConnectDirect(PinOf(filter.Get(), PINDIR_OUTPUT).Get(), sink->Pin(), pmt);
}

HRESULT FilterGraph3::Connect() {
    // The input goes first, since a transform filter derives its output types from the connected
    // input.
    HRESULT hr = ConnectUpstream();
    if (FAILED(hr)) return hr;
    return ConnectDownstream();
}

void FilterGraph3::PushAndWait(int n) {
    // Counted before the first push, because a sample may arrive before PushFrame returns. With 2
    // samples recorded, a push of 3 waits for 5.
    const size_t target = sink->SampleCount() + static_cast<size_t>(n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(S_OK, source->Pin()->PushFrame());
    ASSERT_TRUE(sink->WaitForSamples(target, 5000));
}

void ExpectPositionPattern(const std::vector<RecordedSample>& samples, size_t size) {
    for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(size, samples[i].bytes.size()) << "sample " << i;
        for (size_t b = 0; b < size; ++b) {
            // Byte b of sample i is the low byte of b + i, so byte 255 of sample 1 is 0. The shift
            // by i exposes a lost, repeated or swapped sample, provided the list starts with the
            // first frame.
            ASSERT_EQ(static_cast<BYTE>(b + i), samples[i].bytes[b]) << "sample " << i << " byte " << b;
        }
    }
}

ComPtr<IMSBConfig> MSBConfigOf(IBaseFilter* filter) {
    ComPtr<IMSBConfig> config;
    EXPECT_EQ(S_OK, filter->QueryInterface(__uuidof(IMSBConfig), config.AsVoidOut()));
    return config;
}

int MSBParameter(IMSBConfig* config, int code) {
    // An unlikely starting value makes an answer that was never written easy to spot.
    int value = -12345;
    EXPECT_EQ(S_OK, config->GetParameter(code, &value)) << "code " << code;
    return value;
}

PushSourceConfig SourceOf(const CMediaType& type, Pattern pattern) {
    PushSourceConfig config;
    config.mediaTypes = {type};
    config.pattern = pattern;
    return config;
}

CMediaType PcmType(ULONG sampleSize, const GUID& major, const GUID& sub) {
    CMediaType mt;
    mt.SetType(&major);
    mt.SetSubtype(&sub);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    auto* wfx = reinterpret_cast<WAVEFORMATEX*>(mt.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    wfx->wFormatTag = WAVE_FORMAT_PCM;
    wfx->nChannels = 2;
    wfx->nSamplesPerSec = 48000;
    wfx->wBitsPerSample = 16;
    // Two channels of 16 bits make 4 bytes per block, and 48000 blocks a second make 192000 bytes.
    wfx->nBlockAlign = 4;
    wfx->nAvgBytesPerSec = 48000 * 4;
    mt.SetSampleSize(sampleSize);
    return mt;
}

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD begin = GetTickCount();
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps: from FFFFFFF0 to 10 hex
        // is 32 ms. The condition is tested before the time, so it gets a try even with a timeout
        // of 0.
        if (GetTickCount() - begin > timeoutMs) return false;
        Sleep(2);
    }
    return true;
}

Pusher::Pusher(PushSourcePin* pin, int frames) : m_pin(pin), m_frames(frames) {
    // Started in the body, when the pin and the frame count are already set. The thread works on
    // this object, which has to outlive it.
    m_thread.Reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
}

DWORD WINAPI Pusher::Run(LPVOID p) {
    auto* self = static_cast<Pusher*>(p);
    // Later pushes overwrite the result, so m_result ends as the answer to the last frame.
    for (int i = 0; i < self->m_frames; ++i) self->m_result = self->m_pin->PushFrame();
    return 0;
}

}  // namespace twtest
