// What the capture filter's pins accept and offer: input types, output types for every layout and
// colour space, IAMStreamConfig, IKsPropertySet and the pages of the output pin.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "shared/tw_guids.h"
#include "support/test_stream.h"
#include "stereo_graph.h"

#include <ks.h>
#include <ksmedia.h>

namespace twtest {
namespace {

// Passes for any failure HRESULT. S_FALSE counts as success here, so a mere refusal answered with
// S_FALSE would not satisfy it.
#define EXPECT_FAILED(expr) EXPECT_TRUE(FAILED(expr)) << #expr

// FOURCCMap puts the four characters into Data1 and fills the rest of the GUID with the fixed tail
// shared by FourCC subtypes.
const GUID kHdyc = FOURCCMap(MAKEFOURCC('H', 'D', 'Y', 'C'));

// Each case starts from the type the filter is configured for and alters it, so the expected
// answer can be put down to that change.
struct InputCase {
    const char* name;
    int colorspace;  // configured, with an eye of 640 x 480
    std::function<void(CMediaType&)> change;  // applied to the configured eye type
    bool accepted;
};

// Printed in test names and failure messages.
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

// Points into the format block of a type that must hold a VIDEOINFOHEADER; neither the format type
// nor the length is checked. After ToVideoInfo2 the bitmap header lies further back, so use
// AnyHeader there. Reallocating the format buffer leaves the pointer dangling.
BITMAPINFOHEADER* Header(CMediaType& mt) { return &reinterpret_cast<VIDEOINFOHEADER*>(mt.Format())->bmiHeader; }

// The inputs take exactly one picture geometry: a two-pixel difference is refused, and so is -480,
// the same height stored top-down. "Output 1" is looser on both points, see the OutputAcceptance
// cases.
const InputCase kInputCases[] = {
    {"ExactUyvy", TWColorspace_UYVY, [](CMediaType&) {}, true},
    {"ExactUyvyVideoInfo2", TWColorspace_UYVY, [](CMediaType& mt) { ToVideoInfo2(mt); }, true},
    {"WiderRefused", TWColorspace_UYVY, [](CMediaType& mt) { Header(mt)->biWidth = 642; }, false},
    {"TallerRefused", TWColorspace_UYVY, [](CMediaType& mt) { Header(mt)->biHeight = 482; }, false},
    {"TopDownRefused", TWColorspace_UYVY, [](CMediaType& mt) { Header(mt)->biHeight = -480; }, false},
    {"BitCountRefused", TWColorspace_UYVY, [](CMediaType& mt) { Header(mt)->biBitCount = 24; }, false},
    {"OtherSubtypeRefused", TWColorspace_UYVY, [](CMediaType& mt) { mt.SetSubtype(&MEDIASUBTYPE_YUY2); }, false},
    {"AudioRefused", TWColorspace_UYVY, [](CMediaType& mt) { mt.SetType(&MEDIATYPE_Audio); }, false},
    {"OtherFormatRefused", TWColorspace_UYVY, [](CMediaType& mt) { mt.SetFormatType(&FORMAT_WaveFormatEx); }, false},
    {"ShortFormatRefused", TWColorspace_UYVY, [](CMediaType& mt) { mt.ReallocFormatBuffer(sizeof(VIDEOINFOHEADER) - 1); },
     false},
    {"ShortVideoInfo2Refused", TWColorspace_UYVY,
     [](CMediaType& mt) {
         // The conversion comes first because it reads a complete VIDEOINFOHEADER and allocates
         // the full new block. Cutting 4 bytes leaves 108 of 112, still more than the 88 of a
         // VIDEOINFOHEADER, so a length check against the smaller structure would wrongly let this
         // type through.
         ToVideoInfo2(mt);
         mt.ReallocFormatBuffer(sizeof(VIDEOINFOHEADER2) - 4);
     },
     false},
    {"NoFormatRefused", TWColorspace_UYVY, [](CMediaType& mt) { mt.ResetFormatBuffer(); }, false},
    {"Yuy2", TWColorspace_YUY2, [](CMediaType&) {}, true},
    {"HdycRefusesUyvy", TWColorspace_HDYC, [](CMediaType& mt) { mt.SetSubtype(&MEDIASUBTYPE_UYVY); }, false},
    {"HdycComparesOnlyFourCC", TWColorspace_HDYC,
     [](CMediaType& mt) {
         // The FourCC sits in Data1 and stays intact. Data2 and the last byte of Data4 no longer
         // match the standard tail, yet the type must be accepted.
         GUID odd = kHdyc;
         odd.Data2 = 0x1234;
         odd.Data4[7] = 0x55;
         mt.SetSubtype(&odd);
     },
     true},
    {"Rgb24", TWColorspace_RGB24, [](CMediaType&) {}, true},
    {"Rgb32", TWColorspace_RGB32, [](CMediaType&) {}, true},
    {"Rgb32RefusesRgb24", TWColorspace_RGB32,
     [](CMediaType& mt) {
         // Only the subtype differs from the configured RGB32 type. The bit count is held at 32,
         // so a check of the bit count alone would not catch this case.
         mt.SetSubtype(&MEDIASUBTYPE_RGB24);
         Header(mt)->biBitCount = 32;
     },
     false},
};

class InputAcceptance : public ::testing::TestWithParam<InputCase> {};

// SetFormat takes the size of one eye, not of the combined picture, so the inputs expect 640 x 480
// although the side-by-side output is 1280 wide. QueryAccept needs no connection and reports a
// refusal as S_FALSE, not as a failure code.
TEST_P(InputAcceptance, BothInputsAnswerAlike) {
    const InputCase& c = GetParam();
    CaptureFilter tw;
    ASSERT_EQ(tw.SetFormat(640, 480, c.colorspace, TWLayout_SideBySideRF), S_OK);
    CMediaType mt = EyeType(c.colorspace, 640, 480);
    c.change(mt);
    for (const wchar_t* pin : {L"Input 1", L"Input 2"}) {
        EXPECT_EQ(tw.Pin(pin)->QueryAccept(&mt), c.accepted ? S_OK : S_FALSE) << c.name;
    }
}

// The case name becomes part of the test name, so it must be unique within the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Types, InputAcceptance, ::testing::ValuesIn(kInputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "Input 2" can connect only once "Input 1" is connected. Build() is not called, so there is no
// filter graph and the pins are joined directly.
TEST(InputConnection, Input2RefusedBeforeInput1) {
    StereoGraphConfig config;
    StereoGraph g(config);
    ASSERT_EQ(g.tw.SetFormat(config.width, config.height, config.colorspace, config.layout), S_OK);
    CMediaType eye = EyeType(config.colorspace, config.width, config.height);
    // Calling ReceiveConnection directly shows the filter's own code, E_FAIL. The full Connect
    // from the source side is only required to fail, with whatever code it reports.
    EXPECT_EQ(g.tw.Pin(L"Input 2")->ReceiveConnection(g.sources[1]->Pin(), &eye), E_FAIL);
    EXPECT_FAILED(g.sources[1]->Pin()->Connect(g.tw.Pin(L"Input 2"), nullptr));
    EXPECT_EQ(g.sources[0]->Pin()->Connect(g.tw.Pin(L"Input 1"), nullptr), S_OK);
    EXPECT_EQ(g.sources[1]->Pin()->Connect(g.tw.Pin(L"Input 2"), nullptr), S_OK);
    // Disconnect releases one end only, so both pins of each pair are told. The destructor of
    // StereoGraph does nothing without a graph, which leaves this to the test. The order is the
    // reverse of connecting.
    g.sources[1]->Pin()->Disconnect();
    g.tw.Pin(L"Input 2")->Disconnect();
    g.sources[0]->Pin()->Disconnect();
    g.tw.Pin(L"Input 1")->Disconnect();
}

// Offered types of "Output 1".
std::vector<CMediaType> OfferedTypes(IPin* pin) {
    std::vector<CMediaType> types;
    ComPtr<IEnumMediaTypes> e;
    EXPECT_EQ(pin->EnumMediaTypes(e.ReleaseAndGetAddressOf()), S_OK);
    AM_MEDIA_TYPE* mt = nullptr;
    // Asking for one type at a time permits a null fetched count. If EnumMediaTypes failed, e is
    // null and the result is an empty vector, which the callers catch by checking the size.
    // CMediaType makes a deep copy, format block included, so the enumerated type can be freed at
    // once.
    while (e && e->Next(1, &mt, nullptr) == S_OK) {
        types.emplace_back(*mt);
        DeleteMediaType(mt);
    }
    return types;
}

// Picks the structure by format type, because the bitmap header sits at a different offset in
// each. Anything other than FORMAT_VideoInfo2 is read as a VIDEOINFOHEADER, so pass only these two
// kinds.
const BITMAPINFOHEADER* AnyHeader(const CMediaType& mt) {
    if (*mt.FormatType() == FORMAT_VideoInfo2) return &reinterpret_cast<VIDEOINFOHEADER2*>(mt.Format())->bmiHeader;
    return &reinterpret_cast<VIDEOINFOHEADER*>(mt.Format())->bmiHeader;
}

// The size is that of the picture on "Output 1": side by side doubles the width, over/under
// doubles the height, dual stream keeps one eye per output, and deinterlacing halves each eye's
// height.
struct OutputCase {
    int layout;
    bool deinterlace;
    LONG width, height;  // of the output, for an eye of 720 x 486
};

// Printed in test names and failure messages.
void PrintTo(const OutputCase& c, std::ostream* os) { *os << "layout " << c.layout << (c.deinterlace ? ", deinterlaced" : "") << ", " << c.width << " x " << c.height; }

class OutputFormats : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputFormats, EveryColourSpace) {
    const OutputCase& c = GetParam();
    // The three tables are indexed by the colour space number, so their order must follow the
    // TWColorspace values, and a new colour space needs an entry in each or the loop reads past
    // their ends.
    const GUID subtypes[] = {MEDIASUBTYPE_UYVY, MEDIASUBTYPE_YUY2, kHdyc, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB32};
    const DWORD compressions[] = {MAKEFOURCC('U', 'Y', 'V', 'Y'), MAKEFOURCC('Y', 'U', 'Y', '2'),
                                  MAKEFOURCC('H', 'D', 'Y', 'C'), BI_RGB, BI_RGB};
    const WORD bits[] = {16, 16, 16, 24, 32};
    for (int cs = 0; cs < TWColorspaceCount; ++cs) {
        SCOPED_TRACE(cs);
        CaptureFilter tw;
        ASSERT_EQ(tw.SetFormat(720, 486, cs, c.layout, 400000), S_OK);
        // The options are set before the types are listed, because deinterlacing changes the
        // height that the pin offers.
        ASSERT_EQ(tw.config->SetProperty(TWProperty_Options, TWOption_UseTimestamps | (c.deinterlace ? TWOption_Deinterlace : 0)),
                  S_OK);
        std::vector<CMediaType> types = OfferedTypes(tw.Pin(L"Output 1"));
        // Each subtype is offered twice, first with VIDEOINFOHEADER2 and then with
        // VIDEOINFOHEADER. HDYC adds a second pair under the UYVY subtype, so its list is HDYC,
        // HDYC, UYVY, UYVY, and the index parity below tells the format type.
        ASSERT_EQ(types.size(), cs == TWColorspace_HDYC ? 4u : 2u);
        for (size_t i = 0; i < types.size(); ++i) {
            SCOPED_TRACE(i);
            const CMediaType& mt = types[i];
            const bool uyvyOfHdyc = i >= 2;
            EXPECT_EQ(*mt.Type(), MEDIATYPE_Video);
            EXPECT_EQ(*mt.Subtype(), uyvyOfHdyc ? MEDIASUBTYPE_UYVY : subtypes[cs]);
            EXPECT_EQ(*mt.FormatType(), i % 2 == 0 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo);
            EXPECT_EQ(mt.FormatLength(), i % 2 == 0 ? sizeof(VIDEOINFOHEADER2) : sizeof(VIDEOINFOHEADER));
            const BITMAPINFOHEADER* h = AnyHeader(mt);
            EXPECT_EQ(h->biWidth, c.width);
            EXPECT_EQ(h->biHeight, c.height);
            EXPECT_EQ(h->biBitCount, bits[cs]);
            EXPECT_EQ(h->biCompression, uyvyOfHdyc ? MAKEFOURCC('U', 'Y', 'V', 'Y') : compressions[cs]);
            // Rows are rounded up to whole 32-bit units. For UYVY side by side, 1440 * 16 = 23040
            // bits give 2880 bytes a row, and 486 rows give 1399680 bytes.
            const DWORD image = (c.width * bits[cs] + 31) / 32 * 4 * c.height;
            EXPECT_EQ(h->biSizeImage, image);
            EXPECT_TRUE(mt.IsFixedSize());
            EXPECT_FALSE(mt.IsTemporalCompressed());
            EXPECT_EQ(mt.GetSampleSize(), image);
            // Both headers begin with rcSource, rcTarget, dwBitRate, dwBitErrorRate, AvgTimePerFrame.
            const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.Format());
            EXPECT_EQ(vih->rcSource.right, c.width);
            EXPECT_EQ(vih->rcTarget.bottom, c.height);
            EXPECT_EQ(vih->AvgTimePerFrame, 400000);
            // The product needs 64 bits before the division. For UYVY at 1440 x 486, 16 * 699840
            // bits a frame at 25 frames a second make 279936000. The deinterlaced cases keep the
            // frame time, so their rate falls with the height alone.
            EXPECT_EQ(vih->dwBitRate, static_cast<DWORD>(int64_t{bits[cs]} * c.width * c.height * 10000000 / 400000));
            EXPECT_EQ(tw.Pin(L"Output 1")->QueryAccept(&mt), S_OK);
        }
    }
}

