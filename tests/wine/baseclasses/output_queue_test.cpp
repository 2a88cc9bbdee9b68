// COutputQueue: ordered delivery from its own thread, markers, flushing, errors.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "graph_helpers.h"

namespace twtest {
namespace {

// A paused sink connected to a source whose pin only serves as the peer.
class OutputQueueTest : public ::testing::Test {
protected:
    // The sink is paused so that it accepts samples. The source stays stopped, because the queue
    // under test does the sending.
    void Start(const RecordingSinkConfig& sinkCfg = {}) {
        PushSourceConfig cfg;
        cfg.mediaTypes = {Rgb32(4, 4)};
        pair = std::make_unique<SourceSinkPair>(cfg, sinkCfg);
        ASSERT_EQ(S_OK, pair->Connect());
        ASSERT_EQ(S_OK, pair->sink->Pause());
    }
    // The automatic choice is switched off, so bQueue alone decides whether the queue gets a
    // thread. A batch of 1 passes each sample on by itself. The queue delivers to the sink's pin,
    // so Start has to come first.
    std::unique_ptr<COutputQueue> MakeQueue(BOOL bQueue = TRUE, LONG batch = 1, BOOL exact = FALSE) {
        HRESULT hr = S_OK;
        auto q = std::make_unique<COutputQueue>(pair->sink->Pin(), &hr, FALSE, bQueue, batch, exact);
        EXPECT_EQ(S_OK, hr);
        return q;
    }
    // 0xFF stands for a sample without bytes; the tags used in these tests stay below it.
    static BYTE Tag(const RecordedSample& s) { return s.bytes.empty() ? 0xFF : s.bytes[0]; }

