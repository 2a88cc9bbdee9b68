// A fast source into a slow, jittery sink through the Media Sample Buffer, with flushes
// and stops in between: no deadlock, no leak, every drop counted.
#include <cstring>
#include <ostream>

#include "aux_graph.h"
#include "shared/msb_config.h"
#include "shared/tw_guids.h"

namespace twtest {
namespace {

// Puts the buffer under load, with a pusher thread feeding numbered frames to a sink that delays
// each sample irregularly, while the test thread flushes or stops the graph. Every test runs in
// the four combinations of lending or copying and waiting or dropping. The frame number written
// into the first bytes of each frame lets the tests tell order, loss and staleness from the
// recorded samples alone. The fixture configures and connects the graph; each test runs it itself
// and in the end expects all pool buffers back.
struct StressMode {
    const char* name;
    bool lend;
    bool wait;
};

// Printed in test names and failure messages.
void PrintTo(const StressMode& c, std::ostream* os) { *os << c.name; }

LONG FrameNumber(const RecordedSample& s) {
    // A sample too short to hold a number yields -1, below every real number, so it fails the
    // order check unless it comes first.
    LONG n = -1;
    if (s.bytes.size() >= sizeof(n)) std::memcpy(&n, s.bytes.data(), sizeof(n));
    return n;
}

class MSBStress : public ::testing::TestWithParam<StressMode> {
protected:
    void SetUp() override {
        PushSourceConfig source = SourceOf(Rgb32(64, 48));
        source.buffers = 3;
        source.fill = [](BYTE* data, long size, const FrameInfo& info) {
            std::memset(data, 0x5A, static_cast<size_t>(size));
            // FrameNumber reads the number back from this place, so the two must be changed
            // together.
            std::memcpy(data, &info.frameNumber, sizeof(info.frameNumber));
        };
        RecordingSinkConfig sink;
        sink.insistOnOwnAllocator = !GetParam().lend;
        sink.receiveJitterMs = 2;
        g = std::make_unique<FilterGraph3>(CLSID_MSB, source, sink);
        config = MSBConfigOf(g->filter.Get());
        ASSERT_EQ(S_OK, config->SetParameter(MSBParam_MaxBuffers, 8));
        ASSERT_EQ(S_OK, config->SetParameter(MSBParam_WaitWhenFull, GetParam().wait ? 1 : 0));
        ASSERT_EQ(S_OK, g->Connect());
    }

    // Delivered samples in order, checked against the frames pushed.
    void ExpectAscending(const std::vector<RecordedSample>& samples) {
        // Gaps are fine, since frames may be dropped or flushed; a repeat or a step back is not.
        // 3, 5, 6 passes, 3, 3 fails, and an empty or single-element list passes.
        for (size_t i = 1; i < samples.size(); ++i) {
            ASSERT_LT(FrameNumber(samples[i - 1]), FrameNumber(samples[i])) << "sample " << i;
        }
    }

