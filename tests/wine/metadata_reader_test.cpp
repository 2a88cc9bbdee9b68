// The Metadata Reader from the library file in Wine's graphs: accepted types, DV frames read by
// their start times, recording breaks, MPEG-2 picture times and the "Aux" pin.
#include <cstring>

#include "aux_graph.h"
#include "shared/mdr_config.h"
#include "shared/tw_guids.h"
#include "tape_streams.h"

namespace twtest {
namespace {

using tw::test::DvFrameContent;

// Media time runs in 100 ns units, so 400000 is 40 ms, one frame at 25 fps. Frame n of a timed
// source starts at n * 400000, and that start is the key the tests pass to GetMetadata.
constexpr REFERENCE_TIME kFrame = 400000;
constexpr long kDvBytes = static_cast<long>(tw::test::kDvFrameBytesPal);

// The major type is swapped after the video format block has been built, so plain video and
// interleaved types differ in that GUID alone. The sample size is set to a whole PAL DV frame.
CMediaType DvType(const GUID& major = MEDIATYPE_Video) {
    CMediaType mt = MakeVideoType(MEDIASUBTYPE_dvsd, 720, 576, 24, MAKEFOURCC('d', 'v', 's', 'd'));
    mt.SetType(&major);
    mt.SetSampleSize(kDvBytes);
    return mt;
}

// Carries no format block at all, so a pin can judge this type by its major type and subtype only.
// Sizes are variable because the PES samples differ in length.
CMediaType PesType(const GUID& major = MEDIATYPE_MPEG2_PES, const GUID& sub = MEDIASUBTYPE_MPEG2_VIDEO) {
    CMediaType mt;
    mt.SetType(&major);
    mt.SetSubtype(&sub);
    mt.SetFormatType(&GUID_NULL);
    mt.SetVariableSize();
    return mt;
}

ComPtr<IMDRConfig> ConfigOf(IBaseFilter* filter) {
    ComPtr<IMDRConfig> config;
    // EXPECT is used because the fatal ASSERT macros work only in functions that return void.
    EXPECT_EQ(S_OK, filter->QueryInterface(IID_IMDRConfig, config.AsVoidOut()));
    return config;
}

// Major type and subtype must fit together: the MPEG-2 video subtype is taken under the PES major
// type but refused under plain video, and the PES major type is refused with an audio subtype.
TEST(MetadataReader, AcceptsDvAndMpeg2PesVideoOnly) {
    ComPtr<IBaseFilter> filter = TwCreate<IBaseFilter>(CLSID_MDR);
    ASSERT_TRUE(filter);
    const struct {
        const char* name;
        CMediaType type;
        HRESULT expected;
    } cases[] = {
        {"video dvsd", DvType(), S_OK},
        {"interleaved dvsd", DvType(MEDIATYPE_Interleaved), S_OK},
        {"MPEG-2 PES video", PesType(), S_OK},
        {"YUY2", MakeVideoType(MEDIASUBTYPE_YUY2, 640, 480, 16, MAKEFOURCC('Y', 'U', 'Y', '2')), S_FALSE},
        {"MPEG-2 PES audio", PesType(MEDIATYPE_MPEG2_PES, MEDIASUBTYPE_MPEG2_AUDIO), S_FALSE},
        {"MPEG-2 video in the video major type", PesType(MEDIATYPE_Video), S_FALSE},
    };
    ComPtr<IPin> input = PinOf(filter.Get(), PINDIR_INPUT);
    for (const auto& c : cases) EXPECT_EQ(c.expected, input->QueryAccept(&c.type)) << c.name;
    FrameMetadata out{};
    // Key 0 is also the legitimate start time of a first frame, so a zero-filled record slot must
    // not pass for a match.
    EXPECT_EQ(E_FAIL, ConfigOf(filter.Get())->GetMetadata(0, &out)) << "an empty reader answers nothing, even key 0";
    // The reader is still empty here, so E_POINTER rather than E_FAIL shows that the null check
    // wins over the missing key.
    EXPECT_EQ(E_POINTER, ConfigOf(filter.Get())->GetMetadata(0, nullptr));
}

// A DV source: frame n carries timecode 00:00:10:n, recorded on 15 March 2007 at 10:00:00; from
// frame `breakAt` on a new recording, made at 11:00:00.
PushSourceConfig DvSource(long breakAt, long frames = 0) {
    PushSourceConfig c = SourceOf(DvType());
    c.bufferSize = kDvBytes;
    // breakAt is captured by value because the callback is called long after this function has
    // returned.
    c.fill = [breakAt](BYTE* data, long size, const FrameInfo& info) {
        DvFrameContent content;
        // Only the frame digit moves and it wraps at 25, so the timecode is continuous for frames
        // 0 to 24 and then falls back to 00:00:10:00. Tests that depend on continuity must stay
        // below 25 frames.
        content.timecode = {0, 0, 10, static_cast<uint8_t>(info.frameNumber % 25)};
        content.day = 15, content.month = 3, content.year = 2007;
        // The timecode runs on across the break and only the recording time jumps. With breakAt 5,
        // frame 4 says 10 h and frame 5 says 11 h, so the reader has to find the break from the
        // recording time.
        content.recordingHours = info.frameNumber >= breakAt ? 11 : 10;
        tw::test::WriteDvFrame(data, static_cast<size_t>(size), content);
    };
    c.frameCount = frames;
    return c;
}

TEST(MetadataReader, DvFramesPassUnchangedAndAreAnsweredByStartTime) {
    FilterGraph3 g(CLSID_MDR, DvSource(5));
    ASSERT_EQ(S_OK, g.Connect());
    // A DV connection leaves the filter with its input and output only; the third pin belongs to
    // MPEG-2 input. Each pass of the loop releases the pin fetched before it.
    ASSERT_EQ(2, [&] {
        ComPtr<IEnumPins> pins;
        g.filter->EnumPins(pins.ReleaseAndGetAddressOf());
        int n = 0;
        ComPtr<IPin> pin;
        while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) ++n;
        return n;
    }());
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    // Twelve frames are two more than the reader keeps, so the records of frames 0 and 1 are
    // pushed out while those of 2 to 11 remain.
    g.PushAndWait(12);
    const std::vector<RecordedSample> got = g.sink->Samples();
    ASSERT_EQ(12u, got.size());
    ComPtr<IMDRConfig> config = ConfigOf(g.filter.Get());
    for (long n = 0; n < 12; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(got[n].hasStart);
        EXPECT_EQ(n * kFrame, got[n].start);
        std::vector<BYTE> expected(kDvBytes);
        // The expected bytes come from a fresh source with the same break position. The fill
        // depends on the frame number alone, so calling it again for frame n rebuilds exactly what
        // was pushed.
        DvSource(5).fill(expected.data(), kDvBytes, {n, n * kFrame, (n + 1) * kFrame, true});
        EXPECT_TRUE(got[n].bytes == expected) << "the frame passes byte for byte";
        FrameMetadata m{};
        const HRESULT hr = config->GetMetadata(n * kFrame, &m);
        if (n < 2) {
            EXPECT_EQ(E_FAIL, hr) << "only the newest ten frames are kept";
            continue;
        }
        ASSERT_EQ(S_OK, hr);
        EXPECT_EQ(n * kFrame, m.Key);
        EXPECT_EQ(15, m.Day);
        EXPECT_EQ(3, m.Month);
        EXPECT_EQ(2007, m.Year);
        EXPECT_EQ(n, m.TimecodeFrames);
        EXPECT_EQ(10, m.TimecodeSeconds);
        EXPECT_EQ(n >= 5 ? 11 : 10, m.RecordingHours);
        // The flag marks just the first frame of the new recording. Frame 6 also says 11 h, but so
        // does frame 5 before it, so it is no break.
        EXPECT_EQ(n == 5 ? 1 : 0, m.RecordingBreak);
    }
    FrameMetadata m{};
    EXPECT_EQ(E_FAIL, config->GetMetadata(kFrame / 2, &m)) << "start times match exactly";
}

TEST(MetadataReader, NoBreakIsReportedAcrossAStop) {
    // The tape goes on where it stopped while the source counts its frames from 0 again.
    PushSourceConfig c = DvSource(3);
    // The counter is held by shared pointer so that every copy of the callback advances the same
    // tape position, and so that it survives the stop in the middle of the test.
    auto tapeFrame = std::make_shared<long>(0);
    auto fill = c.fill;
    c.fill = [fill, tapeFrame](BYTE* data, long size, const FrameInfo& info) {
        // The frame info is copied and only its number replaced; the source's own numbering stays
        // as it is, while the picture content follows the tape.
        FrameInfo onTape = info;
        onTape.frameNumber = (*tapeFrame)++;
        fill(data, size, onTape);
    };
    FilterGraph3 g(CLSID_MDR, c);
    ASSERT_EQ(S_OK, g.Connect());
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    g.PushAndWait(3);  // tape frames 0..2, recorded at 10:00
    ASSERT_TRUE(SUCCEEDED(g.control->Stop()));
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    g.PushAndWait(2);  // tape frame 3 (11:00, the next timecode) is the first after the stop
    const std::vector<RecordedSample> got = g.sink->Samples();
    FrameMetadata m{};
    // Three samples came before the stop, so index 3 is the first one after it. Its key is taken
    // from the delivered sample, because the source counts from 0 again after the restart.
    ASSERT_EQ(S_OK, ConfigOf(g.filter.Get())->GetMetadata(got[3].start, &m));
    // Timecode frame 3 proves that the answer is the record made after the stop and not one left
    // from the first run, whose frames carry 0 to 2.
    EXPECT_EQ(3, m.TimecodeFrames);
    EXPECT_EQ(11, m.RecordingHours);
    // Tape frame 3 jumps from 10 h to 11 h, which would be flagged in a continuous run as frame 5
    // is in the test above. The stop in between makes the reader forget the frame it would compare
    // with.
    EXPECT_EQ(0, m.RecordingBreak);
}

TEST(MetadataReader, FramesWithoutAllThreePacksGiveNoRecord) {
    PushSourceConfig c = DvSource(100);
    c.fill = [](BYTE* data, long size, const FrameInfo& info) {
        DvFrameContent content;
        // Even frames carry the date and odd ones lack it, so frame 2 must have a record and frame
        // 3 none.
        content.withDate = info.frameNumber % 2 == 0;
        tw::test::WriteDvFrame(data, static_cast<size_t>(size), content);
    };
    FilterGraph3 g(CLSID_MDR, c);
    ASSERT_EQ(S_OK, g.Connect());
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    g.PushAndWait(4);
    ComPtr<IMDRConfig> config = ConfigOf(g.filter.Get());
    FrameMetadata m{};
    EXPECT_EQ(S_OK, config->GetMetadata(2 * kFrame, &m));
    EXPECT_EQ(E_FAIL, config->GetMetadata(3 * kFrame, &m));
    EXPECT_EQ(4u, g.sink->SampleCount()) << "frames without metadata still pass";
}

// MPEG-2 samples, one picture header each, from a script of pictures.
PushSourceConfig PesSource(std::vector<tw::test::PesPicture> script) {
    PushSourceConfig c = SourceOf(PesType());
    c.bufferSize = 4096;
    // The samples arrive without times, so the times seen at the sink can only come from the
    // reader.
    c.timeStamps = TimeStamps::Untimed;
    // Both callbacks below need the prepared samples after this function returns, so they share
    // ownership of one list.
    auto samples = std::make_shared<std::vector<std::vector<uint8_t>>>();
    for (const auto& p : script) samples->push_back(tw::test::MakePesSample(p, 64));
    c.fill = [samples](BYTE* data, long size, const FrameInfo& info) {
        // The script repeats from its start when more frames are pushed than it has entries. An
        // empty script would divide by zero.
        const auto& s = (*samples)[static_cast<size_t>(info.frameNumber) % samples->size()];
        std::memcpy(data, s.data(), std::min<size_t>(s.size(), static_cast<size_t>(size)));
    };
    // The source's buffer is 4096 bytes but a scripted sample is shorter. Without its true length
    // set here, leftover buffer bytes would be passed on as stream data.
    c.beforeDeliver = [samples](IMediaSample* sample, const FrameInfo& info) {
        sample->SetActualDataLength(static_cast<long>((*samples)[static_cast<size_t>(info.frameNumber) % samples->size()].size()));
    };
    return c;
}

int PinCount(IBaseFilter* filter, std::wstring* third = nullptr) {
    ComPtr<IEnumPins> pins;
    filter->EnumPins(pins.ReleaseAndGetAddressOf());
    int n = 0;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        // The name is written only when a third pin exists; otherwise the caller's string keeps
        // its old content.
        if (++n == 3 && third) {
            PIN_INFO info{};
            pin->QueryPinInfo(&info);
            // QueryPinInfo hands out a reference on the owning filter, which has to be released or
            // the filter would never be destroyed.
            if (info.pFilter) info.pFilter->Release();
            *third = info.achName;
        }
    }
    return n;
}

