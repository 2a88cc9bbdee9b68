/*
 * Builds, rebuilds and queries the preview graph of one capture device. Open creates the graph and
 * the device filter, settles the filter's layout, and hands over to BuildCaptureGraph, which works
 * along the chain by moving a "current" output pin from the capture pin through the intermediate
 * filter and the Smart Tee to the renderer. IntermediateFilter doubles as a flag: it stays set
 * until the filter is connected. IsStreamSource, chosen while the capture pin is searched, decides
 * between the tee and the demultiplexer pins. TearDownCaptureGraph removes what lies behind the
 * device filter but keeps that filter, so that BuildCaptureGraph can run again.
 */
#include "app/graphs/live_playback_graph.h"

#include <dvdmedia.h>

#include <cstdio>

#include "app/graphs/portable/stereo_layouts.h"
#include "app/toolkit/debug_log.h"
#include "app/toolkit/directshow_helpers.h"
#include "app/toolkit/fpu_mask.h"
#include "app/winkit/exception.h"

namespace {

// Frees a media type the stream configuration or an enumerator handed out.
struct OwnedType {
    AM_MEDIA_TYPE* p = nullptr;
    ~OwnedType() {
        if (p) DeleteMediaType(p);
    }
};

// Pads to eight digits: 0x10 gives "00000010". Eight digits and the terminator fit the buffer.
std::wstring Hex8(uint32_t value) {
    wchar_t text[16];
    swprintf(text, 16, L"%08X", value);
    return text;
}

// The frame time of a VideoInfo or VideoInfo2 type whose block holds its header; 0 otherwise.
REFERENCE_TIME FrameTimeOf(const AM_MEDIA_TYPE& type) {
    // A header was found, so the type is either VideoInfo or VideoInfo2 and its block is long
    // enough; the second cast needs no test of its own.
    if (!VideoBitmapHeader(type)) return 0;
    return IsEqualGUID(type.formattype, FORMAT_VideoInfo)
               ? reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame
               : reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->AvgTimePerFrame;
}

// The status item (ED_MODE) a usable tape transport answers.
constexpr long kTransportStatusItem = 0x11F4;

}  // namespace

// ShutDown is called from the destructor's body, while the members of this class still exist.
TStereoLivePlaybackGraph::~TStereoLivePlaybackGraph() { ShutDown(); }

// The order matters: the builder gets its graph before it is asked for pins, the device filter
// joins the graph before its pins are connected, and the layout is settled while the output is
// still unconnected. A failure in a required step raises and leaves the members filled so far as
// they are.
void TStereoLivePlaybackGraph::Open(const TCaptureDevice& device, IBaseFilter* intermediateFilter,
                                    const std::wstring& intermediateName, bool usePrismat,
                                    const TCaptureFormat* format) {
    FpuExceptionMask mask(_EM_ZERODIVIDE);
    UsePrismat = usePrismat;
    IntermediateFilter = ComPtr<IBaseFilter>(intermediateFilter);
    IntermediateName = intermediateName;

    if (FAILED(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                                CaptureBuilder.AsVoidOut())))
        throw ECreateGraph(L"Could not create capture graph!");
    ComPtr<IGraphBuilder> manager;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                manager.AsVoidOut())))
        throw ECreateGraph(L"Could not create graph!");
    AttachGraphManager(manager.Get());
    if (FAILED(CaptureBuilder->SetFiltergraph(GraphBuilder.Get())))
        throw ECreateGraph(L"Could not initialize capture graph!");

    if (!device.Moniker ||
        FAILED(device.Moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, CaptureFilter.AsVoidOut())))
        throw ECreateGraph(L"Could not create capture device!");
    if (FAILED(GraphBuilder->AddFilter(CaptureFilter.Get(), device.Name.c_str())))
        throw ECreateGraph(L"Could not add capture device to graph!");

    LogCurrentFormat();
    NormaliseLayout();
    BuildCaptureGraph(format);

    // The transport is kept only if it answers both queries. CanStop, CanRewind and their siblings
    // test nothing but this pointer, so a device that exposes the interface without a working tape
    // must not keep it.
    if (SUCCEEDED(CaptureFilter.As(IID_IAMExtTransport, &Transport))) {
        long status = 0, mode = 0;
        if (FAILED(Transport->GetStatus(kTransportStatusItem, &status)) || FAILED(Transport->get_Mode(&mode)))
            Transport.Reset();
    }
    // These three interfaces are optional, so their results are not checked.
    CaptureFilter.As(IID_IAMExtDevice, &ExtDevice);
    CaptureFilter.As(IID_IAMTimecodeReader, &TimecodeReader);
    CaptureFilter.As(IID_IAMVfwCaptureDialogs, &VfwDialogs);
}

