/*
 * Creates the source and sink that tests stream between, and hands out tagged media samples. The
 * pair works in two modes, depending on whether a graph has been made: connecting and teardown go
 * through the graph if there is one and straight to the pins otherwise, so a graph has to be made
 * before connecting. The pool commits its allocator on construction and decommits it at the end.
 */
#include "graph_helpers.h"

#include <vector>

namespace twtest {

SourceSinkPair::SourceSinkPair(const PushSourceConfig& sourceConfig, const RecordingSinkConfig& sinkConfig)
    : source(ComPtr<PushSourceFilter>::Adopt(PushSourceFilter::Create(sourceConfig))),
      sink(ComPtr<RecordingSinkFilter>::Adopt(RecordingSinkFilter::Create(sinkConfig))) {}

// Stopping comes first in both modes because the base class pins refuse to disconnect while their
// filter is active.
SourceSinkPair::~SourceSinkPair() {
    if (graph) {
        ComPtr<IMediaControl> control = Control();
        if (control) control->Stop();
        graph->RemoveFilter(source.Get());
        graph->RemoveFilter(sink.Get());
    } else {
        source->Stop();
        sink->Stop();
        source->Pin()->Disconnect();
        sink->Pin()->Disconnect();
    }
}

HRESULT SourceSinkPair::MakeGraph() {
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  graph.AsVoidOut());
    if (FAILED(hr)) return hr;
    hr = graph->AddFilter(source.Get(), L"Source");
    if (FAILED(hr)) return hr;
    return graph->AddFilter(sink.Get(), L"Sink");
}

HRESULT SourceSinkPair::Connect(const AM_MEDIA_TYPE* pmt) {
    if (graph) return graph->ConnectDirect(source->Pin(), sink->Pin(), pmt);
    return source->Pin()->Connect(sink->Pin(), pmt);
}

ComPtr<IMediaControl> SourceSinkPair::Control() {
    ComPtr<IMediaControl> control;
    if (graph) graph->QueryInterface(IID_IMediaControl, control.AsVoidOut());
    return control;
}

SamplePool::SamplePool(long count, long size) {
    EXPECT_EQ(S_OK, CreateMemoryAllocator(allocator.ReleaseAndGetAddressOf()));
    ALLOCATOR_PROPERTIES want = {count, size, 1, 0}, got = {};
    EXPECT_EQ(S_OK, allocator->SetProperties(&want, &got));
    EXPECT_EQ(S_OK, allocator->Commit());
}

SamplePool::~SamplePool() {
    if (allocator) allocator->Decommit();
}

ComPtr<IMediaSample> SamplePool::Get(REFERENCE_TIME start, BYTE tag) {
    IMediaSample* raw = nullptr;
    // With flags of 0 this waits for a free buffer, so a test that holds all of them blocks here.
    HRESULT hr = allocator->GetBuffer(&raw, nullptr, nullptr, 0);
    EXPECT_EQ(S_OK, hr);
    ComPtr<IMediaSample> sample = ComPtr<IMediaSample>::Adopt(raw);
    if (!sample) return sample;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    data[0] = tag;
    sample->SetActualDataLength(1);
    REFERENCE_TIME stop = start + 1;
    sample->SetTime(&start, &stop);
    return sample;
}

// Takes buffers until the allocator refuses, then returns them all. They are held during the count
// because a buffer released at once would be handed out again and the loop would not end.
long SamplePool::FreeNow() {
    std::vector<IMediaSample*> taken;
    for (;;) {
        IMediaSample* s = nullptr;
        if (allocator->GetBuffer(&s, nullptr, nullptr, AM_GBF_NOWAIT) != S_OK) break;
        taken.push_back(s);
    }
    for (IMediaSample* s : taken) s->Release();
    return static_cast<long>(taken.size());
}

}  // namespace twtest