TEST(MetadataReader, Mpeg2PicturesGetTimesFromTheirTemporalReference) {
    tw::test::PesPicture beforeHeader;
    beforeHeader.withSequenceHeader = false;
    tw::test::PesPicture first;  // sequence header (25 fps), I picture r = 0
    tw::test::PesPicture second;
    second.withSequenceHeader = false;
    second.temporalReference = 2;
    second.codingType = 2;
    // PTS ticks run at 90 kHz, so 7200 ticks are 80 ms, two frames at 25 fps, in step with the
    // temporal reference of 2.
    second.pts = 90000 + 7200;
    tw::test::PesPicture noPicture;
    noPicture.withSequenceHeader = false;
    noPicture.withPicture = false;
    // The order matters: the first sample comes before any sequence header, so no frame rate is
    // known yet. Only the second brings one, and the later samples rely on it.
    FilterGraph3 g(CLSID_MDR, PesSource({beforeHeader, first, second, noPicture}));
    ASSERT_EQ(2, PinCount(g.filter.Get()));
    ASSERT_EQ(S_OK, g.Connect());
    std::wstring third;
    EXPECT_EQ(3, PinCount(g.filter.Get(), &third));
    EXPECT_EQ(L"Aux", third);
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    // Four pushes lead to only three deliveries, so the samples are pushed one by one and the wait
    // is for three at the sink.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(S_OK, g.source->Pin()->PushFrame());
    ASSERT_TRUE(g.sink->WaitForSamples(3, 5000));
    const std::vector<RecordedSample> got = g.sink->Samples();
    ASSERT_EQ(3u, got.size()) << "the sample before any sequence header is not delivered";
    EXPECT_TRUE(got[0].hasStart);
    // The expected starts follow (r + 1) * 400000: r = 0 gives 400000 and r = 2 gives 1200000.
    // Each stop lies one frame of 400000 after its start.
    EXPECT_EQ(400000, got[0].start);
    EXPECT_EQ(800000, got[0].stop);
    EXPECT_EQ(1200000, got[1].start);
    EXPECT_EQ(1600000, got[1].stop);
    EXPECT_FALSE(got[2].hasStart) << "a sample without a picture loses its times";
    g.control->Stop();
    // Disconnect frees one side of a connection only, so both pins are disconnected in turn. The
    // graph is stopped first because pins refuse to disconnect while running. Once the input is
    // free, the "Aux" pin goes away again.
    ASSERT_EQ(S_OK, g.graph->Disconnect(g.source->Pin()));
    ASSERT_EQ(S_OK, g.graph->Disconnect(PinOf(g.filter.Get(), PINDIR_INPUT).Get()));
    EXPECT_EQ(2, PinCount(g.filter.Get()));
}

