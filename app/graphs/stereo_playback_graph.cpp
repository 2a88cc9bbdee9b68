/*
 * Keeps up to two video windows attached to panels inside the caller's windows, and brings the
 * graph to a stop and back around a rebuild. Once the window check passes, the setters for owner,
 * position and drain first record the request in WindowStates and then apply it to whichever
 * interface the window has, so RestoreWindowSettings can replay it on new renderers. If a setter
 * throws after that point, the request stays recorded though not fully applied. SaveStateAndStop
 * returns the state that RestoreState later queues.
 */
#include "app/graphs/stereo_playback_graph.h"

#include "app/toolkit/debug_log.h"

namespace {

bool ManyProcessors() {
    SYSTEM_INFO info = {};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 1;
}

}  // namespace

TStereoPlaybackGraph::TStereoPlaybackGraph() {
    MultiProcessor = ManyProcessors();
    MultiThreading = MultiProcessor;
    // Both panels are made here because the setters dereference VideoPanels[index] after checking
    // only the index and the window interfaces.
    VideoPanels[0] = std::make_unique<TVideoPanel>();
    VideoPanels[1] = std::make_unique<TVideoPanel>();
}

TStereoPlaybackGraph::~TStereoPlaybackGraph() {
    // The worker calls this object's overrides: it stops before the members go.
    ShutDown();
    for (int i = 0; i < 2; ++i) {
        if (VideoWindows[i]) {
            VideoWindows[i]->put_AutoShow(OAFALSE);
            VideoWindows[i]->put_Visible(OAFALSE);
            // The owner is the panel's window, so it is cleared before the panel is destroyed
            // below.
            VideoWindows[i]->put_Owner(0);
            VideoWindows[i].Reset();
        }
        VideoPanels[i].reset();
    }
    if (PrismatConfig) {
        PrismatConfig->SetParameter(PrmParam_Strict, 0);
        PrismatConfig.Reset();
    }
}

int64_t TStereoPlaybackGraph::GetAvgTimePerFrame() {
    int value = 0;
    // A failed call or a value of 0 or less falls back to the base graph's frame time.
    if (PrismatConfig && SUCCEEDED(PrismatConfig->GetParameter(PrmParam_AvgTimePerFrame, &value)) && value > 0)
        return value;
    return TGraph::GetAvgTimePerFrame();
}

void TStereoPlaybackGraph::WaitUntilCommandsDone() {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms.
    for (DWORD start = GetTickCount(); IsBusy();) {
        // A command that calls into a window of this thread must not wait for us.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_SENDMESSAGE);
        MSG msg;
        // Peeking is what delivers the pending sent messages. Posted messages stay in the queue,
        // so no input or command handler runs in the middle of a rebuild.
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        if (GetTickCount() - start > 30000) break;  // a command that hangs: go on rather than hang too
    }
}

OAFilterState TStereoPlaybackGraph::SaveStateAndStop() {
    if (!MediaControl) throw EMediaControlInterface(L"Media Control interface not available!");
    // A change still in the queue could alter the state after it was read, or restart the graph
    // after the stop, so the queue empties first.
    WaitUntilCommandsDone();
    DebugOut(L"Saving current state...");
    // A bounded wait: a paused live graph whose renderer has no frame never completes its transition,
    // and the state asked for is what is saved either way.
    OAFilterState state = State_Stopped;
    MediaControl->GetState(kStateWaitMs, &state);
    DebugOut(L"Stopping graph...");
    // Anything but S_OK counts as failure here, including success codes such as S_FALSE.
    if (StopNow() != S_OK) throw EChangeStereoSettings(L"Could not stop graph!");
    WaitForState();
    return state;
}

void TStereoPlaybackGraph::RestoreState(OAFilterState state) {
    DebugOut(L"Restoring old graph state...");
    if (state == State_Running) {
        RunAsync();
    } else if (state == State_Paused) {
        PauseAsync();
    } else if (WindowOwned) {
        StopWhenReadyAsync();
    } else {
        StopAsync();
    }
}

// Index 1 can pass with neither interface present, so callers still have to test the pointers
// before using them.
bool TStereoPlaybackGraph::CheckVideoWindow(int index, bool raiseOnError) {
    if (index < 0 || index > 1) {
        if (raiseOnError) throw EStereoPlaybackGraph(L"Invalid window index!");
        return false;
    }
    if (!VideoWindows[index] && !DisplayControls[index]) {
        // The second window may stay without one for the viewing method that draws both eyes in one.
        if (index == 1 && Settings.ViewingMethod() == 53) return true;
        if (raiseOnError) throw EVideoWindowInterface(L"Video window interface is not available!");
        return false;
    }
    // The display control of the enhanced video renderer replaces the window interface.
    if (DisplayControls[index]) VideoWindows[index].Reset();
    return true;
}

