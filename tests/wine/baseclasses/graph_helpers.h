// Small helpers for tests that build graphs of the test filters.
#pragma once

#include <gtest/gtest.h>

#include "baseclasses/streams.h"
#include "tests/fixtures/push_source.h"
#include "tests/fixtures/recording_sink.h"
#include "tests/wine/support/test_printers.h"

namespace twtest {

inline CMediaType Rgb32(LONG width = 64, LONG height = 48) {
    return MakeVideoType(MEDIASUBTYPE_RGB32, width, height, 32, BI_RGB);
}

inline CMediaType Yuy2(LONG width = 64, LONG height = 48) {
    return MakeVideoType(MEDIASUBTYPE_YUY2, width, height, 16, MAKEFOURCC('Y', 'U', 'Y', '2'));
}

// A source and a sink, optionally inside Wine's filter graph manager.
struct SourceSinkPair {
    ComPtr<PushSourceFilter> source;
    ComPtr<RecordingSinkFilter> sink;
    ComPtr<IGraphBuilder> graph;

    SourceSinkPair(const PushSourceConfig& sourceConfig, const RecordingSinkConfig& sinkConfig);
    ~SourceSinkPair();

    // Adds both filters to a new CLSID_FilterGraph.
    HRESULT MakeGraph();
    // ConnectDirect through the graph when there is one, else IPin::Connect.
    HRESULT Connect(const AM_MEDIA_TYPE* pmt = nullptr);
    ComPtr<IMediaControl> Control();
};

// Samples of a memory allocator, for tests that feed pins directly.
struct SamplePool {
    ComPtr<IMemAllocator> allocator;
    explicit SamplePool(long count, long size = 256);
    ~SamplePool();
    // A buffer with times start..start+1 and the first byte set to tag.
    ComPtr<IMediaSample> Get(REFERENCE_TIME start, BYTE tag);
    // Buffers that can be taken now without waiting.
    long FreeNow();
};

}  // namespace twtest
