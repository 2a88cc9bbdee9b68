// Stop against the inputs' streaming calls. A refused format change makes the base input pin end
// the stream from inside Receive, with the receive lock held; Stop holds the filter lock while it
// waits for the receive lock. The first test forces exactly that overlap; the second lets segments
// race with runs and stops, which free the output queues the segments go to. The last one holds the
// output queue against a downstream that needs one more buffer of the capture filter's allocator.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "stereo_graph.h"

namespace twtest {
namespace {

// A lone media sample (no IMediaSample2, so the base pin reads it through IMediaSample) whose
// attached type the input refuses. Reading that type, which the base pin does under the receive
// lock, signals `inside` and then waits so that a Stop begun meanwhile holds the filter lock when
// Receive goes on.
class RefusedTypeSample : public IMediaSample {
public:
    RefusedTypeSample(const CMediaType& type, HANDLE inside, DWORD holdMs)
        : m_type(type), m_inside(inside), m_holdMs(holdMs), m_data(4096) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IMediaSample) {
            *out = static_cast<IMediaSample*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }  // lives on the test's stack

    STDMETHODIMP GetPointer(BYTE** buffer) override {
        *buffer = m_data.data();
        return S_OK;
    }
    STDMETHODIMP_(long) GetSize() override { return static_cast<long>(m_data.size()); }
    STDMETHODIMP GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override {
        *start = 4000000;
        *stop = 4400000;
        return S_OK;
    }
    STDMETHODIMP SetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return S_OK; }
    STDMETHODIMP IsSyncPoint() override { return S_OK; }
    STDMETHODIMP SetSyncPoint(BOOL) override { return S_OK; }
    STDMETHODIMP IsPreroll() override { return S_FALSE; }
    STDMETHODIMP SetPreroll(BOOL) override { return S_OK; }
    STDMETHODIMP_(long) GetActualDataLength() override { return static_cast<long>(m_data.size()); }
    STDMETHODIMP SetActualDataLength(long) override { return S_OK; }
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** type) override {
        SetEvent(m_inside);
        Sleep(m_holdMs);
        *type = CreateMediaType(&m_type);
        return *type ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE*) override { return S_OK; }
    STDMETHODIMP IsDiscontinuity() override { return S_FALSE; }
    STDMETHODIMP SetDiscontinuity(BOOL) override { return S_OK; }
    STDMETHODIMP GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
    STDMETHODIMP SetMediaTime(LONGLONG*, LONGLONG*) override { return S_OK; }

private:
    std::atomic<ULONG> m_refs{1};
    CMediaType m_type;
    HANDLE m_inside;
    DWORD m_holdMs;
    std::vector<BYTE> m_data;
};

