// TStereoPlaybackGraph: a playback graph with up to two video windows (0 and 1), each hosted in a
// TVideoPanel the graph owns. It remembers each window's owner, position and message drain so that a
// rebuild can apply them again, saves the graph state and stops before a rebuild, and queues the return
// to that state afterwards. The fields of the viewing-method layer keep their initial values in this
// system (nothing here loads the viewing-method filter).
//
// Threads: every operation runs on the user interface's thread; RestoreState only queues the state
// change for the graph's command thread.
#pragma once

#include <evr.h>

#include <memory>

#include "app/graphs/portable/stereo_settings.h"
#include "app/graphs/stereo_graph.h"
#include "app/graphs/video_panel.h"
#include "app/graphs/viewing_method_interfaces.h"

struct VideoWindowState {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool PositionSet = false;
    HWND Owner = nullptr;  // the parent window given to SetVideoOwner
    bool OwnerSet = false;
    HWND Drain = nullptr;
    bool DrainSet = false;
};

class TStereoPlaybackGraph : public TStereoGraph {
public:
    TStereoPlaybackGraph();
    ~TStereoPlaybackGraph() override;

    int64_t GetAvgTimePerFrame() override;                       // slot 29

    // The viewing-method layer's operations.
    virtual void ChangeViewingMethod(const twgraphs::StereoSettings& settings, bool forceHardReconnect,
                                     bool notifySizeChange, bool notifyReconnect);  // slot 30
    virtual OAFilterState SaveStateAndStop();                    // slot 31
    virtual void SettingsApplied() {}                            // slot 32
    virtual void ApplySettings(const twgraphs::StereoSettings& settings);  // slot 33
    virtual void GetVideoSize(int& width, int& height);          // slot 34
    virtual void PrismatRequest(int a, int b);                   // slot 35
    virtual void RestoreState(OAFilterState state);              // slot 36
    virtual void UsePrismatClock();                              // slot 37
    virtual bool GetSourceLayout(int& layout) { return false; }          // slot 54
    virtual bool GetSourceSwapped(bool& swapped) { return false; }       // slot 55
    virtual bool GetSourceDeinterlace(bool& deinterlace) { return false; }  // slot 56

    // The viewing-method filter between the decoded streams and the renderers (nil arguments: the
    // renderers of the graph and the pins that feed them).
    void InsertPrismat(IBaseFilter* renderer1, IBaseFilter* renderer2, IPin* leftPin, IPin* rightPin);
    void ConnectPrismatOutput(IPin* output, IPin* rendererInput, int number);
    void DetectInputCount();
    void ConfigureRenderers();
    bool NeedsHardReconnect(const twgraphs::StereoSettings& settings);
    void SetMultiThreading(bool value);
    void SetLumidrawMode(int value);
    void SetPrismatOption(int value);
    bool SetRendererRange(int a, int b);
    bool SetRendererValue5(int value);
    bool SetRendererValue6(int value);
    bool SetRendererValue7(int value);

    // Windows 0 and 1.
    bool CheckVideoWindow(int index, bool raiseOnError);
    void SetVideoPosition(int index, int left, int top, int width, int height);
    void SetVideoOwner(int index, HWND parent);
    void SetMessageDrain(int index, HWND window);
    void RestoreWindowSettings();
    TVideoPanel& VideoPanel(int index) { return *VideoPanels[index]; }

    // Viewing-method layer values (initial values in this system).
    int RendererRangeA = 0, RendererRangeB = 0;
    int RendererValue6 = 0, RendererValue5 = 0, RendererValue7 = 0;
    bool WindowOwned = false;
    bool MultiThreading = false;
    bool ForceOffscreen = false, ForceOffscreenApplied = false;
    int LumidrawMode = 0;
    int PrismatOption = 0;
    VideoWindowState WindowStates[2];
    std::unique_ptr<TVideoPanel> VideoPanels[2];
    twgraphs::RendererKind RendererKind = twgraphs::RendererKind::Automatic;
    ComPtr<IBaseFilter> PrismatFilter;
    ComPtr<IPin> PrismatInputs[2];
    ComPtr<IPin> PrismatOutputs[2];
    ComPtr<IPRMConfig> PrismatConfig;
    ComPtr<ILMDConfig> LumidrawConfig;
    ComPtr<IRendererConfig> RendererConfig;
    ComPtr<IBaseFilter> Renderers[2];
    ComPtr<IPin> RendererInputs[2];
    ComPtr<IVideoWindow> VideoWindows[2];
    ComPtr<IMFVideoDisplayControl> DisplayControls[2];
    ComPtr<IBasicAudio> BasicAudio;
    ComPtr<IPin> PrismatSubpictureInput;
    int InputCount = 0;
    bool UseParameter51 = false;
    twgraphs::StereoSettings Settings = twgraphs::InitStereoSettings();
    bool AspectControlFound = false;
    bool MultiProcessor = false;

protected:
    // Waits until the command thread has carried out what is queued, so that a queued state change
    // cannot run while a rebuild takes the graph apart. Sent messages are served meanwhile.
    void WaitUntilCommandsDone();
    // Rebuilds the renderer side behind the viewing-method filter for new settings.
    void HardReconnect(const twgraphs::StereoSettings& settings, bool notifyReconnect);
    static constexpr DWORD kStateWaitMs = 5000;
};
