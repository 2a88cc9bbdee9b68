// The Media Sample Buffer in Wine's graphs between the test source and sink.
#include "aux_graph.h"
#include "shared/msb_config.h"
#include "shared/tw_guids.h"

namespace twtest {
namespace {

// Runs the buffer filter between a test source and a recording sink and compares what the sink
// received with what the source sent. Each test connects and runs a small graph, pushes frames one
// at a time, and then reads the sink's events and samples or the buffer's own counters. The buffer
// delivers on a thread of its own, so a test first waits for the sink or polls BuffersInUse until
// the state it needs is reached. A sink that keeps its samples is the means to fill the pool on
// purpose, and ReleaseHeld lets the stream move again.
const CMediaType kFrameType = Rgb32(64, 48);  // 12288 bytes

// How the buffer hands samples on: its own pool buffers, or copies into the downstream's.
struct Mode {
    const char* name;
    bool lend;
};
const Mode kModes[] = {{"lending", true}, {"copying", false}};

RecordingSinkConfig SinkFor(const Mode& mode) {
    RecordingSinkConfig config;
    // The mode is not set on the buffer: a downstream that insists on its own allocator leaves it
    // only copying, any other lets it lend.
    config.insistOnOwnAllocator = !mode.lend;
    return config;
}

// A sink that keeps every sample and has only `buffers` of them.
RecordingSinkConfig HoldingSink(long buffers, long align = 1, long prefix = 0) {
    RecordingSinkConfig config;
    config.holdSamples = true;
    // The fields are count, size, alignment and prefix; the size of 0 makes no demand of its own.
    config.requirements = ALLOCATOR_PROPERTIES{buffers, 0, align, prefix};
    return config;
}

// A running buffer of at most maxBuffers between the source and a sink holding one sample.
struct HeldBufferGraph : FilterGraph3 {
    ComPtr<IMSBConfig> config;
    // The base class is constructed before config, so the filter already exists when its
    // configuration interface is asked for. The checks are EXPECT because gtest's ASSERT macros
    // return from the function and cannot stand in a constructor.
    HeldBufferGraph(int maxBuffers, bool waitWhenFull, const PushSourceConfig& source = SourceOf(kFrameType))
        : FilterGraph3(CLSID_MSB, source, HoldingSink(1)), config(MSBConfigOf(filter.Get())) {
        EXPECT_EQ(S_OK, config->SetParameter(MSBParam_MaxBuffers, maxBuffers));
        EXPECT_EQ(S_OK, config->SetParameter(MSBParam_WaitWhenFull, waitWhenFull ? 1 : 0));
        EXPECT_EQ(S_OK, Connect());
        // Run may answer S_FALSE while the graph is still changing state, so success is tested
        // instead of S_OK.
        EXPECT_TRUE(SUCCEEDED(control->Run()));
    }
    int Param(int code) { return MSBParameter(config.Get(), code); }
};

void ExpectSameSample(const RecordedSample& sent, const RecordedSample& got) {
    EXPECT_EQ(sent.bytes, got.bytes);
    EXPECT_EQ(sent.hasStart, got.hasStart);
    EXPECT_EQ(sent.hasStop, got.hasStop);
    // A time is compared only when the sent sample had one; otherwise the flags above have already
    // said all there is to compare.
    if (sent.hasStart) {
        EXPECT_EQ(sent.start, got.start);
    }
    if (sent.hasStop) {
        EXPECT_EQ(sent.stop, got.stop);
    }
    EXPECT_EQ(sent.hasMediaTime, got.hasMediaTime);
    if (sent.hasMediaTime) {
        EXPECT_EQ(sent.mediaStart, got.mediaStart);
        EXPECT_EQ(sent.mediaStop, got.mediaStop);
    }
    EXPECT_EQ(sent.syncPoint, got.syncPoint);
    EXPECT_EQ(sent.discontinuity, got.discontinuity);
    EXPECT_EQ(sent.preroll, got.preroll);
    // This one must be an ASSERT: after a mismatch the dereference below could read an empty
    // optional. It leaves only this helper, so the caller goes on with its next sample.
    ASSERT_EQ(sent.mediaType.has_value(), got.mediaType.has_value());
    if (sent.mediaType) {
        EXPECT_TRUE(*sent.mediaType == *got.mediaType);
    }
}

TEST(MSBStream, SamplesAndStreamEventsPassInQueueOrderWithAllTheirProperties) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        std::vector<RecordedSample> sent;
        PushSourceConfig source = SourceOf(kFrameType);
        // Subtype, size and depth are those of kFrameType, so a frame still has 64 * 48 * 4 =
        // 12288 bytes and only the attached type is new.
        const CMediaType changed = MakeVideoType(MEDIASUBTYPE_RGB32, 64, 48, 32, BI_RGB, 333333);
        source.beforeDeliver = [&](IMediaSample* s, const FrameInfo& info) {
            LONGLONG m0 = 1000 + info.frameNumber, m1 = 2000 + info.frameNumber;
            REFERENCE_TIME start = info.start;
            // Frame 0 passes untouched as the plain case. Frame 4 has no times at all, and frame 5
            // has a start without a stop, which must not gain one on the way.
            switch (info.frameNumber) {
            case 1: s->SetPreroll(TRUE); s->SetSyncPoint(FALSE); break;
            case 2: s->SetMediaTime(&m0, &m1); break;
            case 3: s->SetMediaType(const_cast<CMediaType*>(&changed)); break;
            case 4: s->SetTime(nullptr, nullptr); break;
            case 5: s->SetTime(&start, nullptr); s->SetDiscontinuity(TRUE); s->SetMediaTime(&m0, &m1); break;
            }
            // Taken after the switch, so the snapshot holds the changed properties and is what the
            // sink should see.
            sent.push_back(SnapshotSample(s));
        };
        FilterGraph3 g(CLSID_MSB, source, SinkFor(mode));
        ASSERT_EQ(S_OK, g.Connect());
        ASSERT_TRUE(SUCCEEDED(g.control->Run()));

