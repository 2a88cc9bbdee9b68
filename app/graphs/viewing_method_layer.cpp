// The viewing-method layer of the stereo playback graph: settings handed to the viewing-method filter,
// changes of the viewing method, the filter's clock. In this system no graph loads the filter, so these
// run only against fakes in tests.
#include "app/graphs/stereo_playback_graph.h"

#include "app/toolkit/debug_log.h"
#include "app/toolkit/graph_commands.h"
#include "app/toolkit/media_foundation.h"

// Raises the same exception for a missing configuration interface as for a refused call, so
// callers get no result to test. It does not store the settings; both callers in this file assign
// the Settings member first.
void TStereoPlaybackGraph::ApplySettings(const twgraphs::StereoSettings& settings) {
    // No decoder configuration is made in this system, so the copy goes out unscaled.
    twgraphs::StereoSettings copy = settings;
    if (!PrismatConfig || FAILED(PrismatConfig->SetSettings(&copy)))
        throw EChangeStereoSettings(L"Could not configure Prismat!");
}

// Picks the cheapest way to a new viewing method: store the settings, do nothing, reconfigure the
// running filter (soft), or rebuild everything behind it (hard). The video size is read before and
// after the change, so that a size event goes out only on a real difference.
void TStereoPlaybackGraph::ChangeViewingMethod(const twgraphs::StereoSettings& settings, bool forceHardReconnect,
                                               bool notifySizeChange, bool notifyReconnect) {
    // Without a filter there is nothing to reconfigure: the settings are only remembered, and no
    // event is sent.
    if (!PrismatConfig && !PrismatFilter) {
        Settings = settings;
        return;
    }
    const bool dualOutput = twgraphs::IsDualOutputMethod(settings.ViewingMethod());
    // Equal settings alone do not end the call. It goes on when ForceOffscreen differs from the
    // value last applied, when a dual-output method still lacks its second renderer, or when the
    // caller forces a rebuild.
    if (twgraphs::SameViewingSettings(settings, Settings) && ForceOffscreen == ForceOffscreenApplied &&
        !(dualOutput && !Renderers[1]) && !forceHardReconnect)
        return;
    int w0 = 0, h0 = 0;
    GetVideoSize(w0, h0);
    // Strict is switched off for the length of the change and set back from the Strict member at
    // the end.
    DebugCheck(SUCCEEDED(PrismatConfig->SetParameter(PrmParam_Strict, 0)));
    if (forceHardReconnect || NeedsHardReconnect(settings)) {
        HardReconnect(settings, notifyReconnect);
    } else {
        DebugNewLine();
        DebugOut(L"Changing viewing method: soft reconnect...");
        Settings = settings;
        ApplySettings(Settings);
        SettingsApplied();
    }
    DebugOut(L"Checking for changed default video size...");
    int w1 = 0, h1 = 0;
    GetVideoSize(w1, h1);
    if (notifySizeChange && (w1 != w0 || h1 != h0)) {
        DebugOut(L"Calling changed size event handler...");
        // The new size travels in the first parameter and the old one in the second.
        NotifyEvent(EC_VIDEO_SIZE_CHANGED_APP, static_cast<LONG_PTR>(twgraphs::PackVideoSize(w1, h1)),
                    static_cast<LONG_PTR>(twgraphs::PackVideoSize(w0, h0)));
    }
    DebugCheck(SUCCEEDED(PrismatConfig->SetParameter(PrmParam_Strict, Strict ? 1 : 0)));
    DebugOut(L"Viewing method successfully changed.");
}

