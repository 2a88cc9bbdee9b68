// The graph core over Wine's graph manager: transport directly and through the command queue, state
// and events, seeking, filters and pins, the graph dump and the running object table entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "baseclasses/streams.h"
#include "log_capture.h"
#include "seek_recorder.h"
#include "test_graph.h"
#include "tests/fixtures/push_source.h"
#include "tests/fixtures/recording_sink.h"

namespace {

// Polls about every 2 ms and returns true as soon as the condition holds; it is tested at least
// once, even with a timeout of 0. The unsigned subtraction stays right when the tick counter
// wraps: from 0xFFFFFFF0 to 0x00000010 it gives 32.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(2);
    }
    return true;
}

// Runs f and returns the message of an E or of a class derived from it. Another kind of exception
// passes through and fails the test, so a comparison checks the error's type along with its text.
// Without an error the placeholder text comes back, which matches none of the expected messages.
template <typename E, typename F>
std::wstring MessageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    }
    return L"(no error)";
}

// Source (a paced streaming thread) -> sink, and a seek recorder, in a TestGraph.
struct PlayingGraph {
    PlayingGraph() {
        twtest::PushSourceConfig config;
        // The dimensions and depth return as text in PinDescriptionOfAConnection: "YUY2, 16 bpp,
        // 64 x 48".
        config.mediaTypes = {twtest::MakeVideoType(MEDIASUBTYPE_YUY2, 64, 48, 16, MAKEFOURCC('Y', 'U', 'Y', '2'))};
        config.streamingThread = true;
        config.frameCount = -1;
        config.paceMs = 5;
        twtest::RecordingSinkConfig sinkConfig;
        // The tests count samples and do not look at their contents, so the bytes need not be kept
        // while the source streams.
        sinkConfig.recordBytes = false;
        source = ComPtr<twtest::PushSourceFilter>::Adopt(twtest::PushSourceFilter::Create(config));
        sink = ComPtr<twtest::RecordingSinkFilter>::Adopt(twtest::RecordingSinkFilter::Create(sinkConfig));
        seeker = ComPtr<SeekRecorder>::Adopt(SeekRecorder::Create());
        graph.AddFilter(source.Get(), L"Source");
        graph.AddFilter(sink.Get(), L"Sink");
        // The recorder joins the graph without a connection. The seek tests read back from it,
        // through Positions(), what the graph asked for.
        graph.AddFilter(seeker.Get(), L"Seeker");
        EXPECT_EQ(graph.ConnectPins(source->Pin(), sink->Pin()), S_OK);
    }
    ~PlayingGraph() {
        // ShutDown comes first, so that the worker has ended and the graph has stopped before its
        // filters are taken out.
        graph.ShutDown();
        graph.RemoveFilter(source.Get());
        graph.RemoveFilter(sink.Get());
        graph.RemoveFilter(seeker.Get());
    }
    bool SamplesArrive() {
        // Counting starts from the present number, so samples left from an earlier run do not
        // satisfy the wait; three new ones must arrive.
        size_t before = sink->SampleCount();
        return WaitUntil([&] { return sink->SampleCount() >= before + 3; });
    }
    // The next application event of the graph, or 0 after a second.
    long NextEvent(LONG_PTR& param1, LONG_PTR& param2) {
        long code = 0;
        DWORD start = GetTickCount();
        // The wait lasts up to five seconds, in slices of at most 100 ms per GetEvent call. A
        // slice without an event just starts the next one.
        while (GetTickCount() - start < 5000) {
            if (graph.MediaEvent->GetEvent(&code, &param1, &param2, 100) != S_OK) continue;
            // The parameters are released before the caller sees them, so the returned values may
            // be used as plain numbers only and not as pointers.
            graph.MediaEvent->FreeEventParams(code, param1, param2);
            // Codes below EC_USER are the system's own events, which arrive among the others
            // during transport and are dropped here.
            if (code >= EC_USER) return code;
        }
        return 0;
    }

