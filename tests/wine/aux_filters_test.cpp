// The Audio Slaving and Enforce Format filters, from the library file and in Wine's graphs, and the
// creation functions of the class table.
#include "aux_graph.h"
#include "filters/audio_slaving/audio_slaving_filter.h"
#include "filters/capture/tw_filter.h"
#include "filters/enforce_format/enforce_format_filter.h"
#include "filters/sample_buffer/media_sample_buffer.h"
#include "shared/eff_config.h"
#include "shared/tw_guids.h"

namespace twtest {
namespace {

const DWORD kYuy2 = MAKEFOURCC('Y', 'U', 'Y', '2');

// Asks the pin directly, so no graph or connection is needed for a verdict on a type.
HRESULT InputAccepts(IBaseFilter* filter, const AM_MEDIA_TYPE& type) {
    return PinOf(filter, PINDIR_INPUT)->QueryAccept(&type);
}

struct TypeCase {
    const char* name;
    CMediaType type;
    HRESULT expected;  // of QueryAccept: S_OK or S_FALSE
};

// The checks are EXPECT, so one wrong answer does not hide the cases after it, and the name tells
// which row failed.
void ExpectAnswers(IBaseFilter* filter, const std::vector<TypeCase>& cases) {
    for (const TypeCase& c : cases) EXPECT_EQ(c.expected, InputAccepts(filter, c.type)) << c.name;
}

TEST(AudioSlaving, AcceptsOnlyPcmInTheAudioMajorType) {
    ComPtr<IBaseFilter> filter = TwCreate<IBaseFilter>(CLSID_TSR);
    ASSERT_TRUE(filter);
    // The second and third rows change one GUID of the accepted type, which shows that the major
    // type and the subtype are checked separately.
    ExpectAnswers(filter.Get(), {
                                    {"audio PCM", PcmType(), S_OK},
                                    {"8-bit PCM in the stream type", PcmType(4096, MEDIATYPE_Stream), S_FALSE},
                                    {"compressed audio", PcmType(4096, MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1Payload),
                                     S_FALSE},
                                    {"video", Yuy2(), S_FALSE},
                                });
}

TEST(AudioSlaving, PassesPcmByteForByteWithItsTimesRemoved) {
    PushSourceConfig source = SourceOf(PcmType());
    source.beforeDeliver = [](IMediaSample* s, const FrameInfo& info) {
        // A sample of 4096 bytes holds 1024 blocks of 4 bytes, so frame 2 gets the media time 2048
        // to 3072. Without these times the check for their removal would pass for a filter that
        // does nothing.
        LONGLONG m0 = info.frameNumber * 1024, m1 = m0 + 1024;
        s->SetMediaTime(&m0, &m1);
    };
    FilterGraph3 g(CLSID_TSR, source);
    ASSERT_EQ(S_OK, g.Connect());
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    g.PushAndWait(3);

    std::vector<RecordedSample> got = g.sink->Samples();
    // The comparison says nothing about how many samples came; PushAndWait has already waited for
    // the three.
    ExpectPositionPattern(got, 4096);
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(got[i].hasStart);
        EXPECT_FALSE(got[i].hasMediaTime);
    }
}

// One creation function and one failure policy for every filter of the class table: no object
// without a result pointer, and a made object reports nothing.
TEST(ClassTable, EveryCreationFunctionMakesNoObjectWithoutAResultPointer) {
    // One row per creation function, so that a new filter is covered by adding a line to the
    // table.
    struct Creator {
        const char* name;
        LPFNNewCOMObject create;
        bool makeOne;  // the capture filter's object reads and writes the shared settings key
    };
    const Creator creators[] = {{"capture filter", CTW::CreateInstance, false},
                                {"Enforce Format", CEFF::CreateInstance, true},
                                {"Audio Slaving", CTSR::CreateInstance, true},
                                {"Media Sample Buffer", CMSB::CreateInstance, true}};
    for (const Creator& c : creators) {
        SCOPED_TRACE(c.name);
        // With neither an owner nor a result pointer, the function has nowhere to report an error
        // and has to answer null.
        EXPECT_EQ(nullptr, c.create(nullptr, nullptr));
        // The row that must not touch the shared settings ends here, after the check that creates
        // no object.
        if (!c.makeOne) continue;
        HRESULT hr = S_OK;
        CUnknown* made = c.create(nullptr, &hr);
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(S_OK, hr);
        // No interface was asked for, so no reference is held on the object; it is deleted
        // directly, since Release would have no AddRef to match.
        delete made;
    }
}

// Builds the type with the longer VIDEOINFOHEADER2 block. The size, bit depth and compression are
// parameters because these are the values the filter compares.
CMediaType VideoInfo2(LONG width, LONG height, WORD bits, DWORD compression, const GUID& subtype) {
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo2);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER2*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = width;
    vih->bmiHeader.biHeight = height;
    vih->bmiHeader.biBitCount = bits;
    vih->bmiHeader.biCompression = compression;
    return mt;
}