// Rebuilds the part of the graph behind the viewing-method filter. The order matters: stop, remove
// what hangs on the outputs, drop the interfaces of the old renderers, apply the settings, then
// add, configure and connect new renderers. The filter itself and its first output pin stay in use
// throughout.
void TStereoPlaybackGraph::HardReconnect(const twgraphs::StereoSettings& settings, bool notifyReconnect) {
    DebugNewLine();
    DebugOut(L"Changing viewing method: hard reconnect...");
    // Recorded here so that the next ChangeViewingMethod compares ForceOffscreen with the value
    // this rebuild used.
    ForceOffscreenApplied = ForceOffscreen;
    const OAFilterState state = SaveStateAndStop();
    for (int i = 0; i < 2; ++i) {
        if (!PrismatOutputs[i]) continue;
        ComPtr<IPin> connected;
        ComPtr<IBaseFilter> filter;
        // Looks for a filter sitting between the output and its renderer. A renderer connected
        // directly is skipped here, as the loop further down removes it.
        if (FAILED(GetConnectedFilter(PrismatOutputs[i].Get(), 100, connected, filter)) || !filter ||
            filter.Get() == Renderers[i].Get())
            continue;
        DebugOut(L"Removing filter connected to video renderer " + std::to_wstring(i + 1) + L"...");
        std::wstring name;
        if (FAILED(GetFilterName(filter.Get(), name)))
            throw EChangeStereoSettings(L"Could not get name of filter connected to Prismat output " +
                                        std::to_wstring(i + 1) + L"!");
        DebugOut(L"Removing " + name + L"...");
        DebugCheck(SUCCEEDED(RemoveFilter(filter.Get())));
    }
    // The second output is looked up afresh once the new settings are in force; the first pin is
    // kept for the reconnection.
    PrismatOutputs[1].Reset();
    DebugOut(L"Removing video renderer...");
    for (int i = 0; i < 2; ++i) {
        if (DisplayControls[i]) {
            MFVideoNormalizedRect source = {};
            RECT destination = {};
            // Only a destination with a nonzero right and bottom edge is shrunk to one pixel
            // before the display control is released.
            if (SUCCEEDED(DisplayControls[i]->GetVideoPosition(&source, &destination)) && destination.right &&
                destination.bottom) {
                RECT tiny = {0, 0, 1, 1};
                DisplayControls[i]->SetVideoPosition(&source, &tiny);
            }
            DisplayControls[i].Reset();
        }
        if (Renderers[i]) DebugCheck(SUCCEEDED(RemoveFilter(Renderers[i].Get())));
        Renderers[i].Reset();
        // The pin, window and configuration pointers are counted references too, and keeping them
        // would hold on to objects of the removed renderer.
        RendererInputs[i].Reset();
        VideoWindows[i].Reset();
    }
    RendererConfig.Reset();
    LumidrawConfig.Reset();
    DebugOut(L"Applying new settings...");
    Settings = settings;
    ApplySettings(Settings);
    DebugOut(L"Adding new renderer(s)...");
    const bool dualOutput = twgraphs::IsDualOutputMethod(Settings.ViewingMethod());
    twgraphs::RendererKind kind2 = twgraphs::RendererKind::Automatic;
    AddRendererForMethod(Settings.ViewingMethod(), Renderers[0], RendererKind, RendererInputs[0]);
    // A single-output method leaves Renderers[1] empty, which the loops below test for and which
    // ChangeViewingMethod reads as a missing second renderer.
    if (dualOutput) AddRendererForMethod(Settings.ViewingMethod(), Renderers[1], kind2, RendererInputs[1]);
    for (int i = 0; i < 2; ++i) {
        ComPtr<IVMRFilterConfig> vmr;
        if (Renderers[i] && SUCCEEDED(Renderers[i].As(IID_IVMRFilterConfig, &vmr))) {
            // The mode is set between adding and connecting, because a Video Mixing Renderer
            // accepts it only while its inputs are unconnected. Renderers without this interface
            // are passed over.
            vmr->SetRenderingMode(VMRMode_Windowed);
            vmr->SetRenderingPrefs(ForceOffscreen ? RenderPrefs_ForceOffscreen : 0);
        }
    }
    DebugOut(L"Connecting renderer(s)...");
    ConnectPrismatOutput(PrismatOutputs[0].Get(), RendererInputs[0].Get(), 1);
    if (dualOutput) {
        if (FAILED(FindPin(PrismatFilter.Get(), L"Output 2", PrismatOutputs[1])) || !PrismatOutputs[1])
            throw ENoPRMOutput(L"Could not find Prismat output pin 2!");
        ConnectPrismatOutput(PrismatOutputs[1].Get(), RendererInputs[1].Get(), 2);
    }
    DebugOut(L"Getting video window interface(s)...");
    for (int i = 0; i < 2; ++i) {
        if (!Renderers[i]) continue;
        Renderers[i].As(IID_IVideoWindow, &VideoWindows[i]);
        GetVideoDisplayControl(Renderers[i].Get(), DisplayControls[i]);
    }
    ConfigureRenderers();
    DebugOut(L"Restoring window settings...");
    RestoreWindowSettings();
    // The state returned by SaveStateAndStop goes along with the event, so its receiver can tell
    // what the graph was doing before the rebuild.
    if (notifyReconnect) NotifyEvent(EC_GRAPH_RECONNECTED, static_cast<LONG_PTR>(state), 0);
}

void TStereoPlaybackGraph::UsePrismatClock() {
    if (!PrismatConfig || !PrismatFilter) return;
    DebugCheck(SUCCEEDED(PrismatConfig->SetParameter(PrmParam_UseClock, 1)));
    ComPtr<IMediaFilter> mediaFilter;
    ComPtr<IReferenceClock> clock;
    if (FAILED(FilterGraph.As(IID_IMediaFilter, &mediaFilter)) || FAILED(PrismatFilter.As(IID_IReferenceClock, &clock)))
        return;
    // Retries every 10 ms while the graph refuses the clock. After 101 refusals, about one second
    // of sleeping on the calling thread, it gives up without an error.
    for (int attempt = 1; attempt <= 101; ++attempt) {
        if (SUCCEEDED(mediaFilter->SetSyncSource(clock.Get()))) {
            if (attempt > 1) DebugOut(L"Set sync source succeeded after " + std::to_wstring(attempt) + L" attempts.");
            return;
        }
        Sleep(10);
    }
}
