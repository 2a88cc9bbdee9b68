// The renderer side of the viewing-method layer: the outside viewing-method filter put between the
// streams and the renderers, renderers chosen by viewing method, their configuration. Nothing in this
// system loads the outside components; tests run these steps against fakes.
#include "app/graphs/stereo_playback_graph.h"

#include <evr.h>
#include <d3d9.h>
#include <vmr9.h>
#include "app/graphs/portable/stereo_video_format.h"
#include "app/toolkit/debug_log.h"
#include "app/toolkit/directshow_helpers.h"
#include "app/toolkit/filter_factory.h"
#include "app/toolkit/media_foundation.h"
#include "app/toolkit/windows_version.h"

namespace {

using twgraphs::RendererKind;

// {FA10746C-9B63-4B6C-BC49-FC300EA5F256}, {C1F400A4-3F08-11D3-9F0B-006008039E37}: not in the libraries.
constexpr CLSID kEnhancedVideoRenderer = {0xFA10746C, 0x9B63, 0x4B6C, {0xBC, 0x49, 0xFC, 0x30, 0x0E, 0xA5, 0xF2, 0x56}};
constexpr CLSID kNullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

bool VistaOrLater() { return IsWindowsVersion(9); }

// Ignores case and accepts any ending, so "Video Renderer 0001" matches "Video Renderer".
bool NameStartsWith(const std::wstring& name, const wchar_t* prefix) {
    const size_t n = wcslen(prefix);
    return name.size() >= n && _wcsnicmp(name.c_str(), prefix, n) == 0;
}

}  // namespace

// ---- the stereo graph's additions

ComPtr<IBaseFilter> TStereoGraph::AddPrismat() {
    try {
        ComPtr<IBaseFilter> filter = CreateFilterFromLibrary(ComponentFolder + L"Prm.dll", CLSID_PRM);
        AddFilter(filter.Get(), L"Corvane Prismat");
        return filter;
    } catch (const Exception&) {
        // A missing library and a failure to enter the graph, when raised as Exception, reach the
        // caller as this one error type.
        throw EAddPrismatFilter(L"Could not add 'Prismat' to graph!");
    }
}

ComPtr<IPRMConfig> TStereoGraph::GetPrismatConfig(IBaseFilter* filter) {
    ComPtr<IPRMConfig> config;
    // A null filter ends in the same exception as a filter without the interface, so the returned
    // pointer can be used untested.
    if (!filter || FAILED(filter->QueryInterface(IID_IPRMConfig, config.AsVoidOut())))
        throw EPRMConfigInterface(L"Could not get 'Prismat' interface!");
    return config;
}