    // Members are destroyed in reverse order, so the filter references below are let go before the
    // graph object itself.
    TestGraph graph;
    ComPtr<twtest::PushSourceFilter> source;
    ComPtr<twtest::RecordingSinkFilter> sink;
    ComPtr<SeekRecorder> seeker;
};

TEST(GraphCore, MissingInterfacesRaiseTheirMessages) {
    TGraph empty;
    EXPECT_EQ(MessageOf<ENoGraph>([&] { empty.GetFilterCount(); }), L"No graph available!");
    EXPECT_EQ(MessageOf<ENoGraph>([&] { empty.AddFilter(nullptr, L"x"); }), L"No graph available!");
    EXPECT_EQ(MessageOf<EMediaControlInterface>([&] { empty.RunAsync(); }), L"Interface not available (IMediaControl)!");
    EXPECT_EQ(MessageOf<EMediaControlInterface>([&] { empty.GetState(); }), L"Interface not available (IMediaControl)!");
    EXPECT_EQ(MessageOf<EMediaControlInterface>([&] { empty.Pause(); }), L"Interface not available (IMediaControl)!");
    EXPECT_EQ(MessageOf<EMediaSeekingInterface>([&] { empty.GetDuration(); }), L"Interface not available (IMediaSeeking)!");
    EXPECT_EQ(MessageOf<EMediaSeekingInterface>([&] { empty.SetCurrentPositionAsync(5); }),
              L"Interface not available (IMediaSeeking)!");
    EXPECT_EQ(MessageOf<EBasicVideoInterface>([&] { empty.GetAvgTimePerFrame(); }), L"Basic Video interface not available!");
    // Unlike the calls above, these two report a missing graph through their result and raise
    // nothing, so callers must look at it.
    EXPECT_EQ(empty.ConnectPins(nullptr, nullptr), E_FAIL);
    EXPECT_EQ(empty.NotifyEvent(EC_GRAPH_STATE, 0, 0), E_FAIL);
    LogCapture log;
    empty.DumpGraph();
    EXPECT_EQ(log.Lines(), std::vector<std::wstring>{L"No graph available!"});
    EXPECT_FALSE(empty.IsBusy());
}

TEST(GraphCore, RunPauseStopDirectly) {
    PlayingGraph g;
    EXPECT_EQ(g.graph.GetState(), State_Stopped);
    // Run and Pause may answer S_FALSE while the change is still under way. SUCCEEDED accepts
    // that, and GetState then has to show the final state.
    EXPECT_TRUE(SUCCEEDED(g.graph.Run()));
    EXPECT_EQ(g.graph.GetState(), State_Running);
    EXPECT_TRUE(g.SamplesArrive());
    EXPECT_TRUE(SUCCEEDED(g.graph.Pause()));
    EXPECT_EQ(g.graph.GetState(), State_Paused);
    EXPECT_EQ(g.graph.Stop(), S_OK);
    EXPECT_EQ(g.graph.GetState(), State_Stopped);
    EXPECT_EQ(g.graph.WaitForState(), S_OK);
}