    std::unique_ptr<SourceSinkPair> pair;
};

TEST_F(OutputQueueTest, DeliversInOrderWithMarkersOnItsOwnThread) {
    Start();
    SamplePool pool(8);
    auto queue = MakeQueue();
    // Receive takes over the caller's reference, which is why Detach gives the pointer up without
    // releasing it.
    EXPECT_EQ(S_OK, queue->Receive(pool.Get(0, 1).Detach()));
    EXPECT_EQ(S_OK, queue->Receive(pool.Get(1, 2).Detach()));
    // The segment and the end of stream travel through the queue as markers, so they keep their
    // place among the samples.
    queue->NewSegment(100, 200, 1.5);
    EXPECT_EQ(S_OK, queue->Receive(pool.Get(2, 3).Detach()));
    queue->EOS();
    // Delivery happens on another thread, so the records are complete only once the end of stream,
    // queued last, has arrived.
    ASSERT_TRUE(pair->sink->WaitForEndOfStream(1, 5000));

    std::vector<SinkEvent> ev = pair->sink->Events();
    const SinkEventKind expected[] = {SinkEventKind::Sample, SinkEventKind::Sample, SinkEventKind::NewSegment,
                                      SinkEventKind::Sample, SinkEventKind::EndOfStream};
    ASSERT_EQ(std::size(expected), ev.size());
    for (size_t i = 0; i < ev.size(); ++i) EXPECT_EQ(expected[i], ev[i].kind) << i;
    EXPECT_EQ(100, ev[2].tStart);
    EXPECT_EQ(1.5, ev[2].rate);

    std::vector<RecordedSample> samples = pair->sink->Samples();
    ASSERT_EQ(3u, samples.size());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(i + 1, Tag(samples[i]));
        EXPECT_NE(GetCurrentThreadId(), samples[i].threadId) << "delivered by the queue's thread";
    }
    // The queue goes first, so its thread has ended and holds no buffer when the pool is counted.
    queue.reset();
    EXPECT_EQ(8, pool.FreeNow()) << "every delivered sample was released";
}

TEST_F(OutputQueueTest, TwoStreamingThreadsKeepTheirCombinedOrder) {
    RecordingSinkConfig slow;
    slow.receiveDelayMs = 1;
    Start(slow);
    SamplePool pool(64, 16);
    auto queue = MakeQueue();

    // Both threads deliver under one lock, as two input pins of one filter do.
    CCritSec receiveLock;
    // Guarded by receiveLock while the producers run, and read without it only after both have
    // been joined.
    std::vector<BYTE> submitted;
    const int perThread = 40;
    auto produce = [&](BYTE base) {
        for (int i = 0; i < perThread; ++i) {
            // Noting the tag and queueing the sample under one lock makes submitted match the
            // queue's order; otherwise the other thread could slip in between. Get may wait here
            // with the lock held, as 80 samples share 64 buffers, but the queue's thread does not
            // take this lock and goes on freeing them.
            CAutoLock lock(&receiveLock);
            BYTE tag = static_cast<BYTE>(base + i);
            ComPtr<IMediaSample> s = pool.Get(i, tag);
            submitted.push_back(tag);
            ASSERT_EQ(S_OK, queue->Receive(s.Detach()));
            // Only the thread with base 0 does this, once, after its 21st sample, hence the single
            // segment counted below.
            if (i == perThread / 2 && base == 0) queue->NewSegment(0, 1000, 1.0);
        }
    };
    // The bases give tags 0 to 39 and 100 to 139, so a tag also tells which thread sent it.
    std::thread left(produce, BYTE(0)), right(produce, BYTE(100));
    left.join();
    right.join();
    queue->EOS();
    ASSERT_TRUE(pair->sink->WaitForEndOfStream(1, 10000));

    std::vector<RecordedSample> samples = pair->sink->Samples();
    ASSERT_EQ(submitted.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(submitted[i], Tag(samples[i])) << i;
    std::vector<SinkEvent> ev = pair->sink->Events();
    EXPECT_EQ(SinkEventKind::EndOfStream, ev.back().kind);
    size_t segments = 0;
    for (const SinkEvent& e : ev) segments += e.kind == SinkEventKind::NewSegment;
    EXPECT_EQ(1u, segments);
}

TEST_F(OutputQueueTest, BeginFlushDropsWhatIsQueuedAndEndFlushResumes) {
    RecordingSinkConfig slow;
    // At 30 ms a sample, ten samples need about 300 ms, so most are still queued when the flush
    // begins.
    slow.receiveDelayMs = 30;
    Start(slow);
    SamplePool pool(10, 16);
    auto queue = MakeQueue();
    for (int i = 0; i < 10; ++i) ASSERT_EQ(S_OK, queue->Receive(pool.Get(i, static_cast<BYTE>(i)).Detach()));

    ASSERT_TRUE(pair->sink->WaitForSamples(1, 5000));
    pair->sink->Pin()->BeginFlush();  // what the sink's own BeginFlush would do first
    queue->BeginFlush();
    IMediaSample* late = pool.Get(50, 50).Detach();
    EXPECT_EQ(S_FALSE, queue->Receive(late)) << "samples during a flush are refused";
    queue->EndFlush();
    EXPECT_LT(pair->sink->SampleCount(), 10u) << "queued samples were dropped";
    EXPECT_GE(pool.FreeNow(), 8) << "dropped samples went back to the allocator";

    pair->sink->Config().receiveDelayMs = 0;
    EXPECT_EQ(S_OK, queue->Receive(pool.Get(99, 99).Detach()));
    queue->EOS();
    ASSERT_TRUE(pair->sink->WaitForEndOfStream(1, 5000));
    std::vector<RecordedSample> samples = pair->sink->Samples();
    EXPECT_EQ(99, Tag(samples.back()));
    for (const RecordedSample& s : samples) EXPECT_NE(50, Tag(s));

    std::vector<SinkEvent> ev = pair->sink->Events();
    // The loop keeps the last index of each kind, so repeated flush events do no harm. If neither
    // were seen, both would stay 0 and the check after the loop would fail.
    size_t begin = 0, end = 0;
    for (size_t i = 0; i < ev.size(); ++i) {
        if (ev[i].kind == SinkEventKind::BeginFlush) begin = i;
        if (ev[i].kind == SinkEventKind::EndFlush) end = i;
    }
    ASSERT_LT(begin, end);
    for (size_t i = end + 1; i < ev.size(); ++i) {
        if (ev[i].kind == SinkEventKind::Sample) {
            // Only the sample sent after the flush may follow the last EndFlush; sampleIndex links
            // the event to its recorded bytes.
            EXPECT_EQ(99, Tag(samples[ev[i].sampleIndex]));
        }
    }
}

TEST_F(OutputQueueTest, DownstreamRefusalIsStickyUntilEndFlush) {
    RecordingSinkConfig refusing;
    refusing.receiveResult = S_FALSE;
    Start(refusing);
    SamplePool pool(4, 16);
    auto queue = MakeQueue();
    ASSERT_EQ(S_OK, queue->Receive(pool.Get(0, 1).Detach()));
    ASSERT_TRUE(pair->sink->WaitForSamples(1, 5000));
    HRESULT hr = S_OK;
    // The sink's answer arrives on the queue's thread, so the caller learns of it only from a
    // later Receive. Polling every 5 ms for up to 100 rounds allows at least half a second for
    // that.
    for (int i = 0; i < 100 && hr == S_OK; ++i) {
        Sleep(5);
        hr = queue->Receive(pool.Get(1, 2).Detach());
    }
    EXPECT_EQ(S_FALSE, hr);
    // The sink accepts again before the flush, so what the flush has to clear is the refusal
    // remembered by the queue.
    pair->sink->Config().receiveResult = S_OK;
    queue->BeginFlush();
    queue->EndFlush();
    EXPECT_EQ(S_OK, queue->Receive(pool.Get(2, 3).Detach()));
}

TEST_F(OutputQueueTest, UnqueuedModeDeliversOnTheCallersThread) {
    Start();
    SamplePool pool(2, 16);
    // Without a thread, Receive and EOS call the sink before they return, so the records can be
    // read with no wait.
    auto queue = MakeQueue(FALSE);
    EXPECT_EQ(S_OK, queue->Receive(pool.Get(0, 7).Detach()));
    queue->EOS();
    std::vector<RecordedSample> samples = pair->sink->Samples();
    ASSERT_EQ(1u, samples.size());
    EXPECT_EQ(GetCurrentThreadId(), samples[0].threadId);
    EXPECT_EQ(1u, pair->sink->EndOfStreamCount());
}

TEST_F(OutputQueueTest, ExactBatchesWaitForSendAnyway) {
    Start();
    SamplePool pool(4, 16);
    // An exact batch of three holds back two samples until a third comes or SendAnyway pushes them
    // out.
    auto queue = MakeQueue(TRUE, 3, TRUE);
    ASSERT_EQ(S_OK, queue->Receive(pool.Get(0, 1).Detach()));
    ASSERT_EQ(S_OK, queue->Receive(pool.Get(1, 2).Detach()));
    // Gives the queue's thread time to deliver, so that a count of 0 means something.
    Sleep(100);
    EXPECT_EQ(0u, pair->sink->SampleCount()) << "a partial exact batch waits";
    queue->SendAnyway();
    ASSERT_TRUE(pair->sink->WaitForSamples(2, 5000));
}

TEST_F(OutputQueueTest, DestroyingTheQueueReleasesWhatItHolds) {
    RecordingSinkConfig slow;
    slow.receiveDelayMs = 50;
    Start(slow);
    SamplePool pool(6, 16);
    {
        // The inner scope destroys the queue while samples are waiting: six at 50 ms need about
        // 300 ms, and the test waits only for the first.
        auto queue = MakeQueue();
        for (int i = 0; i < 6; ++i) ASSERT_EQ(S_OK, queue->Receive(pool.Get(i, 1).Detach()));
        ASSERT_TRUE(pair->sink->WaitForSamples(1, 5000));
    }
    EXPECT_LT(pair->sink->SampleCount(), 6u) << "the rest was released, not delivered";
    EXPECT_EQ(6, pool.FreeNow());
}

}  // namespace
}  // namespace twtest
