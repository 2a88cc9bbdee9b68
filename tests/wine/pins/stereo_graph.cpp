/*
 * Supplies the graph that the pin tests run in: two push sources feed the capture filter's inputs,
 * and recording sinks take its outputs. CaptureFilter owns one filter and clears the stored
 * settings before and after it. StereoGraph creates sources and sinks in its constructor, but the
 * graph and the connections come only with Build(), which sets format and options first. A test
 * then starts the graph, pushes frames in left/right pairs, waits on a sink and checks the
 * recorded bytes against the source pattern with EyeAreaHolds. The media-type helpers serve both
 * the default sources and tests that alter types.
 */
#include "stereo_graph.h"

#include "shared/tw_guids.h"
#include "support/tw_library.h"

namespace twtest {

// Any value outside the list falls back to UYVY instead of failing, so a wrong colour space number
// shows up only later, as a type mismatch.
CMediaType EyeType(int colorspace, LONG width, LONG height, REFERENCE_TIME avgTimePerFrame) {
    switch (colorspace) {
    case TWColorspace_YUY2:
        return MakeVideoType(MEDIASUBTYPE_YUY2, width, height, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), avgTimePerFrame);
    case TWColorspace_HDYC: {
        const FOURCCMap hdyc(MAKEFOURCC('H', 'D', 'Y', 'C'));
        return MakeVideoType(hdyc, width, height, 16, MAKEFOURCC('H', 'D', 'Y', 'C'), avgTimePerFrame);
    }
    case TWColorspace_RGB24: return MakeVideoType(MEDIASUBTYPE_RGB24, width, height, 24, BI_RGB, avgTimePerFrame);
    case TWColorspace_RGB32: return MakeVideoType(MEDIASUBTYPE_RGB32, width, height, 32, BI_RGB, avgTimePerFrame);
    default:
        return MakeVideoType(MEDIASUBTYPE_UYVY, width, height, 16, MAKEFOURCC('U', 'Y', 'V', 'Y'), avgTimePerFrame);
    }
}

void ToVideoInfo2(CMediaType& mt, DWORD aspectX, DWORD aspectY, DWORD interlaceFlags) {
    // Copied by value because AllocFormatBuffer replaces the block it comes from. The type must
    // hold a full VIDEOINFOHEADER on entry. Fields not carried over, dwBitRate among them, stay
    // zero.
    VIDEOINFOHEADER old = *reinterpret_cast<VIDEOINFOHEADER*>(mt.Format());
    auto* vih2 = reinterpret_cast<VIDEOINFOHEADER2*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
    ZeroMemory(vih2, sizeof(*vih2));
    vih2->rcSource = old.rcSource;
    vih2->rcTarget = old.rcTarget;
    vih2->AvgTimePerFrame = old.AvgTimePerFrame;
    vih2->bmiHeader = old.bmiHeader;
    vih2->dwPictAspectRatioX = aspectX;
    vih2->dwPictAspectRatioY = aspectY;
    vih2->dwInterlaceFlags = interlaceFlags;
    mt.SetFormatType(&FORMAT_VideoInfo2);
}

PushSourceConfig UntimedSource() {
    PushSourceConfig config;
    config.timeStamps = TimeStamps::Untimed;
    return config;
}

CaptureFilter::CaptureFilter() {
    // Runs before the filter is created, so settings left by an earlier test cannot reach it. A
    // failed creation leaves filter and config null; Build() checks for that, SetFormat and
    // Property do not.
    DeleteSettingsKey();
    EXPECT_EQ(TwCreate(CLSID_TW, IID_IBaseFilter, filter.AsVoidOut()), S_OK);
    if (filter) {
        EXPECT_EQ(filter->QueryInterface(IID_ITWConfig, config.AsVoidOut()), S_OK);
    }
}

CaptureFilter::~CaptureFilter() {
    // All references go before the key is deleted, so that settings written while the filter shuts
    // down are removed too.
    m_pin.Reset();
    config.Reset();
    filter.Reset();
    DeleteSettingsKey();
}

IPin* CaptureFilter::Pin(const wchar_t* id) {
    // One slot holds the last pin asked for, and the returned pointer is borrowed from it; take a
    // reference to keep it beyond the next call. Resetting first makes an unknown id return null
    // rather than the previous pin.
    m_pin.Reset();
    if (filter) filter->FindPin(id, m_pin.ReleaseAndGetAddressOf());
    return m_pin.Get();
}

HRESULT CaptureFilter::SetFormat(int width, int height, int colorspace, int layout, REFERENCE_TIME frameTime) {
    return config->SetOutputFormat(width, height, colorspace, 0, layout, frameTime);
}

int CaptureFilter::Property(int type) {
    int value = -1;
    EXPECT_EQ(config->GetProperty(type, &value), S_OK);
    return value;
}