        PushSourcePin* pin = g.source->Pin();
        ASSERT_EQ(S_OK, pin->PushFrame());
        ASSERT_EQ(S_OK, pin->PushFrame());
        // Sent between frames 1 and 2, so a segment that overtakes queued samples, or falls behind
        // later ones, shows up as a wrong order.
        ASSERT_EQ(S_OK, pin->DeliverNewSegment(10, 20, 1.5));
        for (int i = 2; i < 6; ++i) ASSERT_EQ(S_OK, pin->PushFrame());
        ASSERT_EQ(S_OK, pin->DeliverEndOfStream());
        // The end of stream is queued behind the samples, so once the sink has it, the events and
        // samples can be read without further waiting.
        ASSERT_TRUE(g.sink->WaitForEndOfStream(1, 5000));

        const SinkEventKind S = SinkEventKind::Sample;
        const std::vector<SinkEventKind> order = {S, S, SinkEventKind::NewSegment, S, S, S, S,
                                                  SinkEventKind::EndOfStream};
        std::vector<SinkEventKind> kinds;
        std::vector<SinkEvent> events = g.sink->Events();
        for (const SinkEvent& e : events) kinds.push_back(e.kind);
        EXPECT_EQ(order, kinds);
        // Guards the index below: two samples come first, so the new segment is event 2.
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(10, events[2].tStart);
        EXPECT_EQ(20, events[2].tStop);
        EXPECT_EQ(1.5, events[2].rate);

        std::vector<RecordedSample> got = g.sink->Samples();
        ASSERT_EQ(sent.size(), got.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectSameSample(sent[i], got[i]);
        }
        EXPECT_EQ(0, MSBParameter(MSBConfigOf(g.filter.Get()).Get(), MSBParam_DroppedSamples));
    }
}

struct AlignmentCase {
    const char* name;
    long align, prefix;
};