// Takes the type by value, so the caller's type keeps its own major type and can serve for further
// cases.
CMediaType WithMajor(CMediaType mt, const GUID& major) {
    mt.SetType(&major);
    return mt;
}

// The same type with its format block cut to length bytes (0: none at all).
CMediaType Truncated(const CMediaType& mt, ULONG length) {
    CMediaType cut = mt;
    if (length == 0) {
        cut.ResetFormatBuffer();
        // The type still names its format, so the missing block alone has to cause the refusal.
        cut.SetFormatType(mt.FormatType());
    } else {
        // The leading bytes are kept and the stated length shrinks with the block, so a reader can
        // notice the cut from the length.
        cut.ReallocFormatBuffer(length);
    }
    return cut;
}

void ExpectFormat(IEFFConfig* config, int width, int height, int bitCount, DWORD compression) {
    // The starting values match no expected format, so an output that GetFormat leaves unwritten
    // shows up as a mismatch.
    int w = -1, h = -1, bits = -1;
    DWORD c = 0xFFFFFFFF;
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(S_OK, config->GetFormat(&w, &h, &bits, &c));
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
    EXPECT_EQ(bitCount, bits);
    EXPECT_EQ(compression, c);
}

TEST(EnforceFormat, DefaultsAcceptOnly640x480Rgb32) {
    ComPtr<IEFFConfig> config = TwCreate<IEFFConfig>(CLSID_EFF);
    ASSERT_TRUE(config);
    ExpectFormat(config.Get(), 640, 480, 32, 0);
    int h = 0, bits = 0;
    DWORD compression = 0;
    // A single missing output pointer is enough for E_POINTER, even though the other three are
    // valid.
    EXPECT_EQ(E_POINTER, config->GetFormat(nullptr, &h, &bits, &compression));

    ComPtr<IBaseFilter> filter;
    // Both interfaces belong to one object, so the answers below come from the filter whose
    // defaults were just read.
    ASSERT_EQ(S_OK, config->QueryInterface(__uuidof(IBaseFilter), filter.AsVoidOut()));
    const CMediaType rgb = Rgb32(640, 480);
    // The height is compared with its sign, so -480 is refused although the picture has as many
    // lines. The subtype is not compared: GUID_NULL passes, while RGB32 with a YUY2 compression
    // field does not.
    ExpectAnswers(filter.Get(), {
                                    {"640x480 RGB32", rgb, S_OK},
                                    {"interleaved major type", WithMajor(rgb, MEDIATYPE_Interleaved), S_OK},
                                    {"any subtype", VideoInfo2(640, 480, 32, BI_RGB, GUID_NULL), S_OK},
                                    {"top-down", Rgb32(640, -480), S_FALSE},
                                    {"24 bits", MakeVideoType(MEDIASUBTYPE_RGB24, 640, 480, 24, BI_RGB), S_FALSE},
                                    {"720 wide", Rgb32(720, 480), S_FALSE},
                                    {"YUY2 compression", MakeVideoType(MEDIASUBTYPE_RGB32, 640, 480, 32, kYuy2),
                                     S_FALSE},
                                    {"audio major type", WithMajor(rgb, MEDIATYPE_Audio), S_FALSE},
                                });
}