// Serves the log alone: each failure just returns, and Open goes on.
void TStereoLivePlaybackGraph::LogCurrentFormat() {
    ComPtr<IAMStreamConfig> config;
    if (FAILED(CaptureBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, CaptureFilter.Get(),
                                             IID_IAMStreamConfig, config.AsVoidOut())))
        return;
    OwnedType type;
    if (FAILED(config->GetFormat(&type.p)) || !type.p) return;
    // Read only a VideoInfo or VideoInfo2 block that holds its header (each its own header).
    const BITMAPINFOHEADER* bmi = VideoBitmapHeader(*type.p);
    if (!bmi) return;
    const REFERENCE_TIME frameTime = FrameTimeOf(*type.p);
    DebugNewLine();
    DebugOut(L"Current capture format:");
    if (frameTime == 0) {
        DebugOut(L"  Frame rate: not specified");
    } else {
        wchar_t rate[64];
        // The frame time counts units of 100 ns, so 400000 gives 10000000 / 400000 = 25 frames per
        // second. Zero was handled above, which avoids the division by zero.
        swprintf(rate, 64, L"%.15g", 10000000.0 / static_cast<double>(frameTime));
        DebugOut(std::wstring(L"  Frame rate: ") + rate);
    }
    DebugOut(L"  Width: " + std::to_wstring(bmi->biWidth));
    DebugOut(L"  Height: " + std::to_wstring(bmi->biHeight));
    DebugOut(L"  Bits: " + std::to_wstring(bmi->biBitCount));
    DebugNewLine();
}

// Config outlives this method: CheckRenderResult and the GetSource methods use it, and treat a
// null Config as a device without these settings. If a query fails, the layout is left alone.
void TStereoLivePlaybackGraph::NormaliseLayout() {
    if (FAILED(CaptureFilter.As(IID_ITWConfig, &Config))) {
        Config.Reset();
        return;
    }
    int layout = 0;
    const WCHAR* name = nullptr;
    if (FAILED(Config->GetProperty(TWProperty_Layout, &layout)) || FAILED(Config->GetLayoutName(layout, &name)) || !name)
        return;
    static const wchar_t* const kCombined[] = {L"SideBySideRF", L"SideBySideLF", L"OverUnderRT",
                                               L"OverUnderLT",  L"InterlacedRF", L"InterlacedLF"};
    // A layout that already combines both views in one stream is kept; the comparison is exact,
    // including case. Any other name leads to the switch to SideBySideRF below.
    for (const wchar_t* combined : kCombined) {
        if (wcscmp(name, combined) == 0) return;
    }
    // One combined stream for the preview: the filter's output is unconnected now, as the command needs.
    int sideBySide = 0;
    if (SUCCEEDED(Config->GetLayoutFromName(L"SideBySideRF", &sideBySide))) Config->Command(TWCommand_SetLayout, &sideBySide);
}

// The TRUE argument limits the search to unconnected pins, so index counts from 0 among those and
// shifts once a pin is connected. The result is null when no such pin exists.
ComPtr<IPin> TStereoLivePlaybackGraph::FindUnconnectedPin(IBaseFilter* filter, PIN_DIRECTION direction, int index) {
    ComPtr<IPin> pin;
    if (FAILED(CaptureBuilder->FindPin(filter, direction, nullptr, nullptr, TRUE, index, pin.ReleaseAndGetAddressOf())))
        pin.Reset();
    return pin;
}