// Puts one renderer of the given kind into the graph and finds its input pin. Automatic first
// becomes the preferred kind, and stays Automatic if that is the preference as well; the switch
// then runs its own chain of fallbacks. The caller gets both the filter and the pin, or an
// exception with both cleared.
void TStereoGraph::AddRenderer(RendererKind kind, ComPtr<IBaseFilter>& filter, ComPtr<IPin>& inputPin) {
    if (kind == RendererKind::Automatic) kind = PreferredRendererKind;
    try {
        const wchar_t* pinName = L"In";
        if (SavedRenderer && kind == SavedRendererKind) {
            filter = SavedRenderer;
            // The member lets go of the renderer before anything can throw, so a saved renderer is
            // offered for reuse only once.
            SavedRenderer.Reset();
            if (kind != RendererKind::Lumidraw) throw EAddRenderer(L"Unexpected saved renderer type!");
            DebugOut(L"Adding saved Lumidraw...");
            AddFilter(filter.Get(), GetFilterFriendlyName(CLSID_LMD));
        } else {
            if (SavedRenderer) {
                DebugOut(L"Releasing saved renderer...");
                // A saved renderer of another kind is let go before a new one is created.
                SavedRenderer.Reset();
            }
            // The two helpers set filter and pinName together, because the pin lookup after the
            // switch needs the name that belongs to the filter just added.
            auto addLumidraw = [&] {
                filter = CreateFilterFromLibrary(ComponentFolder + L"Lmd.dll", CLSID_LMD);
                AddFilter(filter.Get(), L"Corvane Lumidraw");
                pinName = L"In";
            };
            auto addSystem = [&](REFCLSID clsid, const wchar_t* pin) {
                filter = AddFilterByCLSID(clsid);
                pinName = pin;
            };
            switch (kind) {
            case RendererKind::Automatic:
                // On Vista or later the order is Lumidraw, the enhanced renderer, then the old
                // Video Renderer. Before Vista it is VMR-7, then the old Video Renderer. A failure
                // of the last one goes to the outer handler.
                try {
                    if (VistaOrLater()) {
                        try {
                            addLumidraw();
                        } catch (const Exception&) {
                            addSystem(kEnhancedVideoRenderer, L"EVR Input0");
                        }
                    } else {
                        addSystem(CLSID_VideoMixingRenderer, L"VMR Input0");
                    }
                } catch (const Exception&) {
                    addSystem(CLSID_VideoRenderer, L"Input");
                }
                break;
            case RendererKind::VideoRenderer: addSystem(CLSID_VideoRenderer, L"Input"); break;
            case RendererKind::VmrWithFallback:
                try {
                    addSystem(CLSID_VideoMixingRenderer, L"VMR Input0");
                } catch (const Exception&) {
                    addSystem(CLSID_VideoMixingRenderer9, L"VMR Input0");
                }
                break;
            case RendererKind::Vmr7: addSystem(CLSID_VideoMixingRenderer, L"VMR Input0"); break;
            case RendererKind::Vmr9: addSystem(CLSID_VideoMixingRenderer9, L"VMR Input0"); break;
            case RendererKind::Evr:
                if (!VistaOrLater()) throw EAddRenderer(L"The 'Enhanced Video Renderer' is only supported on Windows Vista!");
                addSystem(kEnhancedVideoRenderer, L"EVR Input0");
                break;
            case RendererKind::Lumidraw: addLumidraw(); break;
            // None6 ends here without creating a filter, so an empty filter fails the test below
            // and the call throws.
            default: break;
            }
        }
        if (!filter || FAILED(FindPin(filter.Get(), pinName, inputPin)) || !inputPin)
            throw EAddRenderer(L"Input pin not found!");
    } catch (...) {
        // Both results are cleared before the exception goes on, so the caller never holds a
        // filter without its pin.
        filter.Reset();
        inputPin.Reset();
        throw;
    }
}

void TStereoGraph::AddRendererForMethod(int method, ComPtr<IBaseFilter>& filter, RendererKind& kind,
                                        ComPtr<IPin>& inputPin) {
    filter.Reset();
    // kind is set before the renderer is added: the handler below picks its message by it, and the
    // caller learns the kind chosen. For example, method 5 with Vmr9 preferred still comes out as
    // Lumidraw.
    kind = twgraphs::GetRendererKind(method, PreferredRendererKind, true, VistaOrLater());
    try {
        AddRenderer(kind, filter, inputPin);
    } catch (const Exception&) {
        if (kind == RendererKind::Lumidraw) throw EAddRenderer(L"Could not add 'Lumidraw' filter!");
        if (kind == RendererKind::VmrWithFallback)
            throw EAddRenderer(L"Could not add 'Video Mixing Renderer' filter! Windows XP or DirectX 9 is required.");
        throw EAddRenderer(L"Could not add renderer filter!");
    }
}

// ---- graph surgery

