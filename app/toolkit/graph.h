// TGraph wraps one filter graph manager: its interfaces, operations on filters and pins, transport
// and seeking as virtual operations the graphs of the application override, a command queue served
// by a worker thread, the running object table entry, the graph dump and media-type texts.
//
// The graph manager is created by the descendant that builds a graph; until then the interface
// fields are empty and the operations that need one raise.
//
// Threads: the user interface calls every operation; the worker runs queued commands (SetCurrentPosition,
// Run, Stop, StopWhenReady, Pause, FastForward, Rewind, GetState and NotifyEvent, and the descendants'
// overrides of them). QueueLock guards only the queue and Busy.
//
// Teardown: a descendant whose overrides the worker may call must call ShutDown() first in its own
// destructor, so that no queued command runs on a half-destroyed object; ~TGraph calls it too.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "app/toolkit/base_graph_builder.h"
#include "app/toolkit/command_thread.h"
#include "app/toolkit/graph_commands.h"
#include "app/toolkit/graph_exceptions.h"
#include "app/toolkit/toolkit_platform.h"

class TGraph {
public:
    TGraph();
    virtual ~TGraph();
    TGraph(const TGraph&) = delete;
    TGraph& operator=(const TGraph&) = delete;

    // Stops the worker and frees the commands still queued (none of them runs); later queueing is
    // refused. Then stops the graph and waits until it has stopped. Idempotent.
    void ShutDown();

    // Positions (100 ns, media time).
    virtual int64_t GetCurrentPosition();
    virtual void SetCurrentPositionAsync(int64_t position);
    virtual void SetCurrentPosition(int64_t position);
    virtual int64_t GetStopPosition();
    virtual void SetStopPosition(int64_t position);
    virtual int64_t GetDuration();
    virtual std::wstring GetCurrentPositionText();
    virtual std::wstring GetDurationText();
    virtual bool CanStop();
    virtual bool CanFastForward();
    virtual bool CanRewind();
    virtual bool CanStepForward();
    virtual bool CanStepBackward();
    virtual void ExecuteCommand(uint8_t command, void* data);  // on the worker
    virtual void FreeCommandData(TCommandData& command);
    virtual std::wstring GetMediaTypeText(const AM_MEDIA_TYPE& mediaType);
    virtual void RunAsync();
    virtual HRESULT Run();
    virtual void StopAsync();
    virtual HRESULT Stop();
    virtual void StopWhenReadyAsync();
    virtual HRESULT StopWhenReady();
    virtual void PauseAsync();
    virtual HRESULT Pause();
    virtual void FastForward(double rate);
    virtual void Rewind(double rate);
    virtual void StepForward();
    virtual void StepBackward();
    virtual void NotifyStateAsync();
    virtual int64_t GetAvgTimePerFrame();

    // State.
    OAFilterState GetState();
    HRESULT WaitForState();
    HRESULT StopNow();  // the caller makes sure MediaControl is set

    // Filters.
    int GetFilterCount();
    ComPtr<IBaseFilter> GetFilter(int index);
    void AddFilter(IBaseFilter* filter, const std::wstring& name);
    ComPtr<IBaseFilter> AddFilterByCLSID(REFCLSID clsid);
    HRESULT RemoveFilter(IBaseFilter* filter);
    HRESULT ConnectPins(IPin* output, IPin* input);

    // Queueing: at most one command of each code waits; a newer one replaces it. data (malloc) is
    // owned by the queue from now on.
    void QueueCommand(uint8_t command, void* data);
    HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);
    void StepFrames(int frames);

    // Pins.
    HRESULT FindPin(IBaseFilter* filter, const std::wstring& name, ComPtr<IPin>& pin);
    HRESULT GetConnectedPin(IPin* pin, int timeoutMs, ComPtr<IPin>& connected);
    HRESULT GetConnectedFilter(IPin* pin, int timeoutMs, ComPtr<IPin>& connected, ComPtr<IBaseFilter>& filter);
    int GetPinCount(IBaseFilter* filter);
    ComPtr<IPin> GetPin(IBaseFilter* filter, int index);
    HRESULT GetPinFilter(IPin* pin, ComPtr<IBaseFilter>& filter);
    HRESULT GetFilterName(IBaseFilter* filter, std::wstring& name);
    HRESULT GetPinName(IPin* pin, std::wstring& name);
    void GetPinDescription(IPin* pin, bool& connected, std::wstring& mediaText, std::wstring& name);

    // Running object table: "FilterGraph <graph pointer> pid <process id>", both 8 hex digits.
    void AddToRot();
    void RemoveFromRot();
    void DumpGraph();

    // Queue state, for callers that wait for the worker.
    bool IsBusy();

    ComPtr<IGraphBuilder> GraphBuilder;
    ComPtr<IFilterGraph> FilterGraph;
    ComPtr<IMediaControl> MediaControl;
    ComPtr<IMediaSeeking> MediaSeeking;
    ComPtr<IVideoFrameStep> FrameStep;
    ComPtr<IMediaEventEx> MediaEvent;
    TBaseGraphBuilder* Builder = nullptr;  // lent, not owned
    ComPtr<IBasicVideo> BasicVideo;
    ComPtr<IBasicVideo2> BasicVideo2;

protected:
    // Fills the interface fields from one graph manager (the descendant has created it).
    void AttachGraphManager(IGraphBuilder* graphBuilder);

private:
    friend class TCommandThread;
    // The worker's step: the next command, or false when the queue is empty (Busy cleared).
    bool TakeCommand(TCommandData& command);
    void RequireMediaControl();
    void RequireMediaSeeking();
    IEnumFilters* OpenFilterEnumerator();
    IEnumPins* OpenPinEnumerator(IBaseFilter* filter);

    TCriticalSection QueueLock;
    std::deque<TCommandData> CommandQueue;
    bool Busy = false;
    bool m_shutDown = false;  // under QueueLock: nothing is queued any more
    std::unique_ptr<TCommandThread> Worker;
    DWORD RotCookie = 0;
};

// "h:mm:ss" of a 100-ns time.
std::wstring ReferenceTimeToText(int64_t time);
std::wstring FourCCToText(uint32_t code);