void TStereoPlaybackGraph::SetVideoPosition(int index, int left, int top, int width, int height) {
    CheckVideoWindow(index, true);
    VideoWindowState& s = WindowStates[index];
    s.Left = left;
    s.Top = top;
    s.Width = width;
    s.Height = height;
    s.PositionSet = true;
    // The panel takes the place in the parent, and the video fills the panel from its corner. With
    // left 100, top 50 and size 640 x 360, the panel goes to (100, 50) and the video rectangle is
    // (0, 0, 640, 360).
    VideoPanels[index]->SetBounds(left, top, width, height);
    if (DisplayControls[index]) {
        MFVideoNormalizedRect source = {};
        RECT destination = {};
        // Read only for the source rectangle, which is handed back unchanged; the old destination
        // is dropped.
        if (FAILED(DisplayControls[index]->GetVideoPosition(&source, &destination)))
            throw EVideoWindowInterface(L"Could not get video position!");
        RECT fill = {0, 0, width, height};
        if (FAILED(DisplayControls[index]->SetVideoPosition(&source, &fill)))
            throw EVideoWindowInterface(L"Could not set video position!");
    } else if (VideoWindows[index]) {
        IVideoWindow* w = VideoWindows[index].Get();
        if (FAILED(w->put_Left(0)) || FAILED(w->put_Top(0)) || FAILED(w->put_Width(width)) ||
            FAILED(w->put_Height(height)))
            throw EVideoWindowInterface(L"Could not set video position!");
    }
}

void TStereoPlaybackGraph::SetVideoOwner(int index, HWND parent) {
    CheckVideoWindow(index, true);
    WindowStates[index].Owner = parent;
    WindowStates[index].OwnerSet = true;
    WindowOwned = true;
    TVideoPanel& panel = *VideoPanels[index];
    IVideoWindow* window = VideoWindows[index].Get();
    if (window) {
        OAHWND owner = 0;
        if (FAILED(window->get_Owner(&owner))) throw EVideoWindowProperty(L"Could not get video window owner!");
        // The window already sits in its panel under this parent, so owner and style are simply
        // set again, without detaching it or moving the panel.
        if (panel.Handle() && panel.ParentWindow() == parent && owner == reinterpret_cast<OAHWND>(panel.Handle())) {
            window->put_Owner(reinterpret_cast<OAHWND>(panel.Handle()));
            window->put_WindowStyle(WS_CHILD);
            return;
        }
        if (FAILED(window->put_Owner(0))) throw EVideoWindowProperty(L"Could not set video window owner!");
    }
    panel.FirstPaint = true;
    panel.SetParentWindow(parent);
    if (DisplayControls[index]) {
        // The handle is asked for after SetParentWindow, as the panel may have had no window
        // before it.
        if (FAILED(DisplayControls[index]->SetVideoWindow(panel.Handle())))
            throw EVideoWindowProperty(L"Could not set video window!");
    } else if (window) {
        if (FAILED(window->put_Owner(reinterpret_cast<OAHWND>(panel.Handle()))))
            throw EVideoWindowProperty(L"Could not set video window owner!");
        window->put_WindowStyle(WS_CHILD);
    }
}

void TStereoPlaybackGraph::SetMessageDrain(int index, HWND drain) {
    CheckVideoWindow(index, true);
    WindowStates[index].Drain = drain;
    WindowStates[index].DrainSet = true;
    // The panel gets the drain too, and with a display control it is the only one that does, since
    // CheckVideoWindow has then dropped the window interface.
    VideoPanels[index]->MessageDrain = drain;
    if (VideoWindows[index] && FAILED(VideoWindows[index]->put_MessageDrain(reinterpret_cast<OAHWND>(drain))))
        throw EVideoWindowProperty(L"Could not change video window message drain!");
}

void TStereoPlaybackGraph::RestoreWindowSettings() {
    for (int i = 0; i < 2; ++i) {
        if (!VideoWindows[i] && !DisplayControls[i]) continue;
        // A copy, because the setters below write to the same entry while its values are being
        // passed to them.
        const VideoWindowState s = WindowStates[i];
        if (s.OwnerSet) {
            SetVideoOwner(i, s.Owner);
            // The position follows the owner, since its coordinates are relative to the parent the
            // panel has just been given. It is replayed only together with an owner.
            if (s.PositionSet) SetVideoPosition(i, s.Left, s.Top, s.Width, s.Height);
        }
        if (s.DrainSet) SetMessageDrain(i, s.Drain);
    }
}

void TStereoPlaybackGraph::GetVideoSize(int& width, int& height) {
    if (!PrismatConfig) throw EPRMConfigInterface(L"Prismat interface not available!");
    PrismatConfig->GetOutputSize(&width, &height);
}

void TStereoPlaybackGraph::PrismatRequest(int a, int b) {
    if (!PrismatConfig) throw EPRMConfigInterface(L"Prismat interface not available! (4)");
    PrismatConfig->Request(a, b);
}
