// The main window's live preview on the product graph of the application's graphs.
#include "app/graphs/twinloom_playback_graph.h"
#include "app/ui/preview_graph.h"

namespace {

// Adapts the playback graph to the interface the main window uses. Calls are forwarded with their
// arguments and results unchanged and nothing is caught, so an exception from the graph reaches
// the window. State such as the recording flag stays in the graph and is read anew at each call.
class TwinloomPreviewGraph : public TPreviewGraph {
public:
    void Open(const std::wstring& deviceName, bool usePrismat) override { m_graph.Open(deviceName, usePrismat); }
    void SetVideoOwner(int index, HWND parent) override { m_graph.SetVideoOwner(index, parent); }
    void SetVideoPosition(int index, int left, int top, int width, int height) override {
        m_graph.SetVideoPosition(index, left, top, width, height);
    }
    void GetVideoSize(int& width, int& height) override { m_graph.GetVideoSize(width, height); }

    HRESULT Run() override { return m_graph.Run(); }
    HRESULT Pause() override { return m_graph.Pause(); }
    HRESULT Stop() override { return m_graph.Stop(); }
    void FastForward(double rate) override { m_graph.FastForward(rate); }
    void Rewind(double rate) override { m_graph.Rewind(rate); }
    void StepForward() override { m_graph.StepForward(); }
    void StepBackward() override { m_graph.StepBackward(); }
    bool CanStop() override { return m_graph.CanStop(); }
    bool CanFastForward() override { return m_graph.CanFastForward(); }
    bool CanRewind() override { return m_graph.CanRewind(); }
    bool CanStepForward() override { return m_graph.CanStepForward(); }
    bool CanStepBackward() override { return m_graph.CanStepBackward(); }

    bool Recording() override { return m_graph.Recording; }
    // The chooser is stored in the graph and replaces an earlier one, so whatever it captures must
    // outlive its use there.
    void SetOnChooseEncoder(TPreviewChooseEncoder chooser) override { m_graph.OnChooseEncoder = std::move(chooser); }
    void StartRecording() override { m_graph.StartRecording(); }
    void StopRecording() override { m_graph.StopRecording(); }
    // The fields are copied even when the graph reports failure, overwriting the caller's -1
    // defaults; test the result before using them.
    bool GetStatistics(TPreviewStatistics& statistics) override {
        TRecordingStatistics s;
        const bool read = m_graph.GetStatistics(s);
        statistics.Captured = s.Captured;
        statistics.Dropped = s.Dropped;
        statistics.EncoderTooSlow = s.EncoderTooSlow;
        statistics.DiskTooSlow = s.DiskTooSlow;
        return read;
    }
    std::wstring GetFormatText() override { return m_graph.GetFormatText(); }

    void AddToRot() override { m_graph.AddToRot(); }
    bool ShowDeviceProperties(HWND parent) override { return m_graph.ShowDeviceProperties(parent); }
    void ShowFormatProperties(HWND parent) override { m_graph.ShowFormatProperties(parent); }
    // Points into this object, so the caller must not delete it or keep it after the preview is
    // released. Not null here, though the interface allows it.
    TGraph* Core() override { return &m_graph; }

private:
    // Held by value: the graph is created and destroyed together with this adapter.
    TTwinloomPlaybackGraph m_graph;
};

}  // namespace

// The same function is defined in preview_graph_absent.cpp, so a program links one of the two.
std::unique_ptr<TPreviewGraph> CreateTwinloomPreviewGraph() { return std::make_unique<TwinloomPreviewGraph>(); }