TEST(GraphCore, RunPauseStopThroughTheQueueWithStateEvents) {
    PlayingGraph g;
    struct Step {
        std::function<void()> queue;
        OAFilterState state;
    } steps[] = {
        {[&] { g.graph.RunAsync(); }, State_Running},
        {[&] { g.graph.PauseAsync(); }, State_Paused},
        {[&] { g.graph.RunAsync(); }, State_Running},
        {[&] { g.graph.StopAsync(); }, State_Stopped},
    };
    for (const Step& step : steps) {
        step.queue();
        // The notification is queued behind the transport command, so the event is sent after the
        // change and its first parameter is the state just reached.
        g.graph.NotifyStateAsync();
        // State_Stopped is 0, so starting from -1 tells a delivered "stopped" apart from a
        // parameter that was not written.
        LONG_PTR p1 = -1, p2 = -1;
        EXPECT_EQ(g.NextEvent(p1, p2), EC_GRAPH_STATE);
        EXPECT_EQ(p1, step.state);
        EXPECT_EQ(p2, 0);
        EXPECT_EQ(g.graph.GetState(), step.state);
        if (step.state == State_Running) {
            EXPECT_TRUE(g.SamplesArrive());
        }
    }
    EXPECT_TRUE(WaitUntil([&] { return !g.graph.IsBusy(); }));
    // The graph is stopped at this point already; the command must still leave the queue and
    // change nothing.
    g.graph.StopWhenReadyAsync();
    EXPECT_TRUE(WaitUntil([&] { return !g.graph.IsBusy(); }));
    EXPECT_EQ(g.graph.GetState(), State_Stopped);
}

TEST(GraphCore, SeeksAndPositions) {
    PlayingGraph g;
    LogCapture log;
    // Positions count in units of 100 ns: 20000000 is 2 seconds, and the stop position of 50000000
    // below is 5 seconds, half of the 10-second duration.
    g.graph.SetCurrentPosition(20000000);
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(g.seeker->Positions().empty());
    EXPECT_EQ(g.seeker->Positions().back(), 20000000);
    EXPECT_EQ(log.Lines(), std::vector<std::wstring>{L"Seeking to 20000000..."});
    EXPECT_EQ(g.graph.GetDuration(), SeekRecorder::kDuration);
    EXPECT_EQ(g.graph.GetDurationText(), L"0:00:10");
    g.graph.SetStopPosition(50000000);
    EXPECT_EQ(g.graph.GetStopPosition(), 50000000);

    // Seeking while the graph runs, through the queue.
    ASSERT_TRUE(SUCCEEDED(g.graph.Run()));
    log.Clear();
    g.graph.SetCurrentPositionAsync(30000000);
    // The log line alone is not enough, since it can appear while the command is still at work.
    // Only when the queue is idle as well is the recorder's list read.
    EXPECT_TRUE(WaitUntil([&] { return log.Count(L"Seeking to 30000000...") == 1 && !g.graph.IsBusy(); }));
    EXPECT_EQ(g.seeker->Positions().back(), 30000000);
    EXPECT_EQ(g.graph.GetState(), State_Running);
}

// Without a frame duration (no video renderer) a step seeks one frame on in frame units, which Wine's
// graph manager does not take: the step pauses the graph and queues the state event, then raises.
TEST(GraphCore, StepForwardPausesQueuesTheStateEventAndSteps) {
    PlayingGraph g;
    ASSERT_TRUE(SUCCEEDED(g.graph.Run()));
    EXPECT_EQ(MessageOf<EMediaSeeking>([&] { g.graph.StepForward(); }), L"Could not set time format!");
    EXPECT_EQ(g.graph.GetState(), State_Paused);
    LONG_PTR p1 = -1, p2 = -1;
    // The event arrives although StepForward raised, because it was queued before the seek failed.
    EXPECT_EQ(g.NextEvent(p1, p2), EC_GRAPH_STATE);
    EXPECT_EQ(p1, State_Paused);
    // The seek recorder seeks backwards and absolutely: both steps count as possible.
    EXPECT_TRUE(g.graph.CanStepBackward());
    EXPECT_TRUE(g.graph.CanStepForward());
}