TEST(MSBStream, LendsPoolBuffersShapedByTheDownstreamsAlignmentAndPrefix) {
    // An alignment of 3 is no power of two, so rounding with a bit mask would fail here; 4096 with
    // prefix 100 has a prefix that is no multiple of the alignment.
    const AlignmentCase cases[] = {
        {"align 16, prefix 8", 16, 8},
        {"align 3", 3, 0},
        {"align 4096, prefix 100", 4096, 100},
    };
    for (const AlignmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        FilterGraph3 g(CLSID_MSB, SourceOf(kFrameType), HoldingSink(3, c.align, c.prefix));
        ComPtr<IMSBConfig> config = MSBConfigOf(g.filter.Get());
        ASSERT_EQ(S_OK, g.Connect());
        ASSERT_TRUE(SUCCEEDED(g.control->Run()));
        // Three frames for a sink that may hold three: all of them arrive and none is given back
        // yet.
        g.PushAndWait(3);

        std::vector<RecordedSample> got = g.sink->Samples();
        ExpectPositionPattern(got, 12288);
        for (size_t i = 0; i < got.size(); ++i) {
            // The alignment applies to the start of the block, with the prefix in front of the
            // data. With align 16 and prefix 8, data at 24 is right: 24 - 8 = 16 and 16 % 16 = 0.
            EXPECT_EQ(0u, (got[i].address - c.prefix) % c.align) << "sample " << i;
        }
        // Lent, not copied: the pool's buffers stay in use while the downstream holds them.
        EXPECT_TRUE(WaitUntil([&] { return MSBParameter(config.Get(), MSBParam_BuffersInUse) == 3; }));
        g.sink->ReleaseHeld();
        EXPECT_TRUE(WaitUntil([&] { return MSBParameter(config.Get(), MSBParam_BuffersInUse) == 0; }));
    }
}

TEST(MSBStream, CopyModeTakesFixedSizeTypesOnlyAndDropsWhatDoesNotFit) {
    {
        SCOPED_TRACE("variable-size type with a downstream that insists on its allocator");
        CMediaType variable = kFrameType;
        variable.SetVariableSize();
        FilterGraph3 g(CLSID_MSB, SourceOf(variable), SinkFor(kModes[1]));
        // The input side accepts the type, since nothing is known of the downstream yet; the
        // refusal comes only when the output is connected.
        ASSERT_EQ(S_OK, g.ConnectUpstream());
        EXPECT_TRUE(FAILED(g.ConnectDownstream()));
    }
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        // Frames 1 and 3 are larger than the connection type's samples.
        PushSourceConfig source = SourceOf(kFrameType);
        // Room for the long frames; the connection type still states 12288 bytes, which is what
        // the copies are measured against.
        source.bufferSize = 20000;
        source.beforeDeliver = [](IMediaSample* s, const FrameInfo& info) {
            if (info.frameNumber % 2) s->SetActualDataLength(20000);
        };
        FilterGraph3 g(CLSID_MSB, source, SinkFor(mode));
        ASSERT_EQ(S_OK, g.Connect());
        ASSERT_TRUE(SUCCEEDED(g.control->Run()));
        for (int i = 0; i < 4; ++i) ASSERT_EQ(S_OK, g.source->Pin()->PushFrame());
        ASSERT_EQ(S_OK, g.source->Pin()->DeliverEndOfStream());
        ASSERT_TRUE(g.sink->WaitForEndOfStream(1, 5000));

        std::vector<RecordedSample> got = g.sink->Samples();
        const int dropped = MSBParameter(MSBConfigOf(g.filter.Get()).Get(), MSBParam_DroppedSamples);
        if (mode.lend) {
            ASSERT_EQ(4u, got.size());
            EXPECT_EQ(20000u, got[1].bytes.size());
            EXPECT_EQ(0, dropped);
        } else {
            // Never delivered cut short: dropped and counted.
            ASSERT_EQ(2u, got.size());
            EXPECT_EQ(0, got[0].bytes[0]);
            // Frame 1 was dropped, so the second sample to arrive is frame 2; the first byte of a
            // frame is its number.
            EXPECT_EQ(2, got[1].bytes[0]);
            EXPECT_EQ(12288u, got[1].bytes.size());
            EXPECT_EQ(2, dropped);
        }
    }
}