StereoGraph::StereoGraph(const StereoGraphConfig& c, const PushSourceConfig& left, const PushSourceConfig& right,
                         const RecordingSinkConfig& sink)
    : config(c) {
    // Local copies, so each side can be completed without touching the caller's configuration. The
    // index becomes the eye number, 0 for left and 1 for right, which EyeAreaHolds needs again to
    // tell the two pictures apart.
    PushSourceConfig sides[2] = {left, right};
    for (int side = 0; side < 2; ++side) {
        PushSourceConfig& s = sides[side];
        if (s.mediaTypes.empty()) s.mediaTypes.push_back(EyeType(c.colorspace, c.width, c.height, c.frameTime));
        s.eye = static_cast<BYTE>(side);
        if (s.pattern == Pattern::FrameNumber) s.pattern = Pattern::Stereo;
        sources[side] = ComPtr<PushSourceFilter>::Adopt(PushSourceFilter::Create(s));
    }
    for (auto& s : sinks) s = ComPtr<RecordingSinkFilter>::Adopt(RecordingSinkFilter::Create(sink));
}

StereoGraph::~StereoGraph() {
    // Also runs after a Build() that stopped halfway. Streaming ends before filters are removed,
    // as a running graph would still be delivering samples.
    if (graph) {
        ComPtr<IMediaControl> control = Control();
        if (control) control->Stop();
        graph->RemoveFilter(tw.filter.Get());
        for (auto& s : sources) graph->RemoveFilter(s.Get());
        for (auto& s : sinks) graph->RemoveFilter(s.Get());
    }
}

HRESULT StereoGraph::Build() {
    if (!tw.config) return E_NOINTERFACE;
    // Format and options have to precede the connections: the inputs accept only the configured
    // eye type, and a connected output refuses format changes.
    HRESULT hr = tw.SetFormat(config.width, config.height, config.colorspace, config.layout, config.frameTime);
    if (FAILED(hr)) return hr;
    hr = tw.config->SetProperty(TWProperty_Options, config.options);
    if (FAILED(hr)) return hr;
    hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.AsVoidOut());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = graph->AddFilter(tw.filter.Get(), L"Twinloom"))) return hr;
    if (FAILED(hr = graph->AddFilter(sources[0].Get(), L"Left"))) return hr;
    if (FAILED(hr = graph->AddFilter(sources[1].Get(), L"Right"))) return hr;
    if (FAILED(hr = graph->AddFilter(sinks[0].Get(), L"Sink 1"))) return hr;
    if (FAILED(hr = graph->AddFilter(sinks[1].Get(), L"Sink 2"))) return hr;
    const wchar_t* inputs[2] = {L"Input 1", L"Input 2"};
    // Left goes first, because "Input 2" refuses a connection until "Input 1" has one.
    for (int side = 0; side < 2; ++side) {
        hr = graph->ConnectDirect(sources[side]->Pin(), tw.Pin(inputs[side]), nullptr);
        if (FAILED(hr)) return hr;
    }
    const wchar_t* outputs[2] = {L"Output 1", L"~Output 2"};
    for (int i = 0; i < config.outputs; ++i) {
        hr = graph->ConnectDirect(tw.Pin(outputs[i]), sinks[i]->Pin(), i == 0 ? config.outputType : nullptr);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

::testing::AssertionResult StereoGraph::PushPairs(int pairs) {
    for (int n = 0; n < pairs; ++n) {
        for (int side = 0; side < 2; ++side) {
            HRESULT hr = Push(side);
            // Anything but S_OK ends the run, S_FALSE included, and the message names the pair and
            // side.
            if (hr != S_OK) return ::testing::AssertionFailure() << "pair " << n << " side " << side << ": " << hr;
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<RecordedSample> StereoGraph::WaitForFrames(size_t count, int sink) {
    // Returns what has been recorded when the wait ends, which may differ from count, so check the
    // size before indexing.
    sinks[sink]->WaitForSamples(count, 5000);
    return sinks[sink]->Samples();
}

ComPtr<IMediaControl> StereoGraph::Control() {
    ComPtr<IMediaControl> control;
    if (graph) graph->QueryInterface(IID_IMediaControl, control.AsVoidOut());
    return control;
}

HRESULT StereoGraph::Run() {
    ComPtr<IMediaControl> control = Control();
    return control ? control->Run() : E_NOINTERFACE;
}

HRESULT StereoGraph::Pause() {
    ComPtr<IMediaControl> control = Control();
    return control ? control->Pause() : E_NOINTERFACE;
}

HRESULT StereoGraph::Stop() {
    ComPtr<IMediaControl> control = Control();
    return control ? control->Stop() : E_NOINTERFACE;
}

::testing::AssertionResult EyeAreaHolds(const std::vector<BYTE>& frame, long stride, long areaOffset,
                                        long areaRowBytes, long rows, BYTE eye, long frameNumber) {
    for (long row = 0; row < rows; ++row) {
        for (long i = 0; i < areaRowBytes; ++i) {
            // For a right half with stride 64 and offset 32, row 1 byte 0 is at 32 + 64 = 96,
            // while the pattern is still asked for row 1, byte 0 of the eye. A negative position
            // wraps to a huge size_t and is caught by the bounds check.
            const size_t at = static_cast<size_t>(areaOffset + row * stride + i);
            if (at >= frame.size()) return ::testing::AssertionFailure() << "frame ends at " << frame.size();
            const BYTE want = StereoPatternByte(eye, frameNumber, row, i);
            if (frame[at] != want) {
                return ::testing::AssertionFailure() << "eye " << int(eye) << " frame " << frameNumber << ": row " << row
                                                     << " byte " << i << " is " << int(frame[at]) << ", not "
                                                     << int(want);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace twtest