TEST(GraphCore, BurstOfAsyncSeeksLeavesOneSleepAndTheLastSeek) {
    PlayingGraph g;
    LogCapture log;
    // Hold keeps the worker busy with a command of its own, seen as gcNone in the executed list.
    // What is queued from here on waits until Open, which makes the replacements countable.
    ASSERT_TRUE(g.graph.Hold());
    // Each call queues a Sleep and a Seek. The first finds nothing to replace, and the calls for i
    // = 2 to 10 each remove the waiting pair. The seek to 10000000 is left, and the recorder sees
    // no other.
    for (int i = 1; i <= 10; ++i) g.graph.SetCurrentPositionAsync(i * 1000000LL);
    EXPECT_EQ(log.Count(L"Removed command from queue."), 18u);  // 9 Sleeps and 9 Seeks replaced
    g.graph.Open();
    EXPECT_TRUE(WaitUntil([&] { return !g.graph.IsBusy(); }));
    EXPECT_EQ(g.graph.Executed(), (std::vector<uint8_t>{gcNone, gcSleep, gcSeek}));
    EXPECT_EQ(log.Count(L"Seeking to 10000000..."), 1u);
    EXPECT_EQ(g.seeker->Positions(), std::vector<LONGLONG>{10000000});
}

TEST(GraphCore, RequeuedCommandReplacesTheWaitingOne) {
    PlayingGraph g;
    LogCapture log;
    ASSERT_TRUE(g.graph.Hold());
    g.graph.RunAsync();
    g.graph.PauseAsync();
    // This Run removes the waiting Run and goes to the end of the queue; it does not take over the
    // old place. From Run, Pause, Run the order becomes Pause, Run, and the graph ends up running.
    g.graph.RunAsync();
    EXPECT_EQ(log.Count(L"Removed command from queue."), 1u);
    EXPECT_TRUE(g.graph.IsBusy());
    g.graph.Open();
    EXPECT_TRUE(WaitUntil([&] { return !g.graph.IsBusy(); }));
    EXPECT_EQ(g.graph.Executed(), (std::vector<uint8_t>{gcNone, gcPause, gcRun}));
    EXPECT_EQ(g.graph.GetState(), State_Running);
}

// A command queued while the worker finds the queue empty and goes to sleep still runs.
TEST(GraphCore, NoCommandIsLostWhileTheWorkerGoesIdle) {
    TestGraph graph;
    for (int i = 0; i < 300; ++i) {
        // The command's argument is a heap block holding a 32-bit zero. The test does not free it:
        // the pointer is handed over with the command.
        graph.QueueCommand(gcSleep, [] {
            void* block = std::malloc(4);
            uint32_t zero = 0;
            std::memcpy(block, &zero, 4);
            return block;
        }());
        // The count must be exactly i + 1, so a lost command shows up as a timeout at its own
        // number.
        ASSERT_TRUE(WaitUntil([&] { return graph.Executed().size() == static_cast<size_t>(i + 1); }, 5000))
            << "command " << i << " did not run";
        // Every third round waits until the worker is idle, so the next command meets an idle
        // queue. The other rounds queue at once after the last command has run, which aims at the
        // moment when the worker is about to go to sleep.
        if (i % 3 == 0) {
            ASSERT_TRUE(WaitUntil([&] { return !graph.IsBusy(); }, 5000));
        }
    }
}

// Teardown: commands still queued never run; the worker has ended before the graph stops and its
// interfaces go, and nothing queued during teardown runs.
TEST(GraphCore, DestroyWithQueuedCommandsRunsNoneOfThem) {
    auto graph = std::make_unique<TestGraph>();
    ASSERT_TRUE(graph->Hold());
    // Both commands wait behind the held one and are the ones that must not run.
    graph->RunAsync();
    graph->PauseAsync();
    std::atomic<bool> refusedDuringTeardown{false};
    // A second thread is needed because ShutDown waits for the worker, and the worker is held
    // until Open. Calling Open before the teardown has begun would let the waiting Run and Pause
    // execute.
    std::thread opener([&] {
        // Queue until the graph refuses (its teardown has begun), then let the held command finish.
        for (int tries = 0; tries < 20000; ++tries) {
            // The count is taken before the block exists, because the allocator may hand out an
            // address that was freed earlier. Only a release after this point means that the graph
            // refused this block.
            size_t freed = graph->FreedCount();
            void* block = std::calloc(1, 8);
            graph->QueueCommand(gcRewind, block);
            if (graph->FreedSince(freed, block)) {
                refusedDuringTeardown = true;
                break;
            }
            Sleep(1);
        }
        // Reached after the last try as well, so a graph that never refuses makes the test fail
        // and does not leave it hanging.
        graph->Open();
    });
    TestGraph* raw = graph.get();
    std::vector<uint8_t> executed;
    // ShutDown is what the destructor runs first; the executed list is read before the object goes.
    raw->ShutDown();
    executed = raw->Executed();
    // The opener still uses the graph, so the object may go only after the join. The join also
    // makes the thread's last write to the flag visible here.
    opener.join();
    graph.reset();
    EXPECT_TRUE(refusedDuringTeardown);
    EXPECT_EQ(executed, std::vector<uint8_t>{gcNone});
}