// May run again after TearDownCaptureGraph, so it starts by resetting IsStreamSource. It needs
// CaptureBuilder and CaptureFilter from Open.
void TStereoLivePlaybackGraph::BuildCaptureGraph(const TCaptureFormat* format) {
    IsStreamSource = false;
    {
        ComPtr<IAMVideoCompression> compression;
        CaptureBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, CaptureFilter.Get(),
                                      IID_IAMVideoCompression, compression.AsVoidOut());
    }
    ComPtr<IPin> current;
    const GUID* kinds[] = {&MEDIATYPE_Interleaved, &MEDIATYPE_Video, &MEDIATYPE_Stream};
    for (const GUID* kind : kinds) {
        // The array holds the address of MEDIATYPE_Stream, so comparing pointers is enough. The
        // flag turns true only after the interleaved and video searches have failed.
        if (kind == &MEDIATYPE_Stream) IsStreamSource = true;
        if (SUCCEEDED(CaptureBuilder->FindPin(CaptureFilter.Get(), PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, kind, TRUE, 0,
                                              current.ReleaseAndGetAddressOf())) &&
            current)
            break;
        current.Reset();
    }
    if (!current) throw ECreateGraph(L"Could not find capture output pin!");

    // A format whose FourCC, width and height are all 0 states no preference. The type is set
    // before any connection is made, so that the pin can offer it when connecting.
    if (format && (format->FourCC || format->Width || format->Height)) ApplyPreferredFormat(current.Get(), *format);
    if (IntermediateFilter) ConnectIntermediate(current);

    ComPtr<IPin> teeCapture;
    if (!IsStreamSource) {
        ComPtr<IBaseFilter> tee = AddFilterByCLSID(CLSID_SmartTee);
        ComPtr<IPin> teeInput = FindUnconnectedPin(tee.Get(), PINDIR_INPUT, 0);
        if (!teeInput) throw ECreateGraph(L"Could not find 'Smart Tee' input pin!");
        // Both outputs are looked up before either is connected. Were the capture pin connected
        // first, the preview pin would move from index 1 to index 0.
        teeCapture = FindUnconnectedPin(tee.Get(), PINDIR_OUTPUT, 0);
        if (!teeCapture) throw ECreateGraph(L"Could not find 'Smart Tee' capture pin!");
        ComPtr<IPin> teePreview = FindUnconnectedPin(tee.Get(), PINDIR_OUTPUT, 1);
        if (!teePreview) throw ECreateGraph(L"Could not find 'Smart Tee' preview pin!");
        CheckRenderResult(ConnectToSmartTee(current.Get(), teeInput.Get()));
        current = teePreview;
    }
    CheckRenderResult(RenderCurrentPin(current.Get()));
    // The demultiplexer comes into the graph through the rendering above, so its pins can be added
    // only now.
    if (IsStreamSource) AddDemultiplexerPins();
    // Only a stream source can get here with the filter still set; for other sources
    // ConnectIntermediate has already raised.
    if (IntermediateFilter) throw ECreateGraph(L"Could not connect intermediate filter!");

    if (UsePrismat) {
        InsertPrismat(nullptr, nullptr, nullptr, nullptr);
    } else {
        TakeGraphInterfaces();
    }
    // Comes last, when the preview is complete. Stream sources have no tee and thus no recording
    // branch.
    if (teeCapture) AddRecordingBranch(teeCapture.Get());
}

HRESULT TStereoLivePlaybackGraph::RenderCurrentPin(IPin* pin) {
    return Builder ? Builder->RenderPin(pin, GraphBuilder.Get()) : GraphBuilder->Render(pin);
}

// On success current moves on to the filter's output, so the caller continues behind it. The
// filter has to be in the graph before its pins can be connected.
void TStereoLivePlaybackGraph::ConnectIntermediate(ComPtr<IPin>& current) {
    AddFilter(IntermediateFilter.Get(), IntermediateName);
    ComPtr<IPin> input = FindUnconnectedPin(IntermediateFilter.Get(), PINDIR_INPUT, 0);
    if (!input) throw ECreateGraph(L"Could not find intermediate input pin!");
    ComPtr<IPin> output = FindUnconnectedPin(IntermediateFilter.Get(), PINDIR_OUTPUT, 0);
    if (!output) throw ECreateGraph(L"Could not find intermediate output pin!");
    // current and IntermediateFilter change only after the connection is accepted. For a stream
    // source a failure is swallowed with both intact, and AddDemultiplexerPins tries again behind
    // the video pin.
    try {
        CheckRenderResult(ConnectPins(current.Get(), input.Get()));
        current = output;
        IntermediateFilter.Reset();
    } catch (const Exception&) {
        // A transport stream meets the intermediate filter behind the demultiplexer instead.
        if (!IsStreamSource) throw;
    }
}