TEST(MetadataReader, AuxiliaryPacketsGiveMpeg2PicturesTheirMetadata) {
    FilterGraph3 g(CLSID_MDR, PesSource({tw::test::PesPicture{}}));
    ASSERT_EQ(S_OK, g.Connect());
    // A second source for the "Aux" pin: auxiliary packets 1 s and just over 1 s from the PTS.
    PushSourceConfig auxConfig = SourceOf(PesType());
    auxConfig.bufferSize = 256;
    auxConfig.timeStamps = TimeStamps::Untimed;
    auxConfig.fill = [](BYTE* data, long, const FrameInfo& info) {
        tw::test::AuxPacket a;
        // The picture has PTS 90000. The first packet is thus 90001 ticks away and the later ones
        // 90000, exactly one second, which puts the two on either side of the limit.
        a.timeStamp = info.frameNumber == 0 ? 180001 : 180000;
        // The frame digit is 4 in the first packet and 5 in the second, so the value read back
        // tells which packet was used.
        a.timecode = {1, 2, 3, static_cast<uint8_t>(4 + info.frameNumber)};
        a.recordingHours = 12;
        const auto b = tw::test::MakeAuxPacket(a);
        std::memcpy(data, b.data(), b.size());
    };
    auxConfig.dataLength = 128;
    ComPtr<PushSourceFilter> aux = ComPtr<PushSourceFilter>::Adopt(PushSourceFilter::Create(auxConfig));
    ASSERT_EQ(S_OK, g.graph->AddFilter(aux.Get(), L"Aux source"));
    ComPtr<IPin> auxPin;
    ASSERT_EQ(S_OK, g.filter->FindPin(L"Aux", auxPin.ReleaseAndGetAddressOf()));
    // The "Aux" pin exists only after the main input has been connected as MPEG-2, so this
    // connection must follow g.Connect(). ConnectDirect keeps the graph from inserting other
    // filters.
    ASSERT_EQ(S_OK, g.graph->ConnectDirect(aux->Pin(), auxPin.Get(), nullptr));
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    ASSERT_EQ(S_OK, aux->Pin()->PushFrame());
    g.PushAndWait(1);  // the picture: start 400000, PTS 90000
    ComPtr<IMDRConfig> config = ConfigOf(g.filter.Get());
    FrameMetadata m{};
    EXPECT_EQ(E_FAIL, config->GetMetadata(400000, &m)) << "90001 ticks away";
    // This packet arrives after the picture was delivered and still answers for it, so a picture
    // without a match is not given up for good.
    ASSERT_EQ(S_OK, aux->Pin()->PushFrame());
    ASSERT_EQ(S_OK, config->GetMetadata(400000, &m)) << "90000 ticks away";
    EXPECT_EQ(400000, m.Key);
    EXPECT_EQ(5, m.TimecodeFrames);
    EXPECT_EQ(1, m.TimecodeHours);
    EXPECT_EQ(12, m.RecordingHours);
    EXPECT_EQ(0, m.Day);
    g.control->Stop();
    g.graph->RemoveFilter(aux.Get());
}

}  // namespace
}  // namespace twtest