TEST(GraphCore, FiltersAndPins) {
    TestGraph graph;
    ComPtr<IBaseFilter> tee1 = graph.AddFilterByCLSID(CLSID_SmartTee);
    ComPtr<IBaseFilter> tee2 = graph.AddFilterByCLSID(CLSID_SmartTee);  // the graph renames it
    std::wstring name1, name2;
    EXPECT_EQ(graph.GetFilterName(tee1.Get(), name1), S_OK);
    EXPECT_EQ(graph.GetFilterName(tee2.Get(), name2), S_OK);
    EXPECT_EQ(name1, L"Smart Tee");
    EXPECT_NE(name2, name1);
    // A search limited to position 0 is a prefix test: the graph's new name must still begin with
    // the original one.
    EXPECT_EQ(name2.rfind(L"Smart Tee", 0), 0u);
    ASSERT_EQ(graph.GetFilterCount(), 2);
    EXPECT_TRUE(graph.GetFilter(0));
    EXPECT_TRUE(graph.GetFilter(1));
    // With two filters the valid indexes are 0 and 1; one past the end and a negative index raise
    // the same error.
    EXPECT_EQ(MessageOf<EEnumGraphFilters>([&] { graph.GetFilter(2); }), L"Could not get filter, index out of range!");
    EXPECT_EQ(MessageOf<EEnumGraphFilters>([&] { graph.GetFilter(-1); }), L"Could not get filter, index out of range!");

    EXPECT_EQ(graph.GetPinCount(tee1.Get()), 3);
    std::wstring pinName;
    EXPECT_EQ(graph.GetPinName(graph.GetPin(tee1.Get(), 2).Get(), pinName), S_OK);
    EXPECT_EQ(pinName, L"Preview");
    EXPECT_EQ(MessageOf<EEnumFilterPins>([&] { graph.GetPin(tee1.Get(), 3); }), L"Could not get pin, index out of range!");

    ComPtr<IPin> capture;
    // The lower-case spelling finds the pin named "Capture", so the search ignores case.
    EXPECT_EQ(graph.FindPin(tee1.Get(), L"capture", capture), S_OK);
    ASSERT_TRUE(capture);
    EXPECT_EQ(graph.GetPinName(capture.Get(), pinName), S_OK);
    EXPECT_EQ(pinName, L"Capture");
    ComPtr<IBaseFilter> owner;
    EXPECT_EQ(graph.GetPinFilter(capture.Get(), owner), S_OK);
    EXPECT_EQ(owner.Get(), tee1.Get());
    ComPtr<IPin> none;
    // A pin that is not found gives S_FALSE, which SUCCEEDED would accept. Callers must compare
    // with S_OK or test the returned pin.
    EXPECT_EQ(graph.FindPin(tee1.Get(), L"nope", none), S_FALSE);
    EXPECT_FALSE(none);

    // Both variables start with the opposite of what is expected, which proves that the call
    // writes them for an unconnected pin too.
    bool connected = true;
    std::wstring text = L"x";
    graph.GetPinDescription(capture.Get(), connected, text, pinName);
    EXPECT_FALSE(connected);
    EXPECT_EQ(text, L"");
    EXPECT_EQ(pinName, L"Capture");
    EXPECT_EQ(graph.RemoveFilter(tee2.Get()), S_OK);
    EXPECT_EQ(graph.GetFilterCount(), 1);
}