TEST(MSBStream, FullPoolBlocksReceptionWhenWaiting) {
    HeldBufferGraph g(2, true);

    // Frame 0 is held downstream, frame 1 waits for a downstream sample: the pool is full.
    ASSERT_EQ(S_OK, g.source->Pin()->PushFrame());
    ASSERT_EQ(S_OK, g.source->Pin()->PushFrame());
    ASSERT_TRUE(WaitUntil([&] { return g.sink->SampleCount() == 1; }));
    EXPECT_EQ(2, g.Param(MSBParam_BuffersInUse));

    // The push runs on another thread because it is expected to block; not being done after 300 ms
    // is the proof.
    Pusher third(g.source->Pin(), 1);
    EXPECT_FALSE(third.WaitDone(300));
    // Giving back frame 0 frees one pool buffer, which lets frame 2 in. The sink still holds what
    // it gets, so it then keeps frame 1.
    g.sink->ReleaseHeld();
    ASSERT_TRUE(third.WaitDone(5000));
    EXPECT_EQ(S_OK, third.Result());
    // Two samples and not three: frame 2 has been received by the buffer but has to wait until the
    // sink lets go of frame 1.
    EXPECT_TRUE(g.sink->WaitForSamples(2, 5000));
    EXPECT_EQ(0, g.Param(MSBParam_DroppedSamples));
}

TEST(MSBStream, FullPoolDropsAndCountsWithoutBlockingButWaitsForATypeChange) {
    PushSourceConfig source = SourceOf(kFrameType);
    // Declared before the graph, because the hook refers to it for as long as frames are pushed.
    const CMediaType changed = MakeVideoType(MEDIASUBTYPE_RGB32, 64, 48, 32, BI_RGB, 333333);
    source.beforeDeliver = [&](IMediaSample* s, const FrameInfo& info) {
        if (info.frameNumber == 10) s->SetMediaType(const_cast<CMediaType*>(&changed));
    };
    HeldBufferGraph g(2, false, source);

    {
        Pusher ten(g.source->Pin(), 10);
        ASSERT_TRUE(ten.WaitDone(5000)) << "reception blocked";
        // A dropped frame is still answered with S_OK, so the source does not take a full pool for
        // an error.
        EXPECT_EQ(S_OK, ten.Result());
    }
    // Frames 0 and 1 fill the pool of two, so frames 2 to 9 are dropped: 10 - 2 = 8.
    EXPECT_EQ(8, g.Param(MSBParam_DroppedSamples));
    EXPECT_EQ(2, g.Param(MSBParam_BuffersInUse));

    // This is frame 10, which carries the new type. Dropping it would lose the type change for the
    // frames after it, so it waits for a buffer even in dropping mode.
    Pusher typed(g.source->Pin(), 1);
    EXPECT_FALSE(typed.WaitDone(300));
    g.sink->ReleaseHeld();
    ASSERT_TRUE(typed.WaitDone(5000));
    EXPECT_EQ(8, g.Param(MSBParam_DroppedSamples));
    // Frame 1 must be in the sink's hands before the second release, or there would be nothing to
    // give back and frame 10 would never get through.
    ASSERT_TRUE(g.sink->WaitForSamples(2, 5000));
    g.sink->ReleaseHeld();
    ASSERT_TRUE(g.sink->WaitForSamples(3, 5000));
    std::vector<RecordedSample> got = g.sink->Samples();
    // The samples that arrived are frames 0, 1 and 10, so index 2 is the one with the type.
    EXPECT_TRUE(got[2].mediaType.has_value());
    EXPECT_EQ(10, got[2].bytes[0]);
}

