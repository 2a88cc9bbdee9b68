// Streaming through the pin classes: samples, end of stream, flushing, state checks.
#include <iterator>
#include <memory>

#include "graph_helpers.h"

namespace twtest {
namespace {

// Settings for a source that sends the given number of small frames from its own thread. The
// Position pattern makes the bytes predictable, so the tests can tell which frame they got.
PushSourceConfig StreamingSource(long frames, TimeStamps stamps = TimeStamps::Timed) {
    PushSourceConfig cfg;
    cfg.mediaTypes = {Rgb32(8, 4)};
    cfg.streamingThread = true;
    cfg.frameCount = frames;
    cfg.timeStamps = stamps;
    cfg.pattern = Pattern::Position;
    return cfg;
}

TEST(Streaming, GraphRunDeliversEveryFrameThenEndOfStream) {
    SourceSinkPair pair(StreamingSource(5), {});
    ASSERT_EQ(S_OK, pair.MakeGraph());
    ASSERT_EQ(S_OK, pair.Connect());
    ComPtr<IMediaControl> control = pair.Control();
    // Run may answer S_FALSE while the graph is still changing state, so any success code will do.
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    ASSERT_TRUE(pair.sink->WaitForEndOfStream(1, 10000));

    ComPtr<IMediaEvent> events;
    ASSERT_EQ(S_OK, pair.graph->QueryInterface(IID_IMediaEvent, events.AsVoidOut()));
    long code = 0;
    // The graph reports completion by itself after the sink has seen the end of stream, so this
    // needs its own wait.
    EXPECT_EQ(S_OK, events->WaitForCompletion(5000, &code));
    EXPECT_EQ(EC_COMPLETE, code);

    std::vector<RecordedSample> samples = pair.sink->Samples();
    ASSERT_EQ(5u, samples.size());
    for (size_t n = 0; n < samples.size(); ++n) {
        SCOPED_TRACE(n);
        const RecordedSample& s = samples[n];
        // A frame is 8 x 4 pixels of 4 bytes, or 128 bytes, which makes 127 the last index. Byte i
        // of frame n is n + i, so frame 2 starts with 2 and ends with 129.
        ASSERT_EQ(8u * 4u * 4u, s.bytes.size());
        EXPECT_EQ(static_cast<BYTE>(n), s.bytes[0]);
        EXPECT_EQ(static_cast<BYTE>(n + 127), s.bytes[127]);
        EXPECT_TRUE(s.hasStart && s.hasStop);
        // Times are in units of 100 ns, so each frame lasts 40 ms and starts where the one before
        // it stopped.
        EXPECT_EQ(static_cast<REFERENCE_TIME>(n) * 400000, s.start);
        EXPECT_EQ(s.start + 400000, s.stop);
        EXPECT_TRUE(s.syncPoint);
        // Only the first frame of the run is marked as a discontinuity.
        EXPECT_EQ(n == 0, s.discontinuity);
    }
    std::vector<SinkEvent> ev = pair.sink->Events();
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(SinkEventKind::EndOfStream, ev.back().kind);
    EXPECT_EQ(S_OK, control->Stop());
}

TEST(Streaming, TimeStampModes) {
    // Measured against a regular step of 400000, the jittered starts are off by 0, +20000, -20000
    // and +20000, and the gap mode leaves out the slot at 1200000 so that its fourth frame starts
    // at 1600000.
    const struct {
        const char* name;
        TimeStamps mode;
        bool timed;
        REFERENCE_TIME starts[4];
    } cases[] = {
        {"timed", TimeStamps::Timed, true, {0, 400000, 800000, 1200000}},
        {"untimed", TimeStamps::Untimed, false, {0, 0, 0, 0}},
        {"jittered", TimeStamps::Jittered, true, {0, 420000, 780000, 1220000}},
        {"gaps", TimeStamps::Gaps, true, {0, 400000, 800000, 1600000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SourceSinkPair pair(StreamingSource(4, c.mode), {});
        ASSERT_EQ(S_OK, pair.MakeGraph());
        ASSERT_EQ(S_OK, pair.Connect());
        // The control pointer is released right away, but the graph runs on because pair holds it.
        ASSERT_TRUE(SUCCEEDED(pair.Control()->Run()));
        ASSERT_TRUE(pair.sink->WaitForEndOfStream(1, 10000));
        std::vector<RecordedSample> samples = pair.sink->Samples();
        ASSERT_EQ(4u, samples.size());
        for (size_t n = 0; n < 4; ++n) {
            EXPECT_EQ(c.timed, samples[n].hasStart) << n;
            // The zeros in the untimed row are only fillers and are not compared.
            if (c.timed) {
                EXPECT_EQ(c.starts[n], samples[n].start) << n;
            }
        }
    }
}

// Source and sink connected directly, driven by the test without a graph.
class DirectStreaming : public ::testing::Test {
protected:
    void SetUp() override {
        PushSourceConfig cfg;
        cfg.mediaTypes = {Rgb32(4, 4)};
        // Two buffers are few enough for a test to use them all up.
        cfg.buffers = 2;
        pair = std::make_unique<SourceSinkPair>(cfg, sinkConfig);
        ASSERT_EQ(S_OK, pair->Connect());
    }
    // The sink goes first, so that it already accepts samples when the source becomes active.
    void Pause() {
        ASSERT_EQ(S_OK, pair->sink->Pause());
        ASSERT_EQ(S_OK, pair->source->Pause());
    }

    RecordingSinkConfig sinkConfig;
    std::unique_ptr<SourceSinkPair> pair;
};

TEST_F(DirectStreaming, ReceiveAnswersFollowTheState) {
    SamplePool pool(1);
    ComPtr<IMediaSample> sample = pool.Get(0, 1);
    ComPtr<IMemInputPin> input;
    ASSERT_EQ(S_OK, pair->sink->Pin()->QueryInterface(IID_IMemInputPin, input.AsVoidOut()));

    // The same sample is offered in each state, so the answers differ only because of the pin's
    // state.
    EXPECT_EQ(VFW_E_WRONG_STATE, input->Receive(sample.Get())) << "stopped";
    Pause();
    EXPECT_EQ(S_OK, input->Receive(sample.Get())) << "paused";
    EXPECT_EQ(S_OK, pair->sink->Pin()->BeginFlush());
    EXPECT_EQ(S_FALSE, input->Receive(sample.Get())) << "flushing";
    EXPECT_EQ(S_OK, pair->sink->Pin()->EndFlush());
    EXPECT_EQ(S_OK, input->Receive(sample.Get())) << "after the flush";
    // Of the four calls, only the paused one and the one after the flush were recorded.
    EXPECT_EQ(2u, pair->sink->SampleCount());

    // This filter has not been started either, yet the answer is about the missing connection, so
    // that check comes before the one for the state.
    ComPtr<RecordingSinkFilter> lone = ComPtr<RecordingSinkFilter>::Adopt(RecordingSinkFilter::Create());
    ComPtr<IMemInputPin> loneInput;
    ASSERT_EQ(S_OK, lone->Pin()->QueryInterface(IID_IMemInputPin, loneInput.AsVoidOut()));
    EXPECT_EQ(VFW_E_NOT_CONNECTED, loneInput->Receive(sample.Get()));
}

TEST_F(DirectStreaming, AttachedTypeIsCheckedAndARefusalEndsTheStream) {
    // Installed after SetUp has connected the pins, so here it judges the types attached to
    // samples. It looks at the subtype only, which is why a wider RGB32 picture passes.
    pair->sink->Config().accept = [](const CMediaType* pmt) -> HRESULT {
        return IsEqualGUID(*pmt->Subtype(), MEDIASUBTYPE_RGB32) ? S_OK : S_FALSE;
    };
    Pause();
    SamplePool pool(1);
    ComPtr<IMediaSample> sample = pool.Get(0, 1);
    ComPtr<IMemInputPin> input;
    ASSERT_EQ(S_OK, pair->sink->Pin()->QueryInterface(IID_IMemInputPin, input.AsVoidOut()));

    CMediaType wider = Rgb32(8, 4);
    ASSERT_EQ(S_OK, sample->SetMediaType(&wider));
    EXPECT_EQ(S_OK, input->Receive(sample.Get()));
    std::vector<RecordedSample> samples = pair->sink->Samples();
    ASSERT_EQ(1u, samples.size());
    ASSERT_TRUE(samples[0].mediaType.has_value());
    EXPECT_TRUE(*samples[0].mediaType == wider);

    CMediaType refused = Yuy2();
    ASSERT_EQ(S_OK, sample->SetMediaType(&refused));
    EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, input->Receive(sample.Get()));
    // A refused type not only fails the call but also ends the stream on the sink's side.
    EXPECT_EQ(1u, pair->sink->EndOfStreamCount());
    // Removing the type shows that the next failure comes from the remembered error and not from
    // the sample.
    ASSERT_EQ(S_OK, sample->SetMediaType(nullptr));
    EXPECT_EQ(VFW_E_RUNTIME_ERROR, input->Receive(sample.Get())) << "sticky until a flush";
    pair->sink->Pin()->BeginFlush();
    pair->sink->Pin()->EndFlush();
    EXPECT_EQ(S_OK, input->Receive(sample.Get()));
}

TEST_F(DirectStreaming, FlushEndOfStreamAndNewSegmentReachTheDownstreamInOrder) {
    Pause();
    PushSourcePin* out = pair->source->Pin();
    // The frame is pushed on the test's own thread, so its event is recorded before the next call
    // is made.
    EXPECT_EQ(S_OK, out->PushFrame());
    EXPECT_EQ(S_OK, out->DeliverBeginFlush());
    // The refused frame leaves no event, so six events are expected from seven calls.
    EXPECT_EQ(S_FALSE, out->PushFrame()) << "the downstream drops samples while flushing";
    EXPECT_EQ(S_OK, out->DeliverEndFlush());
    EXPECT_EQ(S_OK, out->DeliverNewSegment(10, 20, 2.0));
    EXPECT_EQ(S_OK, out->PushFrame());
    EXPECT_EQ(S_OK, out->DeliverEndOfStream());

    std::vector<SinkEvent> ev = pair->sink->Events();
    const SinkEventKind expected[] = {SinkEventKind::Sample, SinkEventKind::BeginFlush, SinkEventKind::EndFlush,
                                      SinkEventKind::NewSegment, SinkEventKind::Sample, SinkEventKind::EndOfStream};
    ASSERT_EQ(std::size(expected), ev.size());
    for (size_t i = 0; i < ev.size(); ++i) EXPECT_EQ(expected[i], ev[i].kind) << i;
    EXPECT_EQ(10, ev[3].tStart);
    EXPECT_EQ(20, ev[3].tStop);
    EXPECT_EQ(2.0, ev[3].rate);
    // The input pin also keeps the segment it was given, apart from the recorded event.
    EXPECT_EQ(10, pair->sink->Pin()->CurrentStartTime());

    // Stream calls travel downstream and so belong on input pins; the Deliver methods above are
    // how an output passes them on.
    EXPECT_EQ(E_UNEXPECTED, out->EndOfStream()) << "an output takes no stream calls";
    EXPECT_EQ(E_UNEXPECTED, out->BeginFlush());
}

TEST_F(DirectStreaming, HeldSamplesStarveTheAllocatorUntilReleased) {
    // The sink keeps a reference to each sample, so the two pushed frames take up both buffers of
    // the allocator.
    pair->sink->Config().holdSamples = true;
    Pause();
    PushSourcePin* out = pair->source->Pin();
    ASSERT_EQ(S_OK, out->PushFrame());
    ASSERT_EQ(S_OK, out->PushFrame());
    IMediaSample* extra = nullptr;
    // AM_GBF_NOWAIT turns the shortage into an error. A waiting call would block the test, since
    // ReleaseHeld comes later on this same thread.
    EXPECT_EQ(VFW_E_TIMEOUT, out->GetDeliveryBuffer(&extra, nullptr, nullptr, AM_GBF_NOWAIT));
    pair->sink->ReleaseHeld();
    ASSERT_EQ(S_OK, out->GetDeliveryBuffer(&extra, nullptr, nullptr, AM_GBF_NOWAIT));
    extra->Release();
}

TEST_F(DirectStreaming, StopDecommitsAndPauseCommitsAgain) {
    Pause();
    PushSourcePin* out = pair->source->Pin();
    EXPECT_EQ(S_OK, out->PushFrame());
    ASSERT_EQ(S_OK, pair->source->Stop());
    IMediaSample* sample = nullptr;
    // Flags of 0 would normally wait for a buffer, but a decommitted allocator fails at once.
    EXPECT_EQ(VFW_E_NOT_COMMITTED, out->GetDeliveryBuffer(&sample, nullptr, nullptr, 0));
    // The sink was not stopped and is paused a second time here; for the source this commits the
    // allocator again, so frames can flow.
    Pause();
    EXPECT_EQ(S_OK, out->PushFrame());
}

}  // namespace
}  // namespace twtest