TEST(GraphCore, ConnectedPinWaitsAndDumpsTheGraphWhenItGivesUp) {
    TestGraph graph;
    ComPtr<IBaseFilter> tee = graph.AddFilterByCLSID(CLSID_SmartTee);
    ComPtr<IPin> capture, peer;
    ASSERT_EQ(graph.FindPin(tee.Get(), L"Capture", capture), S_OK);
    LogCapture log;
    // A timeout of 0 looks once and gives up without a dump. The second call waits its full 50 ms
    // before it reports the same error and writes the graph to the log.
    EXPECT_EQ(graph.GetConnectedPin(capture.Get(), 0, peer), VFW_E_NOT_CONNECTED);
    EXPECT_TRUE(log.Lines().empty());
    DWORD start = GetTickCount();
    EXPECT_EQ(graph.GetConnectedPin(capture.Get(), 50, peer), VFW_E_NOT_CONNECTED);
    EXPECT_GE(GetTickCount() - start, 50u);
    // The empty line and the heading belong to the wait that gave up; DumpGraph alone starts with
    // the first filter, as the next test shows. The tee's input pin is not listed.
    EXPECT_EQ(log.Lines(), (std::vector<std::wstring>{L"", L"Current graph:", L"Smart Tee", L"  Capture not connected",
                                                      L"  Preview not connected"}));
}

TEST(GraphCore, DumpListsOutputPinsAndTheirPeers) {
    PlayingGraph g;
    ComPtr<IBaseFilter> tee = g.graph.AddFilterByCLSID(CLSID_SmartTee);
    LogCapture log;
    g.graph.DumpGraph();
    std::vector<std::wstring> lines = log.Lines();
    // One block per filter, in the graph's order: the name, then its output pins.
    std::vector<std::vector<std::wstring>> blocks;
    for (const std::wstring& line : lines) {
        // Pin lines are indented by two spaces, so a line without them is a filter's name and
        // opens a new block.
        if (line.rfind(L"  ", 0) != 0) blocks.push_back({});
        ASSERT_FALSE(blocks.empty());
        blocks.back().push_back(line);
    }
    // Sorting whole blocks makes the comparison independent of the graph's order while each filter
    // keeps its own pins.
    std::sort(blocks.begin(), blocks.end());
    EXPECT_EQ(blocks, (std::vector<std::vector<std::wstring>>{
                          {L"Seeker"},
                          {L"Sink"},
                          {L"Smart Tee", L"  Capture not connected", L"  Preview not connected"},
                          {L"Source", L"  Out connected to Sink"},
                      }));
    // The destructor of PlayingGraph removes just the three filters it added, so the tee is taken
    // out here.
    g.graph.RemoveFilter(tee.Get());
}

TEST(GraphCore, PinDescriptionOfAConnection) {
    PlayingGraph g;
    bool connected = false;
    std::wstring text, name;
    g.graph.GetPinDescription(g.source->Pin(), connected, text, name);
    EXPECT_TRUE(connected);
    EXPECT_EQ(text, L"YUY2, 16 bpp, 64 x 48");
    EXPECT_EQ(name, L"Out");
    ComPtr<IPin> peer;
    ComPtr<IBaseFilter> peerFilter;
    // The pins are connected already, so a timeout of 0 is enough.
    EXPECT_EQ(g.graph.GetConnectedFilter(g.source->Pin(), 0, peer, peerFilter), S_OK);
    EXPECT_EQ(peerFilter.Get(), static_cast<IBaseFilter*>(g.sink.Get()));
}

}  // namespace