    // Held by pointer so that a test can destroy the graph before the fixture goes and look at
    // what is left of the library.
    std::unique_ptr<FilterGraph3> g;
    ComPtr<IMSBConfig> config;
};

TEST_P(MSBStress, EveryFrameIsDeliveredInOrderOrCountedAsDropped) {
    const int frames = 1000;
    ASSERT_TRUE(SUCCEEDED(g->control->Run()));
    {
        Pusher pusher(g->source->Pin(), frames);
        ASSERT_TRUE(pusher.WaitDone(60000));
    }
    ASSERT_EQ(S_OK, g->source->Pin()->DeliverEndOfStream());
    // The end of stream follows the last frame through the queue, so from here on both the samples
    // and the drop count are final.
    ASSERT_TRUE(g->sink->WaitForEndOfStream(1, 60000));

    std::vector<RecordedSample> samples = g->sink->Samples();
    const int dropped = MSBParameter(config.Get(), MSBParam_DroppedSamples);
    // For example, 940 delivered and 60 dropped make 1000; a frame lost without being counted
    // breaks the sum.
    EXPECT_EQ(frames, static_cast<int>(samples.size()) + dropped);
    if (GetParam().wait) {
        EXPECT_EQ(0, dropped);
    }
    ExpectAscending(samples);
    // Polled, because the last buffers may come back a moment after the sink has seen the end of
    // stream.
    EXPECT_TRUE(WaitUntil([&] { return MSBParameter(config.Get(), MSBParam_BuffersInUse) == 0; }));
}

TEST_P(MSBStress, FlushesWhileStreamingLeaveNothingStale) {
    ASSERT_TRUE(SUCCEEDED(g->control->Run()));
    PushSourcePin* pin = g->source->Pin();
    std::vector<LONG> firstFresh;  // per flush: frames below this were pushed before it
    {
        Pusher pusher(pin, 1000);
        for (int flush = 0; flush < 6; ++flush) {
            // Pauses of 20, 27, up to 55 ms make the flushes fall at different points of the
            // stream.
            Sleep(20 + 7 * flush);
            // The frame being pushed now may legitimately arrive after the flush; earlier ones not.
            firstFresh.push_back(pin->FramesSent() - 1);
            ASSERT_EQ(S_OK, pin->DeliverBeginFlush());
            Sleep(flush % 3);
            ASSERT_EQ(S_OK, pin->DeliverEndFlush());
        }
        ASSERT_TRUE(pusher.WaitDone(60000));
    }
    ASSERT_EQ(S_OK, pin->DeliverEndOfStream());
    ASSERT_TRUE(g->sink->WaitForEndOfStream(1, 60000));

    std::vector<SinkEvent> events = g->sink->Events();
    std::vector<RecordedSample> samples = g->sink->Samples();
    size_t flushes = 0;
    // Before the first flush every frame number passes.
    LONG floor = -1;
    for (const SinkEvent& e : events) {
        // The n-th end of flush seen by the sink takes the n-th recorded limit.
        if (e.kind == SinkEventKind::EndFlush) floor = firstFresh[flushes++];
        if (e.kind == SinkEventKind::Sample) {
            ASSERT_GE(FrameNumber(samples[e.sampleIndex]), floor) << "stale sample after flush " << flushes;
        }
    }
    // Each flush must have reached the sink exactly once.
    EXPECT_EQ(firstFresh.size(), flushes);
    ExpectAscending(samples);
    EXPECT_TRUE(WaitUntil([&] { return MSBParameter(config.Get(), MSBParam_BuffersInUse) == 0; }));
}

TEST_P(MSBStress, StopsWhileStreamingNeitherDeadlockNorLeak) {
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(SUCCEEDED(g->control->Run()));
        {
            Pusher pusher(g->source->Pin(), 250);
            Sleep(30 + 20 * round);
            ASSERT_TRUE(SUCCEEDED(g->control->Stop()));
            // The pusher goes on against a stopped graph; that it finishes shows that no push
            // stays blocked in the buffer.
            ASSERT_TRUE(pusher.WaitDone(60000));
        }
        EXPECT_TRUE(WaitUntil([&] { return MSBParameter(config.Get(), MSBParam_BuffersInUse) == 0; }));
    }
    // Still streams after all that.
    g->sink->Clear();
    ASSERT_TRUE(SUCCEEDED(g->control->Run()));
    {
        Pusher pusher(g->source->Pin(), 50);
        ASSERT_TRUE(pusher.WaitDone(60000));
    }
    ASSERT_EQ(S_OK, g->source->Pin()->DeliverEndOfStream());
    EXPECT_TRUE(g->sink->WaitForEndOfStream(1, 60000));
    // Only some samples are required, since the dropping modes may lose part of the 50.
    EXPECT_GT(g->sink->SampleCount(), 0u);

    // Everything of the library is gone once the graph is.
    g.reset();
    // The configuration pointer is a reference into the library too and would keep it from being
    // unloadable.
    config.Reset();
    auto canUnload = reinterpret_cast<HRESULT(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(TwLibrary(), "DllCanUnloadNow")));
    EXPECT_EQ(S_OK, canUnload());
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Modes, MSBStress,
                         ::testing::Values(StressMode{"LendWait", true, true}, StressMode{"LendDrop", true, false},
                                           StressMode{"CopyWait", false, true},
                                           StressMode{"CopyDrop", false, false}),
                         [](const ::testing::TestParamInfo<StressMode>& info) { return info.param.name; });

}  // namespace
}  // namespace twtest