// Frame numbers (first byte) of the samples that arrived after the last end of flush.
std::vector<int> FramesAfterFlush(RecordingSinkFilter* sink) {
    // Events are copied before samples. The other way round, a sample arriving in between could
    // leave an event whose index lies past the end of the older sample list.
    std::vector<SinkEvent> events = sink->Events();
    std::vector<RecordedSample> samples = sink->Samples();
    std::vector<int> frames;
    for (const SinkEvent& e : events) {
        // Clearing at each end of flush leaves the frames after the last one: sample 0, end of
        // flush, samples 5 and 6 give {5, 6}. Without a flush all frames are returned.
        if (e.kind == SinkEventKind::EndFlush) frames.clear();
        if (e.kind == SinkEventKind::Sample) frames.push_back(samples[e.sampleIndex].bytes[0]);
    }
    return frames;
}

TEST(MSBStream, FlushLeavesNothingStaleBehind) {
    HeldBufferGraph g(5, true);
    PushSourcePin* pin = g.source->Pin();

    // Frame 0 held downstream, frame 1 in the delivery thread's hands, 2 to 4 queued.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(S_OK, pin->PushFrame());
    ASSERT_TRUE(WaitUntil([&] { return g.sink->SampleCount() == 1; }));
    EXPECT_EQ(5, g.Param(MSBParam_BuffersInUse));

    ASSERT_EQ(S_OK, pin->DeliverBeginFlush());
    ASSERT_EQ(S_OK, pin->DeliverEndFlush());
    // The queued frames are back in the pool; frame 0 stays held downstream, and frame 1 too when the
    // delivery thread had taken it before the flush (a matter of timing).
    const long inUse = g.Param(MSBParam_BuffersInUse);
    EXPECT_GE(inUse, 1);
    EXPECT_LE(inUse, 2);

    // Holding is switched off before the release; in the other order a frame delivered in between
    // could be held again and the pool would never empty.
    g.sink->Config().holdSamples = false;
    g.sink->ReleaseHeld();
    EXPECT_TRUE(WaitUntil([&] { return g.Param(MSBParam_BuffersInUse) == 0; }));
    ASSERT_EQ(S_OK, pin->PushFrame());
    ASSERT_EQ(S_OK, pin->PushFrame());
    ASSERT_TRUE(WaitUntil([&] { return FramesAfterFlush(g.sink.Get()).size() >= 2; }));
    // The wait above ends at the second frame; the pause gives a stale or doubled one time to
    // appear before the exact comparison.
    Sleep(50);
    // Frames 0 to 4 were pushed before the flush, so the first fresh ones are 5 and 6.
    EXPECT_EQ((std::vector<int>{5, 6}), FramesAfterFlush(g.sink.Get()));
    EXPECT_EQ(0, g.Param(MSBParam_DroppedSamples));
}

TEST(MSBStream, ReceptionWaitingForABufferGivesUpWhenAFlushBegins) {
    HeldBufferGraph g(2, true);
    PushSourcePin* pin = g.source->Pin();

    ASSERT_EQ(S_OK, pin->PushFrame());
    ASSERT_EQ(S_OK, pin->PushFrame());
    // Frame 2 finds both buffers taken and blocks inside the buffer's reception.
    Pusher waiting(pin, 1);
    ASSERT_FALSE(waiting.WaitDone(200));
    ASSERT_EQ(S_OK, pin->DeliverBeginFlush());
    // Nothing has been released, so only the beginning of the flush can have ended the wait. This
    // is checked before the end of flush is sent.
    ASSERT_TRUE(waiting.WaitDone(5000));
    ASSERT_EQ(S_OK, pin->DeliverEndFlush());

    g.sink->Config().holdSamples = false;
    g.sink->ReleaseHeld();
    ASSERT_EQ(S_OK, pin->PushFrame());
    ASSERT_TRUE(WaitUntil([&] { return !FramesAfterFlush(g.sink.Get()).empty(); }));
    Sleep(50);
    // Frame 2 was given up together with the flush, so frame 3 is the first to arrive. Giving up
    // does not count as a drop.
    EXPECT_EQ((std::vector<int>{3}), FramesAfterFlush(g.sink.Get()));
    EXPECT_EQ(0, g.Param(MSBParam_DroppedSamples));
}