// A preference, not a demand: without a match, or when SetFormat fails, the pin keeps its format
// and the build goes on. A zero field accepts anything, so YUY2 with 720 x 0 takes the first YUY2
// type 720 wide, whatever its height. The bit count is not compared.
void TStereoLivePlaybackGraph::ApplyPreferredFormat(IPin* capturePin, const TCaptureFormat& format) {
    DebugOut(L"Preferred capture format enabled: " + GetColorspaceName(format) + L" (" + Hex8(format.FourCC) + L"h), " +
             std::to_wstring(format.Width) + L" x " + std::to_wstring(format.Height));
    ComPtr<IAMStreamConfig> config;
    ComPtr<IEnumMediaTypes> types;
    if (SUCCEEDED(capturePin->QueryInterface(IID_IAMStreamConfig, config.AsVoidOut())) &&
        SUCCEEDED(capturePin->EnumMediaTypes(types.ReleaseAndGetAddressOf())) && SUCCEEDED(types->Reset())) {
        for (OwnedType type; types->Next(1, &type.p, nullptr) == S_OK; DeleteMediaType(type.p), type.p = nullptr) {
            // A type without a readable video header keeps these zeros. It cannot match, since
            // BuildCaptureGraph passes only formats with at least one nonzero field.
            int w = 0, h = 0;
            uint32_t c = 0;
            const BITMAPINFOHEADER* bmi =
                IsEqualGUID(type.p->majortype, MEDIATYPE_Video) ? VideoBitmapHeader(*type.p) : nullptr;
            if (bmi) {
                w = bmi->biWidth;
                h = bmi->biHeight;
                c = bmi->biCompression;
            }
            const std::wstring values = FourCCToText(c) + L" (" + Hex8(c) + L"h), " + std::to_wstring(w) + L" x " +
                                        std::to_wstring(h);
            if ((format.FourCC == 0 || c == format.FourCC) && (format.Width == 0 || w == format.Width) &&
                (format.Height == 0 || h == format.Height)) {
                DebugOut(L"Matching capture format found: " + values);
                if (FAILED(config->SetFormat(type.p))) DebugOut(L"Setting capture format failed.");
                break;
            }
            DebugOut(L"Capture format " + values + L" does not match.");
        }
    }
    DebugNewLine();
}

// Used when no Prismat filter is inserted. TearDownCaptureGraph clears these pointers, so each
// rebuild has to fetch them again; a missing one raises.
void TStereoLivePlaybackGraph::TakeGraphInterfaces() {
    AttachGraphManager(GraphBuilder.Get());
    if (!MediaControl || !MediaEvent || !MediaSeeking || !FrameStep) throw EIntfCastError();
    if (FAILED(FilterGraph.As(IID_IVideoWindow, &VideoWindows[0]))) throw EIntfCastError();
    if (FAILED(MediaControl.As(IID_IBasicAudio, &BasicAudio))) throw EIntfCastError();
}

// The test goes by listed codes, not by SUCCEEDED: missing audio hardware is accepted although it
// is an error code, while a success code such as VFW_S_PARTIAL_RENDER raises.
void TStereoLivePlaybackGraph::CheckRenderResult(HRESULT result) {
    if (result == S_OK || result == VFW_S_DUPLICATE_NAME || result == VFW_S_AUDIO_NOT_RENDERED ||
        result == VFW_E_NO_AUDIO_HARDWARE)
        return;
    // Before the general error, a capture filter that reports itself as not configured gets its
    // own exception, which callers can tell apart.
    int options = 0;
    if (Config && Config->GetProperty(TWProperty_Options, &options) == S_OK && !(options & TWOption_Configured))
        throw ETwinloomNotConfigured(L"Twinloom is not configured!");
    throw ECreateGraph(L"Could not render capture device output!");
}