// Over/under with deinterlacing ends at 2 x 243 = 486 lines, the height of a single full eye, so
// that case alone could not show that the halving and the doubling both took place; the
// side-by-side and dual-stream cases show 243.
INSTANTIATE_TEST_SUITE_P(Layouts, OutputFormats,
                         ::testing::Values(OutputCase{TWLayout_SideBySideRF, false, 1440, 486},
                                           OutputCase{TWLayout_SideBySideLF, false, 1440, 486},
                                           OutputCase{TWLayout_OverUnderRT, false, 720, 972},
                                           OutputCase{TWLayout_OverUnderLT, false, 720, 972},
                                           OutputCase{TWLayout_DualStream, false, 720, 486},
                                           // Deinterlaced halves: 486 / 2 per eye.
                                           OutputCase{TWLayout_SideBySideRF, true, 1440, 243},
                                           OutputCase{TWLayout_OverUnderLT, true, 720, 486},
                                           OutputCase{TWLayout_DualStream, true, 720, 243}),
                         [](const ::testing::TestParamInfo<OutputCase>& info) {
                           const OutputCase& c = info.param;
                           // The layout names are wide strings and are narrowed character by
                           // character, which holds only for ASCII. They also have to be valid in
                           // a test name. The suffix keeps the two runs of one layout apart.
                           std::wstring layout = TWLayoutNames[c.layout];
                           return std::string(layout.begin(), layout.end()) + (c.deinterlace ? "_Deinterlaced" : "");
                         });

