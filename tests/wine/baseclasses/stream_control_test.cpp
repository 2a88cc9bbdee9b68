// CBaseStreamControl: timed and immediate start/stop, events and GetInfo.
#include <vector>

#include "graph_helpers.h"

namespace twtest {
namespace {

// Records the events a stream control sends.
class EventRecorder : public IMediaEventSink {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IMediaEventSink) {
            *ppv = static_cast<IMediaEventSink*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed because the fixture owns the object by value, so references do not
    // decide how long it lives.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Keeps the code and the cookie, which is what tells one request from another; the first
    // parameter is dropped.
    STDMETHODIMP Notify(long code, LONG_PTR, LONG_PTR cookie) override {
        events.push_back({code, static_cast<DWORD>(cookie)});
        return S_OK;
    }
    struct Event {
        long code;
        DWORD cookie;
    };
    std::vector<Event> events;
};

// A stream control with nothing around it; IUnknown is not used by the tests.
class BareStreamControl : public CBaseStreamControl {
public:
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
};

class StreamControlTest : public ::testing::Test {
protected:
    // Puts the control into the running state with a start time of 1000, so the tests can give
    // sample times in stream time and requests in reference time.
    void SetUp() override {
        control.SetFilterGraph(&recorder);
        control.NotifyFilterState(State_Running, 1000);
    }
    // Asks the control about a sample that lasts one unit from streamTime. The sample goes back to
    // the pool on return, so two buffers are enough for any number of calls.
    CBaseStreamControl::StreamControlState At(REFERENCE_TIME streamTime) {
        ComPtr<IMediaSample> s = pool.Get(streamTime, 0);
        return control.CheckStreamState(s.Get());
    }

    SamplePool pool{2, 16};
    // Declared before control and so destroyed after it, which keeps the event sink alive for as
    // long as the control may use it.
    EventRecorder recorder;
    BareStreamControl control;
};

TEST_F(StreamControlTest, FlowsByDefault) {
    EXPECT_EQ(CBaseStreamControl::STREAM_FLOWING, At(0));
    AM_STREAM_INFO info;
    ASSERT_EQ(S_OK, control.GetInfo(&info));
    // With no request made, neither a start nor a stop is defined and nothing is being discarded.
    EXPECT_EQ(0u, info.dwFlags);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(StreamControlTest, ImmediateStopAndStartSendTheirCookies) {
    // A null time means at once, with no sample time to wait for.
    ASSERT_EQ(S_OK, control.StopAt(nullptr, FALSE, 7));
    EXPECT_EQ(CBaseStreamControl::STREAM_DISCARDING, At(0));
    AM_STREAM_INFO info;
    ASSERT_EQ(S_OK, control.GetInfo(&info));
    EXPECT_TRUE(info.dwFlags & AM_STREAM_INFO_DISCARDING);
    ASSERT_EQ(S_OK, control.StartAt(nullptr, 8));
    EXPECT_EQ(CBaseStreamControl::STREAM_FLOWING, At(0));
    ASSERT_EQ(2u, recorder.events.size());
    EXPECT_EQ(EC_STREAM_CONTROL_STOPPED, recorder.events[0].code);
    EXPECT_EQ(7u, recorder.events[0].cookie);
    EXPECT_EQ(EC_STREAM_CONTROL_STARTED, recorder.events[1].code);
    EXPECT_EQ(8u, recorder.events[1].cookie);
}

TEST_F(StreamControlTest, TimedRequestsTakeEffectAtTheSampleReferenceTime) {
    // Reference time = stream time + 1000 (the run start).
    REFERENCE_TIME stop = 6000, start = 9000;
    ASSERT_EQ(S_OK, control.StopAt(&stop, FALSE, 1));
    ASSERT_EQ(S_OK, control.StartAt(&start, 2));
    AM_STREAM_INFO info;
    ASSERT_EQ(S_OK, control.GetInfo(&info));
    // Both requests are still pending here, so the flags show two defined times and no discarding.
    EXPECT_EQ(AM_STREAM_INFO_START_DEFINED | AM_STREAM_INFO_STOP_DEFINED, info.dwFlags);
    EXPECT_EQ(6000, info.tStop);
    EXPECT_EQ(9000, info.tStart);

    // The sample at 4999 ends at reference time 6000, just at the stop, and still flows. The one
    // at 5000 starts there and is dropped. In the same way 7999 is the last one dropped, and 8000
    // starts at 9000 and flows.
    EXPECT_EQ(CBaseStreamControl::STREAM_FLOWING, At(4999));
    EXPECT_EQ(CBaseStreamControl::STREAM_DISCARDING, At(5000));
    EXPECT_EQ(CBaseStreamControl::STREAM_DISCARDING, At(7999));
    EXPECT_EQ(CBaseStreamControl::STREAM_FLOWING, At(8000));
    ASSERT_EQ(2u, recorder.events.size());
    EXPECT_EQ(EC_STREAM_CONTROL_STOPPED, recorder.events[0].code);
    EXPECT_EQ(EC_STREAM_CONTROL_STARTED, recorder.events[1].code);
}

TEST_F(StreamControlTest, SendExtraLetsOneMoreSampleThrough) {
    REFERENCE_TIME stop = 2000;
    // The stop at 2000 is stream time 1000. The sample at 500 lies before it, the one at 1500 is
    // the extra sample let through, and the one at 1600 is dropped.
    ASSERT_EQ(S_OK, control.StopAt(&stop, TRUE, 3));
    EXPECT_EQ(CBaseStreamControl::STREAM_FLOWING, At(500));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(CBaseStreamControl::STREAM_FLOWING, At(1500)) << "the sample crossing the stop";
    EXPECT_EQ(CBaseStreamControl::STREAM_DISCARDING, At(1600));
    ASSERT_EQ(1u, recorder.events.size());
    EXPECT_EQ(EC_STREAM_CONTROL_STOPPED, recorder.events[0].code);
    EXPECT_EQ(3u, recorder.events[0].cookie);
}

TEST_F(StreamControlTest, MaxTimeCancelsARequest) {
    REFERENCE_TIME stop = 2000, cancel = MAX_TIME;
    ASSERT_EQ(S_OK, control.StopAt(&stop, FALSE, 1));
    // Replaces the pending stop. The sample at 5000 has reference time 6000, well past 2000, and
    // would otherwise be dropped.
    ASSERT_EQ(S_OK, control.StopAt(&cancel, FALSE, 0));
    EXPECT_EQ(CBaseStreamControl::STREAM_FLOWING, At(5000));
    EXPECT_TRUE(recorder.events.empty());
}

}  // namespace
}  // namespace twtest