TEST(MSBStream, StopWaitsForTheDeliveryUnderWayAndDeliversNothingAfterIt) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        // A slow downstream that keeps running: only the buffer is stopped, as when a graph stops its
        // filters one by one and a multiplexer behind the buffer must not be handed a frame later.
        RecordingSinkConfig slow = SinkFor(mode);
        // Each Receive lasts long enough for Stop to fall into the middle of one.
        slow.receiveDelayMs = 300;
        FilterGraph3 g(CLSID_MSB, SourceOf(kFrameType), slow);
        ComPtr<IMSBConfig> config = MSBConfigOf(g.filter.Get());
        ASSERT_EQ(S_OK, g.Connect());
        ASSERT_TRUE(SUCCEEDED(g.control->Run()));
        for (int i = 0; i < 8; ++i) ASSERT_EQ(S_OK, g.source->Pin()->PushFrame());
        // Frame 0 has been taken; frame 1 is then on its way into the sink's slow Receive.
        ASSERT_TRUE(g.sink->WaitForSamples(1, 5000));

        ASSERT_EQ(S_OK, g.filter->Stop());
        // Read after Stop has returned, so the delivery that was under way is included and any
        // later one would raise the count.
        const size_t seenAtStop = g.sink->SampleCount();
        // Every command handled: what was still queued is given back without being delivered.
        ASSERT_TRUE(WaitUntil([&] { return MSBParameter(config.Get(), MSBParam_BuffersInUse) == 0; }));
        EXPECT_EQ(seenAtStop, g.sink->SampleCount()) << "a frame reached the downstream after Stop returned";
        g.control->Stop();
    }
}

TEST(MSBStream, ReleasingWithSamplesQueuedReturnsEveryBufferAndEndsTheThread) {
    auto canUnload = reinterpret_cast<HRESULT(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(TwLibrary(), "DllCanUnloadNow")));
    ASSERT_TRUE(canUnload);
    // Outlives the graph in the block below, and with it the one sample that it holds.
    ComPtr<RecordingSinkFilter> sink;
    {
        FilterGraph3 g(CLSID_MSB, SourceOf(kFrameType), HoldingSink(1));
        sink = g.sink;
        ASSERT_EQ(S_OK, g.Connect());
        ASSERT_TRUE(SUCCEEDED(g.control->Run()));
        // One frame ends up held by the sink; the other five are still in the buffer when it is
        // torn down.
        for (int i = 0; i < 6; ++i) ASSERT_EQ(S_OK, g.source->Pin()->PushFrame());
        ASSERT_TRUE(sink->WaitForSamples(1, 5000));
        g.TearDown();
        // The last reference: the destructor waits for the thread to end.
        g.filter.Reset();
    }
    // The sample still held downstream keeps its allocator; returning it frees the rest.
    EXPECT_EQ(S_FALSE, canUnload());
    sink->ReleaseHeld();
    EXPECT_EQ(S_OK, canUnload());
    // The queued frames were returned and not delivered during the teardown.
    EXPECT_EQ(1u, sink->SampleCount());
}

TEST(MSBStream, NewInputTypeReconnectsTheOutput) {
    FilterGraph3 g(CLSID_MSB, SourceOf(kFrameType));
    // The source offers both types, but the first connection still settles on kFrameType.
    g.source->Config().mediaTypes.push_back(Yuy2(64, 48));
    ASSERT_EQ(S_OK, g.Connect());
    EXPECT_TRUE(g.sink->Pin()->ConnectionType() == kFrameType);

    ComPtr<IPin> input = PinOf(g.filter.Get(), PINDIR_INPUT);
    // The graph's Disconnect breaks only the pin it is given, so both ends of the connection need
    // a call.
    ASSERT_EQ(S_OK, g.graph->Disconnect(g.source->Pin()));
    ASSERT_EQ(S_OK, g.graph->Disconnect(input.Get()));
    const CMediaType yuy2 = Yuy2(64, 48);
    ASSERT_EQ(S_OK, g.ConnectUpstream(&yuy2));
    // The test never touched the output connection; the new type can be there only because the
    // buffer reconnected it.
    EXPECT_TRUE(g.sink->Pin()->ConnectionType() == yuy2);
}

}  // namespace
}  // namespace twtest
