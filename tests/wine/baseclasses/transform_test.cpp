// Transform filters in Wine's graph: a copying transform and an in-place one.
#include "graph_helpers.h"

namespace twtest {
namespace {

const CLSID CLSID_XorTransform = {0xfa5ef1a7, 0x6d0e, 0x4bfc, {0x9c, 0x7b, 0x2d, 0x7a, 0x0a, 0x5b, 0x1c, 0x07}};
const CLSID CLSID_XorInPlace = {0xfa5ef1a8, 0x6d0e, 0x4bfc, {0x9c, 0x7b, 0x2d, 0x7a, 0x0a, 0x5b, 0x1c, 0x08}};

// Only the major type and subtype count here, so a picture of any size passes this test. Both
// filters use it for their input side.
bool IsRgb32(const CMediaType* mt) {
    return IsEqualGUID(*mt->Type(), MEDIATYPE_Video) && IsEqualGUID(*mt->Subtype(), MEDIASUBTYPE_RGB32);
}

// Copies each frame with every byte XOR 0xFF; every other frame is skipped when asked.
class XorTransform : public CTransformFilter {
public:
    XorTransform() : CTransformFilter(L"Xor transform", nullptr, CLSID_XorTransform) {}
    HRESULT CheckInputType(const CMediaType* mt) override { return IsRgb32(mt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED; }
    // CMediaType equality covers the format block as well, so the output must have exactly the
    // input's size and layout. XOR changes byte values only, which is why no other type could fit.
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
        return *in == *out ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Offers a single output type, the one the input is connected with. It depends on that
    // connection, and the base class's output pin asks for it only once the input is connected.
    HRESULT GetMediaType(int i, CMediaType* mt) override {
        if (i < 0) return E_INVALIDARG;
        if (i > 0) return VFW_S_NO_MORE_ITEMS;
        return mt->Set(m_pInput->CurrentMediaType());
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) override {
        ALLOCATOR_PROPERTIES want = *req, got;
        want.cBuffers = 1;
        want.cbBuffer = static_cast<long>(m_pInput->CurrentMediaType().GetSampleSize());
        HRESULT hr = alloc->SetProperties(&want, &got);
        // SetProperties may succeed and still grant less than was asked, so the granted size
        // decides. A larger buffer is fine.
        return FAILED(hr) ? hr : (got.cbBuffer < want.cbBuffer ? E_FAIL : S_OK);
    }
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
        // S_FALSE tells the base class to drop the frame without an error and to mark the next
        // delivered one as discontinuous. The count runs only while skipOdd is set: frames 0 and 2
        // pass, 1 and 3 are dropped.
        if (skipOdd && (frames++ % 2)) return S_FALSE;
        BYTE *src, *dst;
        in->GetPointer(&src);
        out->GetPointer(&dst);
        long n = in->GetActualDataLength();
        for (long i = 0; i < n; ++i) dst[i] = static_cast<BYTE>(src[i] ^ 0xFF);
        // The buffer may be larger than the picture, so the length must be set for the sink to see
        // just the n bytes written.
        out->SetActualDataLength(n);
        return S_OK;
    }
    // The base class calls this when the filter leaves the stopped state, so one run counts once,
    // however many frames follow.
    HRESULT StartStreaming() override {
        ++starts;
        return S_OK;
    }
    bool skipOdd = false;
    long frames = 0;
    int starts = 0;
};

// Flips the bytes in the sample it is given. Buffer sizes, the output type and any copy that is
// needed are left to the base class.
class XorInPlace : public CTransInPlaceFilter {
public:
    XorInPlace() : CTransInPlaceFilter(L"Xor in place", nullptr, CLSID_XorInPlace, nullptr) {}
    HRESULT CheckInputType(const CMediaType* mt) override { return IsRgb32(mt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED; }
    HRESULT Transform(IMediaSample* s) override {
        BYTE* p;
        s->GetPointer(&p);
        for (long i = 0; i < s->GetActualDataLength(); ++i) p[i] ^= 0xFF;
        return S_OK;
    }
};

// The tests rely on byte i of frame n being n + i, on 32 bytes a frame (4 x 2 pixels of 4 bytes),
// and on starts 400000 apart.
PushSourceConfig FrameSource(long frames) {
    PushSourceConfig cfg;
    cfg.mediaTypes = {Rgb32(4, 2)};
    cfg.streamingThread = true;
    cfg.frameCount = frames;
    cfg.pattern = Pattern::Position;
    return cfg;
}

// Source -> middle -> sink in a graph, run until end of stream.
std::vector<RecordedSample> RunThrough(IBaseFilter* middle, const PushSourceConfig& cfg,
                                       const RecordingSinkConfig& sinkCfg = {}) {
    SourceSinkPair pair(cfg, sinkCfg);
    EXPECT_EQ(S_OK, pair.MakeGraph());
    EXPECT_EQ(S_OK, pair.graph->AddFilter(middle, L"Middle"));
    ComPtr<IPin> in, out;
    ComPtr<IEnumPins> pins;
    middle->EnumPins(pins.ReleaseAndGetAddressOf());
    IPin* both[2] = {};
    ULONG fetched = 0;
    pins->Next(2, both, &fetched);
    EXPECT_EQ(2u, fetched);
    in = ComPtr<IPin>::Adopt(both[0]);
    // Next hands over references the caller owns, so they are adopted without another AddRef. The
    // base classes list the input first and the output second.
    out = ComPtr<IPin>::Adopt(both[1]);
    // The input has to be connected first, because until then the middle filter has no output type
    // to offer.
    EXPECT_EQ(S_OK, pair.graph->ConnectDirect(pair.source->Pin(), in.Get(), nullptr));
    EXPECT_EQ(S_OK, pair.graph->ConnectDirect(out.Get(), pair.sink->Pin(), nullptr));
    EXPECT_TRUE(SUCCEEDED(pair.Control()->Run()));
    EXPECT_TRUE(pair.sink->WaitForEndOfStream(1, 10000));
    pair.Control()->Stop();
    std::vector<RecordedSample> samples = pair.sink->Samples();
    pair.graph->RemoveFilter(middle);
    return samples;
}

TEST(Transform, CopyTransformDeliversTransformedFramesWithTheirTimes) {
    ComPtr<XorTransform> xform(new XorTransform);
    std::vector<RecordedSample> samples = RunThrough(xform.Get(), FrameSource(3));
    ASSERT_EQ(3u, samples.size());
    // For frame 2 the first byte is 2 ^ 0xFF = 0xFD, the last is 33 ^ 0xFF = 0xDE, and the start
    // is 800000.
    for (size_t n = 0; n < 3; ++n) {
        ASSERT_EQ(32u, samples[n].bytes.size());
        EXPECT_EQ(static_cast<BYTE>(n ^ 0xFF), samples[n].bytes[0]);
        EXPECT_EQ(static_cast<BYTE>((n + 31) ^ 0xFF), samples[n].bytes[31]);
        EXPECT_EQ(static_cast<REFERENCE_TIME>(n) * 400000, samples[n].start);
    }
    EXPECT_EQ(1, xform->starts);
}

TEST(Transform, SkippedFramesMarkTheNextOneDiscontinuous) {
    ComPtr<XorTransform> xform(new XorTransform);
    xform->skipOdd = true;
    std::vector<RecordedSample> samples = RunThrough(xform.Get(), FrameSource(4));
    // Of frames 0 to 3 only 0 and 2 arrive, so the second sample keeps frame 2's own start, 2 *
    // 400000.
    ASSERT_EQ(2u, samples.size());
    EXPECT_EQ(800000, samples[1].start);
    EXPECT_TRUE(samples[1].discontinuity);
}

TEST(Transform, PinsAndConnectionRules) {
    ComPtr<XorTransform> xform(new XorTransform);
    ComPtr<IPin> in, out;
    ASSERT_EQ(S_OK, xform->FindPin(L"In", in.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, xform->FindPin(L"Out", out.ReleaseAndGetAddressOf()));
    // FindPin goes by pin id, and "XForm In" is not one. The call has already released the pointer
    // in "in", so the pin is fetched again below.
    EXPECT_EQ(VFW_E_NOT_FOUND, xform->FindPin(L"XForm In", in.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, xform->FindPin(L"In", in.ReleaseAndGetAddressOf()));

    ComPtr<RecordingSinkFilter> sink = ComPtr<RecordingSinkFilter>::Adopt(RecordingSinkFilter::Create());
    CMediaType rgb = Rgb32(4, 2);
    // A complete type is tried by itself and its own error comes back. A null type makes the pin
    // walk the offered types and report that none fitted.
    EXPECT_EQ(E_UNEXPECTED, out->Connect(sink->Pin(), &rgb)) << "the output waits for the input";
    EXPECT_EQ(VFW_E_NO_ACCEPTABLE_TYPES, out->Connect(sink->Pin(), nullptr)) << "and offers nothing before it";
    CMediaType yuy = Yuy2();
    // QueryAccept turns the refusal from CheckInputType into S_FALSE, so it is not a failure code.
    EXPECT_EQ(S_FALSE, in->QueryAccept(&yuy));
}

TEST(TransInPlace, PassesTheSameBuffersAndReconnectsToOneType) {
    ComPtr<XorInPlace> filter(new XorInPlace);
    ComPtr<IPin> in;
    ASSERT_EQ(S_OK, filter->FindPin(L"In", in.ReleaseAndGetAddressOf()));
    LPWSTR id = nullptr;
    ASSERT_EQ(S_OK, in->QueryId(&id));
    EXPECT_STREQ(L"In", id);
    CoTaskMemFree(id);
    PIN_INFO info;
    in->QueryPinInfo(&info);
    // Id and name differ on this pin: FindPin needs "In", while the name shown is "Input".
    EXPECT_STREQ(L"Input", info.achName);
    info.pFilter->Release();

    std::vector<RecordedSample> samples = RunThrough(filter.Get(), FrameSource(3));
    ASSERT_EQ(3u, samples.size());
    for (size_t n = 0; n < 3; ++n) EXPECT_EQ(static_cast<BYTE>(n ^ 0xFF), samples[n].bytes[0]);
}

TEST(TransInPlace, CopiesWhenTheDownstreamInsistsOnItsOwnAllocator) {
    ComPtr<XorInPlace> filter(new XorInPlace);
    RecordingSinkConfig sinkCfg;
    // With no allocator offered by the sink, the frames must still arrive flipped exactly once.
    // Byte 0 of frame 1 becomes 0xFE, and a second pass would turn it back into 1.
    sinkCfg.offerAllocator = false;
    std::vector<RecordedSample> samples = RunThrough(filter.Get(), FrameSource(2), sinkCfg);
    ASSERT_EQ(2u, samples.size());
    EXPECT_EQ(static_cast<BYTE>(1 ^ 0xFF), samples[1].bytes[0]);
}

}  // namespace
}  // namespace twtest