// Goes depth first: in a chain of capture, tee and renderer, the renderer is removed first and
// then the tee. The filter passed in stays in the graph.
void RemoveDownstreamFilters(TGraph& graph, IBaseFilter* filter) {
    if (!filter) return;
    std::wstring name;
    graph.GetFilterName(filter, name);
    DebugOut(L"Processing " + name + L"...");
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf())) || FAILED(pins->Reset())) return;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPtr<IPin> connected;
        if (FAILED(pin->ConnectedTo(connected.ReleaseAndGetAddressOf())) || !connected) continue;
        PIN_INFO info = {};
        if (FAILED(connected->QueryPinInfo(&info))) return;
        // QueryPinInfo returns the filter with a reference that the caller must release, so it is
        // adopted without adding another.
        ComPtr<IBaseFilter> downstream = ComPtr<IBaseFilter>::Adopt(info.pFilter);
        // A peer that is an input lies downstream. Skipping the others keeps the recursion from
        // turning back towards the source.
        if (info.dir != PINDIR_INPUT) continue;
        RemoveDownstreamFilters(graph, downstream.Get());
        // Disconnect breaks only the side it is given, so both pins of the connection are passed.
        graph.FilterGraph->Disconnect(connected.Get());
        graph.FilterGraph->Disconnect(pin.Get());
        std::wstring downstreamName;
        graph.GetFilterName(downstream.Get(), downstreamName);
        DebugOut(L"Removing " + downstreamName + L"...");
        graph.FilterGraph->RemoveFilter(downstream.Get());
    }
}

// CaptureFilter, CaptureBuilder, Config and the tape interfaces stay, as the next
// BuildCaptureGraph needs the first two and does not fetch the others again.
void TStereoLivePlaybackGraph::TearDownCaptureGraph() {
    RemoveDownstreamFilters(*this, CaptureFilter.Get());
    MediaControl.Reset();
    MediaEvent.Reset();
    MediaSeeking.Reset();
    FrameStep.Reset();
    VideoWindows[0].Reset();
    BasicAudio.Reset();
    BasicVideo.Reset();
    BasicVideo2.Reset();
    DumpGraph();
}

void TStereoLivePlaybackGraph::ChangeViewingMethod(const twgraphs::StereoSettings& settings, bool forceHardReconnect,
                                                   bool notifySizeChange, bool notifyReconnect) {
    // The flag goes into a copy, so the caller's settings stay unchanged. With flags 0x01, a
    // source that is not a transport stream passes on 0x11.
    twgraphs::StereoSettings copy = settings;
    if (!IsStreamSource) copy.field[twgraphs::StereoSettings::kFlags] |= 0x10;
    TStereoPlaybackGraph::ChangeViewingMethod(copy, forceHardReconnect, notifySizeChange, notifyReconnect);
}

void TStereoLivePlaybackGraph::GetVideoSize(int& width, int& height) {
    if (UsePrismat) {
        TStereoPlaybackGraph::GetVideoSize(width, height);
        return;
    }
    // Both values are read before either is stored. Without BasicVideo, or if one query fails, the
    // caller gets 160 x 120 instead of a half-filled size.
    long w = 0, h = 0;
    if (BasicVideo && SUCCEEDED(BasicVideo->get_VideoWidth(&w)) && SUCCEEDED(BasicVideo->get_VideoHeight(&h))) {
        width = w;
        height = h;
        return;
    }
    width = 160;
    height = 120;
}

// Takes the layout number from the output format, turns it into a name, and looks that name up in
// the application's own table. False means unknown.
bool TStereoLivePlaybackGraph::GetSourceLayout(int& layout) {
    if (!Config) return false;
    int w, h, colorspace, reserved, number;
    REFERENCE_TIME frameTime;
    const WCHAR* name = nullptr;
    if (FAILED(Config->GetOutputFormat(&w, &h, &colorspace, &reserved, &number, &frameTime)) ||
        FAILED(Config->GetLayoutName(number, &name)) || !name)
        return false;
    return twgraphs::FindStereoLayout(name, &layout);
}

bool TStereoLivePlaybackGraph::GetSourceSwapped(bool& swapped) {
    if (!Config) return false;
    // With a Config the answer is known and is always "not swapped"; the return value only tells
    // whether it is known.
    swapped = false;
    return true;
}

// On failure deinterlace is left untouched, so callers must check the return value first.
bool TStereoLivePlaybackGraph::GetSourceDeinterlace(bool& deinterlace) {
    int options = 0;
    if (!Config || FAILED(Config->GetProperty(TWProperty_Options, &options))) return false;
    deinterlace = (options & TWOption_Deinterlace) != 0;
    return true;
}