TEST(OutputFormats, EnumerationEndsAndAspectRatio) {
    CaptureFilter tw;
    ASSERT_EQ(tw.SetFormat(640, 480, TWColorspace_UYVY, TWLayout_SideBySideRF, 400000), S_OK);
    std::vector<CMediaType> types = OfferedTypes(tw.Pin(L"Output 1"));
    ASSERT_EQ(types.size(), 2u);
    const auto* vih2 = reinterpret_cast<const VIDEOINFOHEADER2*>(types[0].Format());
    // The common divisor of 1280 and 480 is 160, which leaves 8 : 3. The image size below is 1280
    // * 2 * 480 = 1228800 bytes, and eight bits a byte at 25 frames a second give 245760000.
    EXPECT_EQ(vih2->dwPictAspectRatioX, 8u);  // 1280 : 480
    EXPECT_EQ(vih2->dwPictAspectRatioY, 3u);
    EXPECT_EQ(vih2->dwInterlaceFlags, 0u);
    EXPECT_EQ(vih2->bmiHeader.biSizeImage, 1228800u);
    EXPECT_EQ(vih2->dwBitRate, 245760000u);
}

// The left camera's picture aspect ratio is outside input: two large coprime numbers are reduced at
// once (Euclid's algorithm), and a ratio that no longer fits 32 bits is refused, not cut.
TEST(OutputFormats, AspectRatioOfLargeCoprimesFromTheLeftCamera) {
    struct Case {
        int layout;
        HRESULT expected;
        int x, y;
    };
    // Dual stream passes the eye's ratio on, and both terms just fit an int. Side by side would
    // double the first to 4294967294, beyond the largest int, 2147483647, and the odd second term
    // leaves no factor of two to cancel.
    const Case cases[] = {{TWLayout_DualStream, S_OK, 2147483647, 2147483629},
                          {TWLayout_SideBySideRF, E_UNEXPECTED, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        StereoGraphConfig config;
        config.layout = c.layout;
        PushSourceConfig left, right;
        // The declared ratio has nothing to do with the 16 x 4 picture, so a ratio worked out from
        // the picture size would show up as a wrong result. The right source offers a plain
        // VIDEOINFOHEADER, which has no aspect fields. As both lists are filled, StereoGraph adds
        // no default type.
        CMediaType eye = EyeType(TWColorspace_UYVY, 16, 4);
        ToVideoInfo2(eye, 2147483647u, 2147483629u);
        left.mediaTypes.push_back(eye);
        right.mediaTypes.push_back(EyeType(TWColorspace_UYVY, 16, 4));
        StereoGraph g(config, left, right);
        // The graph must connect even with the ratio that cannot be expressed; the failure shows
        // up only in GetAspectRatio, which must then leave no partial result in x and y.
        ASSERT_EQ(g.Build(), S_OK);
        int x = 0, y = 0;
        EXPECT_EQ(g.tw.config->GetAspectRatio(&x, &y), c.expected);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

struct OutputAcceptCase {
    const char* name;
    int colorspace;
    std::function<void(CMediaType&)> change;  // applied to the offered VIDEOINFOHEADER type
    bool accepted;
};

// Printed in test names and failure messages.
void PrintTo(const OutputAcceptCase& c, std::ostream* os) { *os << c.name; }

class OutputAcceptance : public ::testing::TestWithParam<OutputAcceptCase> {};

// The height must match in size, with either sign, while biWidth may exceed the picture and then
// acts as the stride. QueryAccept and IAMStreamConfig::SetFormat must agree on each type, but they
// word a refusal differently: S_FALSE against VFW_E_INVALIDMEDIATYPE.
TEST_P(OutputAcceptance, HeightByItsSizeWidthFree) {
    const OutputAcceptCase& c = GetParam();
    CaptureFilter tw;
    ASSERT_EQ(tw.SetFormat(640, 480, c.colorspace, TWLayout_SideBySideRF), S_OK);
    // EyeType builds a type of any size; here it makes the whole output picture, two eyes of 640
    // side by side.
    CMediaType mt = EyeType(c.colorspace, 1280, 480);
    c.change(mt);
    EXPECT_EQ(tw.Pin(L"Output 1")->QueryAccept(&mt), c.accepted ? S_OK : S_FALSE);
    ComPtr<IAMStreamConfig> streamConfig;
    ASSERT_EQ(tw.Pin(L"Output 1")->QueryInterface(IID_IAMStreamConfig, streamConfig.AsVoidOut()), S_OK);
    EXPECT_EQ(streamConfig->SetFormat(&mt), c.accepted ? S_OK : VFW_E_INVALIDMEDIATYPE);
}

// A stride of 1344 for a picture 1280 wide is accepted, 16386 is not. UyvyForHdyc changes the
// subtype alone and leaves the HDYC biCompression in the header, so that field must not lead to a
// refusal. ShortFormat's 40 bytes are fewer than the 88 of a VIDEOINFOHEADER.
INSTANTIATE_TEST_SUITE_P(
    Types, OutputAcceptance,
    ::testing::Values(OutputAcceptCase{"Offered", TWColorspace_UYVY, [](CMediaType&) {}, true},
                      OutputAcceptCase{"WiderStride", TWColorspace_UYVY, [](CMediaType& mt) { Header(mt)->biWidth = 1344; },
                                       true},
                      OutputAcceptCase{"StrideBeyondTheImageLimits", TWColorspace_UYVY,
                                       [](CMediaType& mt) { Header(mt)->biWidth = 16386; }, false},
                      OutputAcceptCase{"TopDown", TWColorspace_UYVY, [](CMediaType& mt) { Header(mt)->biHeight = -480; }, true},
                      OutputAcceptCase{"OtherHeight", TWColorspace_UYVY, [](CMediaType& mt) { Header(mt)->biHeight = 960; },
                                       false},
                      OutputAcceptCase{"OtherBitCount", TWColorspace_UYVY, [](CMediaType& mt) { Header(mt)->biBitCount = 32; },
                                       false},
                      OutputAcceptCase{"UyvyForHdyc", TWColorspace_HDYC, [](CMediaType& mt) { mt.SetSubtype(&MEDIASUBTYPE_UYVY); },
                                       true},
                      OutputAcceptCase{"Yuy2ForUyvy", TWColorspace_UYVY, [](CMediaType& mt) { mt.SetSubtype(&MEDIASUBTYPE_YUY2); },
                                       false},
                      OutputAcceptCase{"ShortFormat", TWColorspace_UYVY,
                                       [](CMediaType& mt) { mt.ReallocFormatBuffer(40); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each test gets a fresh filter set to over/under, so the output is 640 x 960. No devices are set
// at this point; tests that need a configured filter call Configure() first.
class StreamConfig : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(tw.SetFormat(640, 480, TWColorspace_UYVY, TWLayout_OverUnderLT, 333667), S_OK);
        ASSERT_EQ(tw.Pin(L"Output 1")->QueryInterface(IID_IAMStreamConfig, streamConfig.AsVoidOut()), S_OK);
    }
    void Configure() { ASSERT_EQ(tw.config->SetDevices(L"@device:test:left", L"@device:test:right"), S_OK); }

    CaptureFilter tw;
    // Declared after tw and therefore destroyed before it, so the pin's interface is released
    // before the filter itself.
    ComPtr<IAMStreamConfig> streamConfig;
};

// One empty device name is enough to count as unconfigured. The count starts at -1 so that a 0
// really was written. The structure size is reported all the same; 128 is
// sizeof(VIDEO_STREAM_CONFIG_CAPS).
TEST_F(StreamConfig, UnconfiguredHasNoCapability) {
    ASSERT_EQ(tw.config->SetDevices(L"@device:test:left", L""), S_OK);
    int count = -1, size = 0;
    EXPECT_EQ(streamConfig->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(size, 128);
    AM_MEDIA_TYPE* mt = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps;
    EXPECT_EQ(streamConfig->GetStreamCaps(0, &mt, reinterpret_cast<BYTE*>(&caps)), E_UNEXPECTED);
    EXPECT_EQ(streamConfig->GetFormat(&mt), E_UNEXPECTED);
    EXPECT_EQ(streamConfig->GetNumberOfCapabilities(nullptr, &size), E_POINTER);
}

TEST_F(StreamConfig, OneCapabilityOfTheConfiguredFormat) {
    Configure();
    int count = 0, size = 0;
    EXPECT_EQ(streamConfig->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(count, 1);
    AM_MEDIA_TYPE* mt = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps;
    // The fill makes a field that GetStreamCaps leaves unwritten fail the checks for zero below.
    memset(&caps, 0xCC, sizeof(caps));
    ASSERT_EQ(streamConfig->GetStreamCaps(0, &mt, reinterpret_cast<BYTE*>(&caps)), S_OK);
    ASSERT_TRUE(mt);
    EXPECT_EQ(mt->formattype, FORMAT_VideoInfo2);
    EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER2*>(mt->pbFormat)->bmiHeader.biHeight, 960);
    DeleteMediaType(mt);
    // The caps name FORMAT_VideoInfo although the media type returned beside them uses
    // FORMAT_VideoInfo2.
    EXPECT_EQ(caps.guid, FORMAT_VideoInfo);
    EXPECT_EQ(caps.VideoStandard, 0u);
    // All ranges collapse to the one configured size, 640 x 2 * 480, and the two frame intervals
    // to the configured frame time: nothing can be negotiated through the caps.
    for (SIZE s : {caps.InputSize, caps.MinCroppingSize, caps.MaxCroppingSize, caps.MinOutputSize, caps.MaxOutputSize}) {
        EXPECT_EQ(s.cx, 640);
        EXPECT_EQ(s.cy, 960);
    }
    EXPECT_EQ(caps.CropGranularityX, 0);
    EXPECT_EQ(caps.OutputGranularityY, 0);
    EXPECT_EQ(caps.MinFrameInterval, 333667);
    EXPECT_EQ(caps.MaxFrameInterval, 333667);
    EXPECT_EQ(caps.MinBitsPerSecond, 0);
    EXPECT_EQ(caps.MaxBitsPerSecond, 0);

    // An index past the end is S_FALSE, which tells a caller counting upwards to stop, while a
    // negative one is an error.
    EXPECT_EQ(streamConfig->GetStreamCaps(1, &mt, reinterpret_cast<BYTE*>(&caps)), S_FALSE);
    EXPECT_EQ(streamConfig->GetStreamCaps(-1, &mt, reinterpret_cast<BYTE*>(&caps)), E_INVALIDARG);
    EXPECT_EQ(streamConfig->GetStreamCaps(0, nullptr, reinterpret_cast<BYTE*>(&caps)), E_POINTER);
}

TEST_F(StreamConfig, GetFormatUnconnectedIsTheFirstOffer) {
    Configure();
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(streamConfig->GetFormat(&mt), S_OK);
    ASSERT_TRUE(mt);
    EXPECT_EQ(mt->subtype, MEDIASUBTYPE_UYVY);
    EXPECT_EQ(mt->formattype, FORMAT_VideoInfo2);
    DeleteMediaType(mt);
    EXPECT_EQ(streamConfig->GetFormat(nullptr), E_POINTER);
}

// A colour space outside the list is stored but offers no type: the failure comes alone, with no
// type for the caller to free.
TEST_F(StreamConfig, GetFormatWithoutAnOfferHandsOutNoType) {
    Configure();
    ASSERT_EQ(tw.SetFormat(640, 480, 9, TWLayout_OverUnderLT, 333667), S_OK);
    // A non-null start value proves that GetFormat clears the pointer itself on failure.
    AM_MEDIA_TYPE* mt = reinterpret_cast<AM_MEDIA_TYPE*>(1);
    EXPECT_EQ(streamConfig->GetFormat(&mt), E_FAIL);
    EXPECT_EQ(mt, nullptr);
}

// Configure() is not called, yet the pin still lists its two types: the device names decide about
// capabilities and GetFormat, not about enumeration. The type of a single eye, 480 high, is
// refused because the output is 960 high.
TEST_F(StreamConfig, SetFormatStoresNothing) {
    EXPECT_EQ(streamConfig->SetFormat(nullptr), S_OK);  // unconnected
    CMediaType other = EyeType(TWColorspace_UYVY, 640, 480);
    EXPECT_EQ(streamConfig->SetFormat(&other), VFW_E_INVALIDMEDIATYPE);
    std::vector<CMediaType> types = OfferedTypes(tw.Pin(L"Output 1"));
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(AnyHeader(types[0])->biHeight, 960);
}

TEST(StreamConfigConnected, GetFormatIsTheConnectionTypeAndNullRefused) {
    StereoGraphConfig config;
    StereoGraph g(config);
    ASSERT_EQ(g.tw.config->SetDevices(L"@device:test:left", L"@device:test:right"), S_OK);
    ASSERT_EQ(g.Build(), S_OK);
    ComPtr<IAMStreamConfig> streamConfig;
    ASSERT_EQ(g.tw.Pin(L"Output 1")->QueryInterface(IID_IAMStreamConfig, streamConfig.AsVoidOut()), S_OK);
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(streamConfig->GetFormat(&mt), S_OK);
    // The sink's pin holds the type agreed on when connecting. The temporary CMediaType is a deep
    // copy, so mt keeps its own format block and is still freed below.
    EXPECT_TRUE(CMediaType(*mt) == g.sinks[0]->Pin()->ConnectionType());
    EXPECT_EQ(mt->pUnk, nullptr);
    DeleteMediaType(mt);
    // A null type is refused once the pin is connected, whereas the unconnected pin answers S_OK
    // to it.
    EXPECT_EQ(streamConfig->SetFormat(nullptr), VFW_E_INVALIDMEDIATYPE);
}

TEST(CapturePin, PinCategoryThroughIKsPropertySet) {
    CaptureFilter tw;
    ComPtr<IKsPropertySet> ks;
    ASSERT_EQ(tw.Pin(L"Output 1")->QueryInterface(IID_IKsPropertySet, ks.AsVoidOut()), S_OK);
    GUID category = GUID_NULL;
    DWORD returned = 0;
    EXPECT_EQ(ks->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, sizeof(GUID), &returned), S_OK);
    EXPECT_EQ(category, PIN_CATEGORY_CAPTURE);
    EXPECT_EQ(returned, 16u);

    // A buffer too small for a GUID still gives S_OK and the needed size of 16, but no part of the
    // category is written. A caller must therefore compare the returned size with its own buffer.
    BYTE small[8] = {};
    returned = 0;
    EXPECT_EQ(ks->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, small, sizeof(small), &returned), S_OK);
    EXPECT_EQ(returned, 16u);
    for (BYTE b : small) EXPECT_EQ(b, 0);

    // An unknown property set and an unknown property within the right set have separate error
    // codes. Set always meets the first one here, since the category can only be read.
    EXPECT_EQ(ks->Get(PIN_CATEGORY_CAPTURE, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, 16, &returned),
              E_PROP_SET_UNSUPPORTED);
    EXPECT_EQ(ks->Get(AMPROPSETID_Pin, 1, nullptr, 0, &category, 16, &returned), E_PROP_ID_UNSUPPORTED);
    DWORD support = 0;
    EXPECT_EQ(ks->QuerySupported(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, &support), S_OK);
    EXPECT_EQ(support, static_cast<DWORD>(KSPROPERTY_SUPPORT_GET));
    EXPECT_EQ(ks->QuerySupported(AMPROPSETID_Pin, 1, &support), E_PROP_ID_UNSUPPORTED);
    EXPECT_EQ(ks->Set(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, 16), E_PROP_SET_UNSUPPORTED);
}

TEST(CapturePin, PagesAndConfigurationOfTheOutputPin) {
    CaptureFilter tw;
    ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(tw.Pin(L"Output 1")->QueryInterface(IID_ISpecifyPropertyPages, pages.AsVoidOut()), S_OK);
    CAUUID list = {};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    // The count is asserted before the elements are read. The array belongs to the caller and is
    // freed with CoTaskMemFree.
    ASSERT_EQ(list.cElems, 2u);
    EXPECT_EQ(list.pElems[0], CLSID_TWOutputProperties);
    EXPECT_EQ(list.pElems[1], CLSID_AboutProperties);
    CoTaskMemFree(list.pElems);
    EXPECT_EQ(pages->GetPages(nullptr), E_POINTER);

    ComPtr<ITWConfig> config;
    EXPECT_EQ(tw.Pin(L"Output 1")->QueryInterface(IID_ITWConfig, config.AsVoidOut()), S_OK);
    ComPtr<IAMStreamControl> control;
    EXPECT_EQ(tw.Pin(L"Output 1")->QueryInterface(IID_IAMStreamControl, control.AsVoidOut()), S_OK);
    EXPECT_EQ(tw.Pin(L"Input 1")->QueryInterface(IID_IAMStreamControl, control.AsVoidOut()), S_OK);
}

TEST(CapturePin, CaptureGraphBuilderFindsAndRendersIt) {
    StereoGraphConfig config;
    // With no outputs requested, Build() connects the two inputs and leaves "Output 1" free.
    // FindPin is asked for unconnected pins only and would pass over a connected one.
    config.outputs = 0;
    StereoGraph g(config);
    ASSERT_EQ(g.Build(), S_OK);
    ComPtr<ICaptureGraphBuilder2> builder;
    ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                               builder.AsVoidOut()),
              S_OK);
    ASSERT_EQ(builder->SetFiltergraph(g.graph.Get()), S_OK);
    ComPtr<IPin> found;
    ASSERT_EQ(builder->FindPin(g.tw.filter.Get(), PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, TRUE, 0,
                               found.ReleaseAndGetAddressOf()),
              S_OK);
    // The pointers are compared directly, which works because both are the IPin interface of the
    // same pin.
    EXPECT_EQ(found.Get(), g.tw.Pin(L"Output 1"));
    EXPECT_EQ(builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, g.tw.filter.Get(), nullptr,
                                    g.sinks[0].Get()),
              S_OK);
    // Directly or through a tee that the builder adds, the capture pin feeds the sink.
    ComPtr<IPin> peer;
    EXPECT_EQ(g.tw.Pin(L"Output 1")->ConnectedTo(peer.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_TRUE(g.sinks[0]->Pin()->IsConnected());
}

TEST(OutputSeeking, PassedThroughToInput1) {
    StereoGraphConfig config;
    StereoGraph g(config);
    ASSERT_EQ(g.Build(), S_OK);
    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(g.tw.Pin(L"Output 1")->QueryInterface(IID_IMediaSeeking, seeking.AsVoidOut()), S_OK);
    ComPtr<IMediaPosition> position;
    EXPECT_EQ(g.tw.Pin(L"Output 1")->QueryInterface(IID_IMediaPosition, position.AsVoidOut()), S_OK);
    // The fixture source does not seek: the pass-through reports what upstream says.
    DWORD caps = 0;
    EXPECT_NE(seeking->GetCapabilities(&caps), S_OK);
}

// While "Output 1" is connected, everything that would change the format is refused and the
// options that need a new chain keep their values.
TEST(ConnectedOutput, FormatChangesAreRefused) {
    StereoGraphConfig config;
    StereoGraph g(config);
    ASSERT_EQ(g.Build(), S_OK);
    ITWConfig* tw = g.tw.config.Get();
    // The bit tells that "Output 1" has no peer; Build() has connected it, so it must be clear
    // before the refusals below mean anything.
    EXPECT_EQ(g.tw.Property(TWProperty_Options) & TWOption_OutputDisconnected, 0);

    EXPECT_EQ(tw->SetOutputFormat(720, 576, TWColorspace_YUY2, 0, TWLayout_OverUnderLT, 0), E_UNEXPECTED);
    EXPECT_EQ(tw->SetDevices(L"@device:sw:left", L"@device:sw:right"), E_UNEXPECTED);
    const int refused[] = {TWProperty_Width, TWProperty_Height, TWProperty_Colorspace, TWProperty_Layout,
                           TWProperty_Framerate};
    for (int type : refused) EXPECT_EQ(tw->SetProperty(type, 2), E_UNEXPECTED) << type;
    int layout = TWLayout_OverUnderRT;
    EXPECT_EQ(tw->Command(TWCommand_SetLayout, &layout), E_UNEXPECTED);

    // Read back after all the refused calls, to show that none of them stored part of its values
    // before failing.
    int width = 0, height = 0, colorspace = 0, reserved = 0, currentLayout = 0;
    REFERENCE_TIME frameTime = 0;
    ASSERT_EQ(tw->GetOutputFormat(&width, &height, &colorspace, &reserved, &currentLayout, &frameTime), S_OK);
    EXPECT_EQ(width, config.width);
    EXPECT_EQ(height, config.height);
    EXPECT_EQ(colorspace, config.colorspace);
    EXPECT_EQ(currentLayout, config.layout);
    EXPECT_EQ(frameTime, config.frameTime);

    // RenderAudio and Deinterlace stay as they were; the other writable bits follow the value.
    EXPECT_EQ(tw->SetProperty(TWProperty_Options, TWOption_RenderAudio | TWOption_Deinterlace), S_OK);
    const int options = g.tw.Property(TWProperty_Options);
    EXPECT_EQ(options & (TWOption_RenderAudio | TWOption_Deinterlace | TWOption_UseTimestamps), 0);

    // A saved record loads only when its format is the current one.
    ComPtr<IPersistStream> persist;
    ASSERT_EQ(g.tw.filter.As(&persist), S_OK);
    TestStream saved;
    ASSERT_EQ(persist->Save(&saved, FALSE), S_OK);
    // The saved bytes are patched in place: the width is the 32-bit value at offset 24, gamma the
    // one at 24 + 24 = 48. A width larger by 2 makes the record's format differ and the load
    // fails; with the format untouched, the new gamma is taken over even while connected.
    std::vector<uint8_t> other = saved.m_bytes;
    const int32_t otherWidth = config.width + 2;
    memcpy(&other[24], &otherWidth, 4);
    TestStream changed(other);
    EXPECT_EQ(persist->Load(&changed), E_UNEXPECTED);
    std::vector<uint8_t> gamma = saved.m_bytes;
    const int32_t newGamma = 15;
    memcpy(&gamma[24 + 24], &newGamma, 4);
    TestStream same(gamma);
    EXPECT_EQ(persist->Load(&same), S_OK);
    EXPECT_EQ(g.tw.Property(TWProperty_Gamma), 15);
}

}  // namespace
}  // namespace twtest
