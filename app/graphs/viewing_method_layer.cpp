// The viewing-method layer of the stereo playback graph: settings handed to the viewing-method filter,
// changes of the viewing method, the filter's clock. In this system no graph loads the filter, so these
// run only against fakes in tests.
#include "app/graphs/stereo_playback_graph.h"

#include "app/toolkit/debug_log.h"
#include "app/toolkit/graph_commands.h"

void TStereoPlaybackGraph::ApplySettings(const twgraphs::StereoSettings& settings) {
    // No decoder configuration is made in this system, so the copy goes out unscaled.
    twgraphs::StereoSettings copy = settings;
    if (!PrismatConfig || FAILED(PrismatConfig->SetSettings(&copy)))
        throw EChangeStereoSettings(L"Could not configure Prismat!");
}

void TStereoPlaybackGraph::ChangeViewingMethod(const twgraphs::StereoSettings& settings, bool forceHardReconnect,
                                               bool notifySizeChange, bool notifyReconnect) {
    if (!PrismatConfig && !PrismatFilter) {
        Settings = settings;
        return;
    }
    const bool dualOutput = twgraphs::IsDualOutputMethod(settings.ViewingMethod());
    if (twgraphs::SameViewingSettings(settings, Settings) && ForceOffscreen == ForceOffscreenApplied &&
        !(dualOutput && !Renderers[1]) && !forceHardReconnect)
        return;
    int w0 = 0, h0 = 0;
    GetVideoSize(w0, h0);
    DebugCheck(SUCCEEDED(PrismatConfig->SetParameter(PrmParam_Strict, 0)));
    // Rebuilding the renderer side (a hard reconnect) needs the renderer layer, which this system does
    // not build; the settings are handed over in place.
    (void)notifyReconnect;
    DebugNewLine();
    DebugOut(L"Changing viewing method: soft reconnect...");
    Settings = settings;
    ApplySettings(Settings);
    SettingsApplied();
    DebugOut(L"Checking for changed default video size...");
    int w1 = 0, h1 = 0;
    GetVideoSize(w1, h1);
    if (notifySizeChange && (w1 != w0 || h1 != h0)) {
        DebugOut(L"Calling changed size event handler...");
        NotifyEvent(EC_VIDEO_SIZE_CHANGED_APP, static_cast<LONG_PTR>(twgraphs::PackVideoSize(w1, h1)),
                    static_cast<LONG_PTR>(twgraphs::PackVideoSize(w0, h0)));
    }
    DebugCheck(SUCCEEDED(PrismatConfig->SetParameter(PrmParam_Strict, Strict ? 1 : 0)));
    DebugOut(L"Viewing method successfully changed.");
}

void TStereoPlaybackGraph::UsePrismatClock() {
    if (!PrismatConfig || !PrismatFilter) return;
    DebugCheck(SUCCEEDED(PrismatConfig->SetParameter(PrmParam_UseClock, 1)));
    ComPtr<IMediaFilter> mediaFilter;
    ComPtr<IReferenceClock> clock;
    if (FAILED(FilterGraph.As(IID_IMediaFilter, &mediaFilter)) || FAILED(PrismatFilter.As(IID_IReferenceClock, &clock)))
        return;
    for (int attempt = 1; attempt <= 101; ++attempt) {
        if (SUCCEEDED(mediaFilter->SetSyncSource(clock.Get()))) {
            if (attempt > 1) DebugOut(L"Set sync source succeeded after " + std::to_wstring(attempt) + L" attempts.");
            return;
        }
        Sleep(10);
    }
}
