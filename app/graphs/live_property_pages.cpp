// The device's and the capture format's property pages. The format pages accept new formats only
// while the capture output is unconnected, so the graph is taken down around them and rebuilt.
#include <olectl.h>

#include "app/graphs/live_playback_graph.h"
#include "app/toolkit/filter_factory.h"
#include "app/toolkit/fpu_mask.h"

bool TStereoLivePlaybackGraph::ShowDeviceProperties(HWND parentWindow) {
    return ShowPropertyPages(CaptureFilter.Get(), parentWindow);
}

void TStereoLivePlaybackGraph::ShowFormatProperties(HWND parentWindow) {
    ComPtr<IAMStreamConfig> config;
    if (FAILED(CaptureBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved, CaptureFilter.Get(),
                                             IID_IAMStreamConfig, config.AsVoidOut())) &&
        FAILED(CaptureBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, CaptureFilter.Get(),
                                             IID_IAMStreamConfig, config.AsVoidOut())))
        return;
    ComPtr<ISpecifyPropertyPages> pages;
    if (FAILED(config.As(IID_ISpecifyPropertyPages, &pages))) return;

    const OAFilterState state = SaveStateAndStop();
    int w0 = 0, h0 = 0;
    GetVideoSize(w0, h0);
    TearDownCaptureGraph();

    CAUUID list = {};
    if (SUCCEEDED(pages->GetPages(&list))) {
        // Modal for the whole application: Unload or Exit cannot free the graph under the frame.
        WindowDisabler disabled(parentWindow ? GetAncestor(parentWindow, GA_ROOT) : nullptr);
        IUnknown* object = config.Get();
        OleCreatePropertyFrame(nullptr, 0, 0, nullptr, 1, &object, list.cElems, list.pElems, 0, 0, nullptr);
        CoTaskMemFree(list.pElems);
    }

    try {
        BuildCaptureGraph(nullptr);
        if (UsePrismat) {
            ChangeViewingMethod(Settings, true, false, false);
        } else {
            RestoreWindowSettings();
        }
        int w1 = 0, h1 = 0;
        GetVideoSize(w1, h1);
        if (w1 != w0 || h1 != h0)
            NotifyEvent(EC_VIDEO_SIZE_CHANGED_APP, (static_cast<LONG_PTR>(w1) << 16) | h1,
                        (static_cast<LONG_PTR>(w0) << 16) | h0);
    } catch (...) {
        // What was rebuilt goes again, and the graph counts as closed: the caller unloads it rather
        // than show a torn-down graph as loaded.
        try {
            TearDownCaptureGraph();
        } catch (...) {
        }
        m_closed = true;
        throw;
    }
    RestoreState(state);
}
