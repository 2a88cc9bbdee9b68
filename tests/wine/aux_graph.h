// Graphs of the test source, one filter of the library and the test sink, in Wine's graph manager.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "baseclasses/graph_helpers.h"
#include "baseclasses/streams.h"
#include "shared/msb_config.h"
#include "support/tw_library.h"
#include "tests/fixtures/push_source.h"
#include "tests/fixtures/recording_sink.h"

namespace twtest {

// The filter's first pin of that direction.
ComPtr<IPin> PinOf(IBaseFilter* filter, PIN_DIRECTION direction);

// Source -> filter -> sink; the test pushes frames through source->Pin()->PushFrame().
struct FilterGraph3 {
    ComPtr<PushSourceFilter> source;
    ComPtr<IBaseFilter> filter;
    ComPtr<RecordingSinkFilter> sink;
    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;

    FilterGraph3(REFCLSID clsid, const PushSourceConfig& sourceConfig, const RecordingSinkConfig& sinkConfig = {});
    ~FilterGraph3();

    HRESULT ConnectUpstream(const AM_MEDIA_TYPE* pmt = nullptr);
    HRESULT ConnectDownstream(const AM_MEDIA_TYPE* pmt = nullptr);
    // Both connections; the first failure.
    HRESULT Connect();
    // Removes everything from the graph and drops the graph's references.
    void TearDown();
    // Pushes n frames on this thread and waits until the sink has seen that many in all.
    void PushAndWait(int n);
};

// Every sample has the source's Position pattern of its frame number and the given size.
void ExpectPositionPattern(const std::vector<RecordedSample>& samples, size_t size);

ComPtr<IMSBConfig> MSBConfigOf(IBaseFilter* filter);
// A parameter's value (the call is expected to succeed).
int MSBParameter(IMSBConfig* config, int code);

// A source offering one type, with a test thread that pushes.
PushSourceConfig SourceOf(const CMediaType& type, Pattern pattern = Pattern::Position);

// 16-bit stereo PCM at 48 kHz; sample size bytes per buffer.
CMediaType PcmType(ULONG sampleSize = 4096, const GUID& major = MEDIATYPE_Audio, const GUID& sub = MEDIASUBTYPE_PCM);

// Polls until done() holds; FALSE after the timeout.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);

// Pushes frames from a thread of its own, whatever the answers, so that a test can see
// whether reception blocks.
class Pusher {
public:
    Pusher(PushSourcePin* pin, int frames);
    ~Pusher() { WaitDone(INFINITE); }
    bool WaitDone(DWORD ms) { return WaitForSingleObject(m_thread.Get(), ms) == WAIT_OBJECT_0; }
    HRESULT Result() const { return m_result; }

private:
    static DWORD WINAPI Run(LPVOID p);
    PushSourcePin* m_pin;
    int m_frames;
    volatile HRESULT m_result = E_PENDING;
    CHandleOwner m_thread;
};

}  // namespace twtest