// Waits for a thread that may be deadlocked. A deadlock cannot be undone inside the process, so
// the test reports it and ends the program rather than hang until the run's time-out.
void JoinOrEndProgram(std::thread& thread, HANDLE done, const char* what) {
    if (WaitForSingleObject(done, 10000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << what << " did not return within 10 s: the capture filter's locks deadlocked";
        std::fprintf(stderr, "[  FAILED  ] %s deadlocked; ending the test program\n", what);
        std::fflush(stdout);
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    thread.join();
}

TEST(LockOrder, StopWhileReceiveEndsTheStreamForARefusedType) {
    StereoGraphConfig config;
    StereoGraph g(config);
    ASSERT_EQ(g.Build(), S_OK);
    ASSERT_EQ(g.Run(), S_OK);

    ComPtr<IMemInputPin> input;
    ASSERT_EQ(g.tw.Pin(L"Input 1")->QueryInterface(IID_IMemInputPin, input.AsVoidOut()), S_OK);
    // Twice the configured width: the input refuses it.
    CHandleOwner inside(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    RefusedTypeSample sample(EyeType(config.colorspace, 2 * config.width, config.height), inside.Get(), 300);

    CHandleOwner received(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CHandleOwner stopped(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HRESULT receiveResult = S_OK, stopResult = E_FAIL;
    std::thread streaming([&] {
        receiveResult = input->Receive(&sample);
        SetEvent(received.Get());
    });
    ASSERT_EQ(WaitForSingleObject(inside.Get(), 5000), WAIT_OBJECT_0);
    // Receive now holds the receive lock and reads the sample's type for 300 ms.
    std::thread stopping([&] {
        stopResult = g.tw.filter->Stop();
        SetEvent(stopped.Get());
    });
    JoinOrEndProgram(streaming, received.Get(), "Receive");
    JoinOrEndProgram(stopping, stopped.Get(), "Stop");
    EXPECT_EQ(receiveResult, VFW_E_INVALIDMEDIATYPE);
    EXPECT_EQ(stopResult, S_OK);
}

TEST(LockOrder, SegmentsAndEndsOfStreamWhileTheGraphRunsAndStops) {
    StereoGraphConfig config;
    StereoGraph g(config);
    ASSERT_EQ(g.Build(), S_OK);

    IPin* inputs[2] = {g.tw.Pin(L"Input 1"), g.tw.Pin(L"Input 2")};  // the filter keeps its pins
    std::atomic<bool> done{false};
    std::atomic<long> calls{0};
    std::vector<std::thread> callers;
    for (int side = 0; side < 2; ++side) {
        callers.emplace_back([&, side] {
            while (!done) {
                if (side == 0) {
                    inputs[side]->NewSegment(0, 10000000, 1.0);
                } else {
                    inputs[side]->EndOfStream();
                }
                ++calls;
            }
        });
    }
    for (int cycle = 0; cycle < 150; ++cycle) {
        ASSERT_EQ(g.Run(), S_OK) << "cycle " << cycle;
        ASSERT_EQ(g.Stop(), S_OK) << "cycle " << cycle;
    }
    done = true;
    for (std::thread& caller : callers) caller.join();
    EXPECT_GT(calls.load(), 0);
}

// A late downstream that copies each frame into the capture filter's allocator before it lets the
// frame go, as Wine's Smart Tee does. The frames waiting in the output queue must leave it a buffer to
// copy into: a queue holding every buffer deadlocked the tee (stacks of a hung tape pairing test: the
// tee in its copy's GetBuffer, a streaming thread in the frame's GetBuffer under the receive lock, the
// graph's Stop behind the tee's lock). The stream goes on, dropping frames, while the sink is late.
// Without the bound on the queue the pushes stop after six frames and the copy finds no buffer.
TEST(LockOrder, ALateDownstreamCopyingIntoTheAllocatorAlwaysFindsABuffer) {
    CHandleOwner gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    struct OpenAtEnd {
        HANDLE gate;
        ~OpenAtEnd() { SetEvent(gate); }
    };
    RecordingSinkConfig sink;
    sink.receiveGate = gate.Get();
    sink.copyIntoAllocator = true;
    StereoGraph g(StereoGraphConfig{}, {}, {}, sink);
    OpenAtEnd openAtEnd{gate.Get()};
    ASSERT_EQ(g.Build(), S_OK);
    ASSERT_EQ(g.Run(), S_OK);

    // More frames than the allocator has buffers (six), while the sink holds the first.
    CHandleOwner pushed(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ::testing::AssertionResult pushes = ::testing::AssertionSuccess();
    std::thread streaming([&] {
        pushes = g.PushPairs(8);
        SetEvent(pushed.Get());
    });
    EXPECT_EQ(WaitForSingleObject(pushed.Get(), 20000), WAIT_OBJECT_0)
        << "the stream waited for buffers that only the late downstream's copy could free";
    SetEvent(gate.Get());
    streaming.join();
    EXPECT_TRUE(pushes);
    EXPECT_TRUE(g.sinks[0]->WaitForSamples(3, 5000));
    EXPECT_EQ(g.sinks[0]->StarvedCopies(), 0) << "the copying downstream found no free buffer";
    // The frames the late downstream could not take are counted for both eyes they carried.
    EXPECT_GT(g.tw.Property(TWProperty_FramesDropped1), 0);
    EXPECT_EQ(g.tw.Property(TWProperty_FramesDropped1), g.tw.Property(TWProperty_FramesDropped2));
}

}  // namespace
}  // namespace twtest