TEST(EnforceFormat, RefusesMalformedFormatBlocksWithoutReadingThem) {
    ComPtr<IBaseFilter> filter = TwCreate<IBaseFilter>(CLSID_EFF);
    ASSERT_TRUE(filter);
    const CMediaType rgb = Rgb32(640, 480);
    // The complete type of the longer kind is itself accepted below, so the refusal of its cut
    // copy is due to the length.
    const CMediaType rgb2 = VideoInfo2(640, 480, 32, BI_RGB, MEDIASUBTYPE_RGB32);
    CMediaType noFormatType = rgb;
    noFormatType.SetFormatType(&FORMAT_None);
    // One byte short is the tightest case: a length check that is off by one would let it through.
    // The complete VIDEOINFOHEADER2 shows that the filter does not refuse that kind altogether.
    ExpectAnswers(filter.Get(), {
                                    {"no format block", Truncated(rgb, 0), S_FALSE},
                                    {"VIDEOINFOHEADER cut short", Truncated(rgb, sizeof(VIDEOINFOHEADER) - 1), S_FALSE},
                                    {"VIDEOINFOHEADER2 cut short", Truncated(rgb2, sizeof(VIDEOINFOHEADER2) - 1),
                                     S_FALSE},
                                    {"complete VIDEOINFOHEADER2", rgb2, S_OK},
                                    {"no format type", noFormatType, S_FALSE},
                                });
    // A VIDEOINFOHEADER block claimed to be a VIDEOINFOHEADER2 one is too short for it.
    CMediaType mislabelled = rgb;
    // The structures take 88 and 112 bytes, so reading the bitmap header at the offset of the
    // longer one would run past the block.
    mislabelled.SetFormatType(&FORMAT_VideoInfo2);
    EXPECT_EQ(S_FALSE, InputAccepts(filter.Get(), mislabelled));
}

TEST(EnforceFormat, ConfiguredFormatAppliesToLaterTypesOnly) {
    FilterGraph3 g(CLSID_EFF, SourceOf(Rgb32(640, 480)));
    ComPtr<IEFFConfig> config;
    ASSERT_EQ(S_OK, g.filter->QueryInterface(__uuidof(IEFFConfig), config.AsVoidOut()));
    // Connected with the default format first, so that SetFormat meets an existing connection.
    ASSERT_EQ(S_OK, g.Connect());

    // Set while connected: stored, the connection stays and frames pass untouched.
    ASSERT_EQ(S_OK, config->SetFormat(720, 576, 16, kYuy2));
    // The new values can be read back at once, though the running connection still carries 640x480
    // RGB32.
    ExpectFormat(config.Get(), 720, 576, 16, kYuy2);
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    g.PushAndWait(2);
    std::vector<RecordedSample> got = g.sink->Samples();
    // The samples keep the old size of 640 * 480 * 4 = 1228800 bytes; a frame of the new format
    // would have 720 * 576 * 2 = 829440.
    ExpectPositionPattern(got, 640 * 480 * 4);
    EXPECT_TRUE(got[1].hasStart);
    // The second frame starts at 400000 units of 100 ns, or 40 ms: unlike Audio Slaving, this
    // filter leaves the time stamps on.
    EXPECT_EQ(400000, got[1].start);
    ASSERT_TRUE(SUCCEEDED(g.control->Stop()));

    // Types offered from now on meet the new format (the sink downstream accepts everything).
    ExpectAnswers(g.filter.Get(), {
                                      {"720x576 YUY2, VIDEOINFOHEADER2, no subtype",
                                       VideoInfo2(720, 576, 16, kYuy2, GUID_NULL), S_OK},
                                      {"height -576", VideoInfo2(720, -576, 16, kYuy2, GUID_NULL), S_FALSE},
                                      {"the old default", Rgb32(640, 480), S_FALSE},
                                  });
}

}  // namespace
}  // namespace twtest