namespace {

ComPtr<IPin> RendererInputPin(TGraph& graph, IBaseFilter* renderer) {
    ComPtr<IPin> pin;
    // The pin name depends on the renderer, so the names are tried in turn, and the first pin
    // found is taken.
    for (const wchar_t* name : {L"Input", L"VMR Input0", L"In"}) {
        if (SUCCEEDED(graph.FindPin(renderer, name, pin)) && pin) return pin;
    }
    throw ENoVideoRendererInput(L"Could not find video renderer input pin!");
}

// Takes the renderer out of the graph; returns the pin that fed it.
ComPtr<IPin> DisconnectRenderer(TGraph& graph, IBaseFilter* renderer) {
    ComPtr<IPin> input = RendererInputPin(graph, renderer), upstream;
    // The feeding pin must be read before the removal, which breaks the connection and with it the
    // only way to that pin from here.
    if (FAILED(input->ConnectedTo(upstream.ReleaseAndGetAddressOf())) || !upstream)
        throw EVideoRendererDisconnect(L"Could not get pin connected to video renderer input!");
    if (FAILED(graph.RemoveFilter(renderer))) throw ERemoveFilter(L"Could not remove video renderer!");
    return upstream;
}

// Walks downstream from filter, depth first, and appends the renderers it meets. The visited list
// ends loops and keeps a filter reached by two paths from being listed twice.
void Collect(TGraph& graph, IBaseFilter* filter, std::vector<ComPtr<IBaseFilter>>& visited,
             std::vector<ComPtr<IBaseFilter>>& renderers) {
    for (const auto& v : visited)
        if (v.Get() == filter) return;
    visited.push_back(ComPtr<IBaseFilter>(filter));
    std::wstring name;
    graph.GetFilterName(filter, name);
    ComPtr<IVideoWindow> window;
    // The name is tested first; a filter under another name still counts as a renderer when it
    // offers IVideoWindow.
    if (NameStartsWith(name, L"Video Renderer") || NameStartsWith(name, L"Video Mixing Renderer") ||
        NameStartsWith(name, L"Corvane Null Video Renderer") ||
        SUCCEEDED(filter->QueryInterface(IID_IVideoWindow, window.AsVoidOut())))
        renderers.push_back(ComPtr<IBaseFilter>(filter));
    for (int i = 0; i < graph.GetPinCount(filter); ++i) {
        ComPtr<IPin> pin = graph.GetPin(filter, i), peer;
        PIN_DIRECTION direction;
        if (!pin || FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) continue;
        if (FAILED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer) continue;
        ComPtr<IBaseFilter> downstream;
        if (SUCCEEDED(graph.GetPinFilter(peer.Get(), downstream)) && downstream)
            Collect(graph, downstream.Get(), visited, renderers);
    }
}

// The head of the chain a filter belongs to: upstream through its connected inputs.
ComPtr<IBaseFilter> HeadOf(TGraph& graph, IBaseFilter* filter, int depth = 0) {
    // Follows the first connected input whose filter can be found, and ignores the others. The
    // depth limit ends the climb after 64 steps, so a loop cannot recurse forever; the filter
    // reached by then is returned.
    for (int i = 0; depth < 64 && i < graph.GetPinCount(filter); ++i) {
        ComPtr<IPin> pin = graph.GetPin(filter, i), peer;
        PIN_DIRECTION direction;
        if (!pin || FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_INPUT) continue;
        if (FAILED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer) continue;
        ComPtr<IBaseFilter> upstream;
        if (SUCCEEDED(graph.GetPinFilter(peer.Get(), upstream)) && upstream) return HeadOf(graph, upstream.Get(), depth + 1);
    }
    return ComPtr<IBaseFilter>(filter);
}

std::vector<ComPtr<IBaseFilter>> FindVideoRenderers(TGraph& graph) {
    // Both lists are shared by all starting points. Filters of one chain lead to the same head,
    // and from the second time on Collect returns at once. The order of the result matters:
    // InsertPrismat takes the first renderer for the left stream and the second for the right.
    std::vector<ComPtr<IBaseFilter>> visited, renderers;
    for (int i = 0; i < graph.GetFilterCount(); ++i) {
        ComPtr<IBaseFilter> head = HeadOf(graph, graph.GetFilter(i).Get());
        Collect(graph, head.Get(), visited, renderers);
    }
    return renderers;
}

bool IsDecodedVideo(const AM_MEDIA_TYPE& type) {
    if (!IsEqualGUID(type.majortype, MEDIATYPE_Video)) return false;
    for (const GUID* s : {&MEDIASUBTYPE_YV12, &MEDIASUBTYPE_IYUV, &MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_UYVY,
                          &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB32}) {
        if (IsEqualGUID(type.subtype, *s)) return true;
    }
    // I420 is built from another FOURCC subtype, since these GUIDs differ only in Data1, which
    // holds the character code.
    GUID i420 = MEDIASUBTYPE_YUY2;
    i420.Data1 = MAKEFOURCC('I', '4', '2', '0');
    return IsEqualGUID(type.subtype, i420);
}

// Removes the single-input filters above pin while the pin above them offers decoded video.
void RemoveIntermediateFilters(TGraph& graph, ComPtr<IPin>& pin) {
    // Each round looks at the filter that owns pin and, if it can go, moves pin one filter up. In
    // source, decoder, converter, renderer, the converter goes if the decoder offers YUY2; the
    // decoder stays if the source offers only compressed video. At most 32 filters are removed.
    for (int guard = 0; pin && guard < 32; ++guard) {
        ComPtr<IBaseFilter> filter;
        if (FAILED(graph.GetPinFilter(pin.Get(), filter)) || !filter) return;
        ComPtr<IPin> connectedInput;
        int inputs = 0;
        bool otherOutput = false;
        for (int i = 0; i < graph.GetPinCount(filter.Get()); ++i) {
            ComPtr<IPin> p = graph.GetPin(filter.Get(), i), peer;
            PIN_DIRECTION direction;
            if (!p || FAILED(p->QueryDirection(&direction))) continue;
            if (FAILED(p->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer) continue;
            if (direction == PINDIR_INPUT) {
                ++inputs;
                // Despite its name this holds the pin at the other end, the upstream output that
                // feeds the filter.
                connectedInput = peer;
            } else if (p.Get() != pin.Get()) {
                otherOutput = true;
            }
        }
        // A source has no connected input, a mixer has several, and a splitter may feed another
        // branch. Removing any of these would cut off more than this one stream, so the walk ends
        // there.
        if (inputs != 1 || otherOutput) return;
        ComPtr<IEnumMediaTypes> types;
        if (FAILED(connectedInput->EnumMediaTypes(types.ReleaseAndGetAddressOf()))) return;
        bool found = false;
        AM_MEDIA_TYPE* type = nullptr;
        while (!found && types->Next(1, &type, nullptr) == S_OK) {
            found = IsDecodedVideo(*type);
            // The type is freed in every round, the matching one included; only the found flag
            // outlives the loop.
            DeleteMediaType(type);
        }
        if (!found) return;
        std::wstring name;
        graph.GetFilterName(filter.Get(), name);
        DebugOut(L"  " + name);
        // pin moves up first, so on return it is an output still in the graph, freed by the
        // removal and ready for a new connection.
        pin = connectedInput;
        graph.RemoveFilter(filter.Get());
    }
}

}  // namespace

// ---- the playback graph's layer

void TStereoPlaybackGraph::SetMultiThreading(bool value) {
    // The value is stored even while no Prismat filter exists; InsertPrismat passes it on later by
    // calling this setter with the stored value. On a single processor it stays false.
    MultiThreading = value && MultiProcessor;
    if (PrismatConfig) DebugCheck(SUCCEEDED(PrismatConfig->SetParameter(PrmParam_MultiThreading, MultiThreading ? 1 : 0)));
}

void TStereoPlaybackGraph::SetLumidrawMode(int value) {
    // Kept for later as well: ConfigureRenderers sends it again once the renderer's interface is
    // known.
    LumidrawMode = value;
    if (LumidrawConfig) DebugCheck(SUCCEEDED(LumidrawConfig->SetParameter(LmdParam_Mode, value)));
}

void TStereoPlaybackGraph::SetPrismatOption(int value) {
    PrismatOption = value;
    if (PrismatConfig) DebugCheck(SUCCEEDED(PrismatConfig->SetParameter(PrmParam_Option, value)));
}

// These four return false both without a configuration interface and when the renderer answers
// anything but S_OK.
bool TStereoPlaybackGraph::SetRendererRange(int a, int b) { return RendererConfig && RendererConfig->SetRange(a, b) == S_OK; }
bool TStereoPlaybackGraph::SetRendererValue5(int v) { return RendererConfig && RendererConfig->SetValue5(v) == S_OK; }
bool TStereoPlaybackGraph::SetRendererValue6(int v) { return RendererConfig && RendererConfig->SetValue6(v) == S_OK; }
bool TStereoPlaybackGraph::SetRendererValue7(int v) { return RendererConfig && RendererConfig->SetValue7(v) == S_OK; }

// Turns a finished playback graph into one that runs through Prismat. The renderers are taken out,
// the pins that fed them become the left and right streams, Prismat is added, configured and
// connected to them, and a renderer that suits the viewing method goes behind its first output.
// Any failure is thrown and the steps already done are not undone here, so the caller has to
// discard or rebuild the graph.
void TStereoPlaybackGraph::InsertPrismat(IBaseFilter* renderer1, IBaseFilter* renderer2, IPin* leftPin, IPin* rightPin) {
    DebugOut(L"Disconnecting renderer input pin...");
    ComPtr<IBaseFilter> first(renderer1), second(renderer2);
    // The graph is searched only when the caller names neither a first renderer nor a left pin.
    if (!first && !leftPin) {
        std::vector<ComPtr<IBaseFilter>> renderers = FindVideoRenderers(*this);
        if (renderers.empty())
            throw ENoVideoRenderer(L"Playback graph does not contain a video renderer. Maybe it is not a video file!");
        first = renderers[0];
        if (renderers.size() > 1) second = renderers[1];
        // Prismat takes two streams at most. Further renderers are replaced by null renderers, so
        // those branches still end in a filter but open no window; a failed connection there is
        // ignored.
        for (size_t i = 2; i < renderers.size(); ++i) {
            ComPtr<IPin> feeding = DisconnectRenderer(*this, renderers[i].Get());
            ComPtr<IBaseFilter> null = AddFilterByCLSID(kNullRenderer);
            ComPtr<IPin> in;
            if (SUCCEEDED(FindPin(null.Get(), L"In", in)) && in) FilterGraph->ConnectDirect(feeding.Get(), in.Get(), nullptr);
        }
    }
    // A pin from the caller wins over a renderer and is used as it stands. Otherwise the renderer
    // leaves the graph and its feeding pin takes its place. A null right pin means a single input
    // stream.
    ComPtr<IPin> left = leftPin ? ComPtr<IPin>(leftPin) : DisconnectRenderer(*this, first.Get());
    ComPtr<IPin> right = rightPin ? ComPtr<IPin>(rightPin) : second ? DisconnectRenderer(*this, second.Get()) : nullptr;

    DebugOut(L"Removing filters on blacklist...");
    // In strict mode the decoders' chains stay as they were built, converters included.
    if (!Strict) {
        RemoveIntermediateFilters(*this, left);
        if (right) RemoveIntermediateFilters(*this, right);
    }
    // No decoder configuration factory exists in this system.

    DebugOut(L"Adding Prismat to graph...");
    PrismatFilter = AddPrismat();
    if (FAILED(FindPin(PrismatFilter.Get(), L"Input 1", PrismatInputs[0])) || !PrismatInputs[0])
        throw ENoPRMInput(L"Could not find Prismat input pin 1!");
    if (FAILED(FindPin(PrismatFilter.Get(), L"Subpicture Input", PrismatSubpictureInput)) || !PrismatSubpictureInput)
        throw ENoPRMInput(L"Could not find Prismat subpicture input pin!");
    if (FAILED(FindPin(PrismatFilter.Get(), L"Output 1", PrismatOutputs[0])) || !PrismatOutputs[0])
        throw ENoPRMOutput(L"Could not find Prismat output pin 1!");
    // The configuration interface must be set before the setters below, which otherwise only store
    // their values.
    PrismatConfig = GetPrismatConfig(PrismatFilter.Get());

    if (FAILED(PrismatConfig->SetParameter(PrmParam_ViewingMethod, Settings.ViewingMethod())))
        throw EChangeStereoSettings(L"Setting viewing method failed!");
    if (FAILED(PrismatConfig->SetParameter(PrmParam_InputFormat, Settings.InputFormat())))
        throw EChangeStereoSettings(L"Setting input formats failed!");
    SetMultiThreading(MultiThreading);
    SetPrismatOption(PrismatOption);
    // Dual input is switched on before any input is connected, and Input 2 is looked up only after
    // that.
    if (right && FAILED(PrismatConfig->SetParameter(PrmParam_InputMode, kPrmDualInput)))
        throw EConnectPRMInput(L"Could not set Prismat to dual input mode!");

    // Three ways are tried in turn: the builder's effect filter, a plain connection between the
    // two pins, and the graph manager's Connect. The last may insert further filters, so strict
    // mode leaves it out.
    auto connectInput = [&](IPin* out, IPin* in) {
        if (Builder && Builder->ConnectWithEffectFilter(out, in, GraphBuilder.Get(), 17)) return true;
        if (SUCCEEDED(out->Connect(in, nullptr))) return true;
        return !Strict && SUCCEEDED(GraphBuilder->Connect(out, in));
    };
    if (!connectInput(left.Get(), PrismatInputs[0].Get())) throw EConnectPRMInput(L"Could not connect Prismat input pin!");
    if (right) {
        if (FAILED(FindPin(PrismatFilter.Get(), L"Input 2", PrismatInputs[1])) || !PrismatInputs[1])
            throw ENoPRMInput(L"Could not find Prismat input pin 2!");
        if (!connectInput(right.Get(), PrismatInputs[1].Get()))
            throw EConnectPRMInput(L"Formats of left and right stream do not match!");
    }

    // This reads the media type of the connection, so it has to follow the connecting of the
    // inputs.
    DetectInputCount();
    if (UseParameter51) DebugCheck(SUCCEEDED(PrismatConfig->SetParameter(PrmParam_51, 1)));

    // Only the first output gets its renderer here. Renderers[1] is left as it is, and
    // NeedsHardReconnect later asks for a hard reconnect when a dual-output method finds it empty.
    AddRendererForMethod(Settings.ViewingMethod(), Renderers[0], RendererKind, RendererInputs[0]);
    ConnectPrismatOutput(PrismatOutputs[0].Get(), RendererInputs[0].Get(), 1);
    DebugCheck(SUCCEEDED(PrismatConfig->SetParameter(PrmParam_Strict, Strict ? 1 : 0)));

    // The control, event and seeking interfaces must be present after this call; the next line and
    // the BasicAudio query rely on it.
    AttachGraphManager(GraphBuilder.Get());
    if (!MediaControl || !MediaEvent || !MediaSeeking) throw EIntfCastError();
    if (FAILED(FilterGraph.As(IID_IVideoWindow, &VideoWindows[0]))) throw EIntfCastError();
    GetVideoDisplayControl(Renderers[0].Get(), DisplayControls[0]);
    if (FAILED(MediaControl.As(IID_IBasicAudio, &BasicAudio))) throw EIntfCastError();
    // Comes last because it works on the renderer, the video window and the display control
    // obtained above.
    ConfigureRenderers();
}

void TStereoPlaybackGraph::ConnectPrismatOutput(IPin* output, IPin* rendererInput, int number) {
    // One direct attempt is followed by up to three more, each announced to Prismat by its number.
    // Unless strict, the same four attempts are then made through the graph manager, so at most
    // eight are made before the call fails.
    HRESULT hr = FilterGraph->ConnectDirect(output, rendererInput, nullptr);
    for (int attempt = 1; FAILED(hr) && attempt <= 3; ++attempt) {
        DebugCheck(SUCCEEDED(PrismatConfig->SetParameter(PrmParam_ConnectAttempt, attempt)));
        hr = FilterGraph->ConnectDirect(output, rendererInput, nullptr);
    }
    if (FAILED(hr) && !Strict) {
        // The attempt number goes back to 0 so that the second series starts from the same setting
        // as a first attempt.
        DebugCheck(SUCCEEDED(PrismatConfig->SetParameter(PrmParam_ConnectAttempt, 0)));
        hr = GraphBuilder->Connect(output, rendererInput);
        for (int attempt = 1; FAILED(hr) && attempt <= 3; ++attempt) {
            DebugCheck(SUCCEEDED(PrismatConfig->SetParameter(PrmParam_ConnectAttempt, attempt)));
            hr = GraphBuilder->Connect(output, rendererInput);
        }
    }
    if (FAILED(hr)) {
        DebugNewLine();
        // The graph is dumped before the throw, while it still shows the state in which the
        // connection failed.
        DumpGraph();
        throw EChangeStereoSettings(L"Could not connect Prismat output pin " + std::to_wstring(number) + L"!");
    }
}

void TStereoPlaybackGraph::DetectInputCount() {
    if (!PrismatInputs[0]) return;
    AM_MEDIA_TYPE type = {};
    // Without a connected first input InputCount keeps its old value.
    if (FAILED(PrismatInputs[0]->ConnectionMediaType(&type))) return;
    MediaTypeHolder holder(&type);
    ComPtr<IPin> peer;
    // Two connected inputs settle the count, whatever format the first one carries.
    if (PrismatInputs[1] && SUCCEEDED(PrismatInputs[1]->ConnectedTo(peer.ReleaseAndGetAddressOf())) && peer) {
        InputCount = 2;
        return;
    }
    // The block comes from an outside filter: the view count is read only within cbFormat.
    if (IsEqualGUID(type.formattype, FORMAT_StereoVideo)) {
        auto format = twgraphs::ReadStereoVideoFormat(type.pbFormat, type.cbFormat);
        // One stream can carry several views. Any view count from 2 up is recorded as 2, so 5
        // views also give 2, and Prismat is switched to dual input although only one pin is
        // connected.
        if (format && format->viewCount >= 2) {
            InputCount = 2;
            if (FAILED(PrismatConfig->SetParameter(PrmParam_InputMode, kPrmDualInput)))
                throw EConnectPRMInput(L"Could not set Prismat to dual input mode!");
            return;
        }
    }
    InputCount = 1;
}

void TStereoPlaybackGraph::ConfigureRenderers() {
    DebugOut(L"Configuring renderer(s)...");
    for (int i = 0; i < 2; ++i) {
        if (!Renderers[i]) continue;
        bool found = false;
        ComPtr<IVMRAspectRatioControl> vmr7;
        ComPtr<IVMRAspectRatioControl9> vmr9;
        // Each renderer is asked for the VMR-7 interface first and for the VMR-9 one only if that
        // fails. With the mode set to none, the mixer fills its target rectangle and adds no bars
        // of its own.
        if (SUCCEEDED(Renderers[i].As(IID_IVMRAspectRatioControl, &vmr7))) {
            vmr7->SetAspectRatioMode(VMR_ARMODE_NONE);
            if (i == 0) DebugOut(L"VMR 7 aspect ratio mode set.");
            found = true;
        } else if (SUCCEEDED(Renderers[i].As(IID_IVMRAspectRatioControl9, &vmr9))) {
            vmr9->SetAspectRatioMode(VMR9ARMode_None);
            if (i == 0) DebugOut(L"VMR 9 aspect ratio mode set.");
            found = true;
        }
        // Only the first renderer decides the flag; the second is configured without changing it.
        if (i == 0) AspectControlFound = found;
    }
    if (Renderers[0] && SUCCEEDED(Renderers[0].As(IID_IRendererConfig, &RendererConfig))) {
        // Zero stands for "not set" in these members: such a value is not sent and the renderer
        // keeps its own. The range goes out only when both ends are nonzero, so 0 to 50 would be
        // left out.
        if (RendererRangeA && RendererRangeB) DebugCheck(SetRendererRange(RendererRangeA, RendererRangeB));
        if (RendererValue6) DebugCheck(SetRendererValue6(RendererValue6));
        if (RendererValue5) DebugCheck(SetRendererValue5(RendererValue5));
        if (RendererValue7) DebugCheck(SetRendererValue7(RendererValue7));
    }
    if (Renderers[0] && SUCCEEDED(Renderers[0].As(IID_ILMDConfig, &LumidrawConfig))) {
        DebugCheck(SUCCEEDED(LumidrawConfig->SetParameter(LmdParam_2, kLmdParam2Value)));
        DebugCheck(SUCCEEDED(LumidrawConfig->SetParameter(LmdParam_4, 0)));
    }
    for (int i = 0; i < 2; ++i) {
        // The display controls get the same treatment as the mixers above: the picture's
        // proportions are not enforced by the renderer.
        if (DisplayControls[i]) DisplayControls[i]->SetAspectRatioMode(MFVideoARMode_None);
    }
    // The stored mode can reach the renderer only now, after LumidrawConfig has been queried.
    SetLumidrawMode(LumidrawMode);
    if (VideoWindows[0]) VideoWindows[0]->put_AutoShow(OATRUE);
}

// Tells whether the new settings need the renderers rebuilt instead of just new parameters. It
// compares the present graph and Settings with what the new method calls for, and changes nothing.
// An unconnected output throws, because the graph cannot then be judged.
bool TStereoPlaybackGraph::NeedsHardReconnect(const twgraphs::StereoSettings& settings) {
    const int oldMethod = Settings.ViewingMethod(), newMethod = settings.ViewingMethod();
    const bool vista = VistaOrLater();
    auto behind = [&](int output, const wchar_t* failure) {
        ComPtr<IPin> connected;
        ComPtr<IBaseFilter> filter;
        if (!PrismatOutputs[output] || FAILED(GetConnectedFilter(PrismatOutputs[output].Get(), 100, connected, filter)))
            throw EChangeStereoSettings(failure);
        return filter;
    };
    ComPtr<IBaseFilter> behind1 = behind(0, L"Could not get filter connected to Prismat output 1!");
    ComPtr<IBaseFilter> behind2 =
        Renderers[1] ? behind(1, L"Could not get filter connected to Prismat output 2!") : ComPtr<IBaseFilter>();
    // A rebuild is due when the renderer kind changes, when another filter has come between
    // Prismat and a renderer, when the number of outputs in use changes, when the offscreen choice
    // has not been applied yet, or when a dual method lacks its second renderer. Going from method
    // 3 to 4 passes the kind and output tests, while going from 1 to 3 fails the output test.
    return twgraphs::GetRendererKind(oldMethod, PreferredRendererKind, true, vista) !=
               twgraphs::GetRendererKind(newMethod, PreferredRendererKind, true, vista) ||
           behind1.Get() != Renderers[0].Get() || (Renderers[1] && behind2.Get() != Renderers[1].Get()) ||
           twgraphs::IsDualOutputMethod(oldMethod) != twgraphs::IsDualOutputMethod(newMethod) ||
           ForceOffscreen != ForceOffscreenApplied || (twgraphs::IsDualOutputMethod(newMethod) && !Renderers[1]);
}
