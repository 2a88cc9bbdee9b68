// The virtual devices themselves, driven the way the capture chain and capture programs drive them.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "chain_environment.h"
#include "chain_graph.h"
#include "frame_check.h"
#include "tests/fixtures/devices/bda_headers.h"

namespace {

using twdev::kCameras;

// The devices' configuration belongs to the whole process, so it is reset on both sides of a test:
// before, against leftovers, and after, for tests outside this fixture. The log is cleared last in
// SetUp so that a test starts with an empty one. Control properties are not part of this reset.
struct TestDevicesFixture : ::testing::Test {
  void SetUp() override {
    TestDevices::Get().ResetConfiguration();
    TestDevices::Get().ClearLog();
  }
  void TearDown() override { TestDevices::Get().ResetConfiguration(); }
};

// An empty pointer means that the name could not be parsed or the filter could not be made. The
// test of the broken camera counts on getting it instead of an assertion.
ComPtr<IBaseFilter> BindCamera(int camera) {
  ComPtr<IBindCtx> context;
  CreateBindCtx(0, context.ReleaseAndGetAddressOf());
  ComPtr<IMoniker> moniker;
  ULONG eaten = 0;
  std::wstring name = TestDevices::DisplayName(camera);
  ComPtr<IBaseFilter> filter;
  if (MkParseDisplayName(context.Get(), name.c_str(), &eaten, moniker.ReleaseAndGetAddressOf()) != S_OK) return filter;
  moniker->BindToObject(context.Get(), nullptr, IID_IBaseFilter, filter.AsVoidOut());
  return filter;
}

// n counts from 0 in the filter's own order, so n = 1 takes two steps of the enumerator. The pin
// of the step before is released on the way, and a filter with too few pins gives an empty
// pointer.
ComPtr<IPin> PinOf(IBaseFilter* filter, int n) {
  ComPtr<IEnumPins> pins;
  filter->EnumPins(pins.ReleaseAndGetAddressOf());
  ComPtr<IPin> pin;
  for (int i = 0; i <= n; ++i) {
    if (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) != S_OK) return nullptr;
  }
  return pin;
}

using SubtypeName = std::pair<const wchar_t*, const wchar_t*>;

TEST_F(TestDevicesFixture, CamerasAreListedUnderTheirNamesWithDistinctClasses) {
  std::vector<DeviceEntry> devices = ListVideoInputDevices();
  // The broken camera is part of this table too: it must be listed like the others, although it
  // cannot be created.
  for (const twdev::CameraInfo& camera : kCameras) {
    auto it = std::find_if(devices.begin(), devices.end(),
                           [&](const DeviceEntry& d) { return IsEqualCLSID(d.clsid, camera.clsid); });
    ASSERT_NE(it, devices.end()) << camera.instance;
    EXPECT_EQ(it->friendlyName, camera.friendlyName);
    EXPECT_EQ(it->displayName, std::wstring(twdev::kVideoInputMonikerPrefix) + camera.instance);
  }
  // This is the only attempt to create a camera here. As the log then holds just this one entry,
  // listing the devices above cannot have logged anything.
  EXPECT_EQ(BindCamera(3).Get(), nullptr) << "the broken camera cannot be made";
  EXPECT_EQ(TestDevices::Get().Log(), std::vector<std::wstring>{L"TwVirtualCamBroken create refused"});
}

// kind is the first word of a format line and also becomes the test's name, so it may hold only
// ASCII letters and digits.
struct FormatCase {
  const wchar_t* kind;
  int camera;
};

// Printed in test names and failure messages.
void PrintTo(const FormatCase& c, std::ostream* os) { for (const wchar_t* k = c.kind; *k; ++k) *os << static_cast<char>(*k); *os << " on camera " << c.camera; }

class CameraFormats : public TestDevicesFixture, public ::testing::WithParamInterface<FormatCase> {};

// Through the capture graph builder, as capture programs use a camera: the set format comes first and
// the pictures carry the camera's colour at the format's frame time.
TEST_P(CameraFormats, SetFormatThenCaptureDeliversTheCamerasPicture) {
  const FormatCase& c = GetParam();
  // A format reads as kind, size and frame time in units of 100 ns: 333667 is about 33.4 ms,
  // 400000 is 40 ms. The wanted format stands second in the list, so a SetFormat without effect
  // would show up as a width of 640 instead of 320.
  std::wstring first = std::wstring(c.kind) + L" 320x240 333667";
  ASSERT_EQ(TestDevices::Get().Configure(c.camera, (L"YUY2 640x480 400000; " + first).c_str()), S_OK);

  CaptureGraph g;
  ComPtr<IBaseFilter> camera = BindCamera(c.camera);
  ASSERT_TRUE(camera);
  ASSERT_EQ(g.graph->AddFilter(camera.Get(), kCameras[c.camera].friendlyName), S_OK);
  ComPtr<IAMStreamConfig> config;
  ASSERT_EQ(g.builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera.Get(), IID_IAMStreamConfig,
                                     config.AsVoidOut()),
            S_OK);
  int count = 0, size = 0;
  ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(size, static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS)));
  AM_MEDIA_TYPE* caps = nullptr;
  VIDEO_STREAM_CONFIG_CAPS scc;
  // Index 1 is the second configured format. The caller owns the returned type, which is why it is
  // deleted once SetFormat has used it.
  ASSERT_EQ(config->GetStreamCaps(1, &caps, reinterpret_cast<BYTE*>(&scc)), S_OK);
  EXPECT_EQ(scc.MinFrameInterval, 333667);
  ASSERT_EQ(config->SetFormat(caps), S_OK);
  DeleteMediaType(caps);
  AM_MEDIA_TYPE* current = nullptr;
  ASSERT_EQ(config->GetFormat(&current), S_OK);
  EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(current->pbFormat)->bmiHeader.biWidth, 320);
  DeleteMediaType(current);

  // No filter is named between camera and sink, so the graph may put in a converter of its own
  // where a kind needs one, such as a decoder for MJPG.
  ASSERT_EQ(g.builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera.Get(), nullptr, g.sink.Get()),
            S_OK);
  ASSERT_EQ(g.Run(), S_OK);
  // Six samples cover everything read below: number 3 for the colour and numbers 0 to 4 for the
  // times.
  ASSERT_TRUE(g.sink->WaitForSamples(6, 10000));
  g.Stop();

  std::vector<twtest::RecordedSample> samples = g.sink->Samples();
  const CMediaType& type = g.sink->Pin()->ConnectionType();
  RECT whole = {0, 0, 320, 240};
  EXPECT_GT(ColourShare(samples[3].bytes, type, whole, twdev::kCameraColours[c.camera]), 0.9);
  // Times start at 0 and follow each other without a gap: sample 2 runs from 667334 to 1001001,
  // where sample 3 begins. A dropped or repeated picture would shift the later ones.
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(samples[i].start, static_cast<REFERENCE_TIME>(i) * 333667);
    EXPECT_EQ(samples[i].stop - samples[i].start, 333667);
  }
  // Exactly one format must have reached the camera, the one chosen above. For YUY2 on camera 1
  // the entry is "TwVirtualCamB SetFormat YUY2 320x240 333667".
  EXPECT_EQ(TestDevices::Get().LogEntries(std::wstring(kCameras[c.camera].instance) + L" SetFormat"),
            std::vector<std::wstring>{std::wstring(kCameras[c.camera].instance) + L" SetFormat " + first});
}

// The six kinds are spread over cameras 0 to 2. Camera 3 is left out because it refuses to be
// created.
INSTANTIATE_TEST_SUITE_P(Kinds, CameraFormats,
                         ::testing::Values(FormatCase{L"UYVY", 0}, FormatCase{L"YUY2", 1}, FormatCase{L"HDYC", 2},
                                           FormatCase{L"RGB24", 0}, FormatCase{L"RGB32", 1},
                                           FormatCase{L"MJPG", 2}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                           // Test names allow only ASCII letters, digits and underscores, so
                           // narrowing the characters one by one loses nothing.
                           std::wstring kind = info.param.kind;
                           return std::string(kind.begin(), kind.end());
                         });

TEST_F(TestDevicesFixture, FilterSearchSeesTheConvertersByMerit) {
  ComPtr<IFilterMapper2> mapper;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                             mapper.AsVoidOut()),
            S_OK);
  struct Case {
    DWORD fourCC;
    const wchar_t* expected;  // nullptr: none
  };
  const Case cases[] = {{twdev::FourCC('M', 'J', 'P', 'G'), L"Virtual MJPG Decoder"},
                        {twdev::FourCC('M', 'J', 'P', 'X'), L"Virtual Hidden-Output Decoder"},
                        {twdev::FourCC('M', 'J', 'P', 'D'), nullptr},
                        {twdev::FourCC('L', 'O', 'O', 'P'), L"Virtual Loop Filter"}};
  for (const Case& c : cases) {
    // Subtypes made from a FourCC differ only in Data1, so any such GUID serves as the pattern and
    // the code is put into its first field.
    GUID types[2] = {MEDIATYPE_Video, MEDIASUBTYPE_YUY2};
    types[1].Data1 = c.fourCC;
    ComPtr<IEnumMoniker> found;
    // The merit limit lies one above MERIT_DO_NOT_USE, so filters registered with that merit are
    // not found. Exact matching keeps out filters registered for wildcard types, and since an
    // output pin is asked for as well, plain renderers do not count.
    ASSERT_TRUE(SUCCEEDED(mapper->EnumMatchingFilters(found.ReleaseAndGetAddressOf(), 0, TRUE, MERIT_DO_NOT_USE + 1,
                                                      TRUE, 1, types, nullptr, nullptr, FALSE, TRUE, 0, nullptr,
                                                      nullptr, nullptr)));
    std::vector<std::wstring> names;
    ComPtr<IMoniker> moniker;
    while (found->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
      ComPtr<IPropertyBag> bag;
      moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.AsVoidOut());
      // The variant is initialised before the read and cleared after it, so clearing is valid even
      // when the read fails, and the name's string is freed when it succeeds.
      VARIANT v;
      VariantInit(&v);
      if (bag && SUCCEEDED(bag->Read(L"FriendlyName", &v, nullptr))) names.push_back(v.bstrVal);
      VariantClear(&v);
    }
    if (c.expected) {
      // The whole list is compared, so a second filter that accepts the type fails the test as
      // well.
      EXPECT_EQ(names, std::vector<std::wstring>{c.expected});
    } else {
      EXPECT_TRUE(names.empty());
    }
  }
}

TEST_F(TestDevicesFixture, DemultiplexerStandInMakesOutputsBeforeItIsInAGraph) {
  ComPtr<IBaseFilter> demux;
  ASSERT_EQ(CoCreateInstance(CLSID_MPEG2Demultiplexer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             demux.AsVoidOut()),
            S_OK);
  ComPtr<IMpeg2Demultiplexer> control;
  ASSERT_EQ(demux->QueryInterface(IID_IMpeg2Demultiplexer, control.AsVoidOut()), S_OK);
  // The type below only points to this structure on the stack, so it is not passed to
  // DeleteMediaType. The type that the pin hands out later is an allocation and has to be.
  MPEG2VIDEOINFO info = {};
  info.hdr.bmiHeader.biWidth = 640;
  AM_MEDIA_TYPE type = {MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO, TRUE, FALSE, 0, FORMAT_MPEG2Video, nullptr,
                        sizeof(info), reinterpret_cast<BYTE*>(&info)};
  ComPtr<IPin> pin;
  ASSERT_EQ(control->CreateOutputPin(&type, const_cast<LPWSTR>(L"Video"), pin.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IMPEG2PIDMap> map;
  ASSERT_EQ(pin->QueryInterface(IID_IMPEG2PIDMap, map.AsVoidOut()), S_OK);
  ULONG pid = 0x810;
  EXPECT_EQ(map->MapPID(1, &pid, MEDIA_ELEMENTARY_STREAM), S_OK);
  // The new pin is the filter's second one, at index 1, and the enumerator returns the same
  // pointer as CreateOutputPin did.
  EXPECT_EQ(PinOf(demux.Get(), 1).Get(), pin.Get());

  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(pin->EnumMediaTypes(types.ReleaseAndGetAddressOf()), S_OK);
  AM_MEDIA_TYPE* offered = nullptr;
  ASSERT_EQ(types->Next(1, &offered, nullptr), S_OK);
  // The pin offers the type it was created with, format block included.
  EXPECT_EQ(offered->cbFormat, sizeof(info));
  EXPECT_EQ(reinterpret_cast<MPEG2VIDEOINFO*>(offered->pbFormat)->hdr.bmiHeader.biWidth, 640);
  DeleteMediaType(offered);
  // The demultiplexer is never added to a graph here, so these three entries show that creating
  // and mapping a pin work without one.
  EXPECT_EQ(TestDevices::Get().Log(), (std::vector<std::wstring>{L"Demux create", L"Demux CreateOutputPin Video",
                                                                  L"Demux MapPID Video 0x810 1"}));
}

}  // namespace

// The cameras' image and camera-control properties, as the capture filter's mirroring drives them.
TEST_F(TestDevicesFixture, CameraControlsHaveRangesAutoModesAndALog) {
  TestDevices& devices = TestDevices::Get();
  // The fixture resets formats and scripts but not the controls, so this test does it at its start
  // and again at its end.
  devices.ResetControls();
  // The range is unlike the default in each number, so GetRange below can only return it if the
  // configuration arrived: 10 to 400 in steps of 2, default 100, and 2 for manual mode only.
  // Property 3 in the next call is CameraControl_Zoom.
  twdev::TwDevControlConfig zoom{TRUE, 10, 400, 2, 100, 2, 0, 0};
  ASSERT_EQ(devices.ConfigureControl(1, twdev::TwDevKindCameraControl, 3, zoom), S_OK);
  ComPtr<IBaseFilter> camera = BindCamera(1);
  ASSERT_TRUE(camera);
  ComPtr<IAMVideoProcAmp> procAmp;
  ComPtr<IAMCameraControl> control;
  ASSERT_EQ(camera->QueryInterface(IID_IAMVideoProcAmp, procAmp.AsVoidOut()), S_OK);
  ASSERT_EQ(camera->QueryInterface(IID_IAMCameraControl, control.AsVoidOut()), S_OK);

  long min = 0, max = 0, step = 0, def = 0, caps = 0, value = 0, flags = 0;
  EXPECT_EQ(procAmp->GetRange(VideoProcAmp_Gain, &min, &max, &step, &def, &caps), S_OK);
  // Gain was not configured and shows the defaults; its 3 is automatic (1) and manual (2)
  // together.
  EXPECT_EQ(std::vector<long>({min, max, step, def, caps}), std::vector<long>({0, 255, 1, 128, 3}));
  EXPECT_EQ(control->GetRange(CameraControl_Zoom, &min, &max, &step, &def, &caps), S_OK);
  EXPECT_EQ(std::vector<long>({min, max, step, def, caps}), std::vector<long>({10, 400, 2, 100, 2}));
  EXPECT_EQ(procAmp->GetRange(55, &min, &max, &step, &def, &caps), E_PROP_ID_UNSUPPORTED);

  EXPECT_EQ(procAmp->Set(VideoProcAmp_Brightness, 50, VideoProcAmp_Flags_Manual), S_OK);
  EXPECT_EQ(procAmp->Get(VideoProcAmp_Brightness, &value, &flags), S_OK);
  EXPECT_EQ(std::make_pair(value, flags), std::make_pair(50L, 2L));
  EXPECT_EQ(procAmp->Set(VideoProcAmp_Brightness, 300, VideoProcAmp_Flags_Manual), E_INVALIDARG) << "out of range";
  // The 0 passed along with automatic mode is not stored: the next read gives 77 with flag 1.
  EXPECT_EQ(procAmp->Set(VideoProcAmp_Brightness, 0, VideoProcAmp_Flags_Auto), S_OK);
  EXPECT_EQ(procAmp->Get(VideoProcAmp_Brightness, &value, &flags), S_OK);
  EXPECT_EQ(std::make_pair(value, flags), std::make_pair(77L, 1L)) << "auto mode settles on its own value";
  // Flag 4 is neither automatic (1) nor manual (2). The camera settles on 77 as in automatic mode
  // but reports flag 2 afterwards.
  EXPECT_EQ(control->Set(CameraControl_Focus, 0, 4), S_OK);
  EXPECT_EQ(control->Get(CameraControl_Focus, &value, &flags), S_OK);
  EXPECT_EQ(std::make_pair(value, flags), std::make_pair(77L, 2L)) << "one push, then manual";

  // A change made on the device itself reaches the interface and is not logged.
  devices.ClearLog();
  ASSERT_EQ(devices.SetControl(1, twdev::TwDevKindCameraControl, CameraControl_Pan, 7, 1), S_OK);
  EXPECT_EQ(control->Get(CameraControl_Pan, &value, &flags), S_OK);
  EXPECT_EQ(std::make_pair(value, flags), std::make_pair(7L, 1L));
  // The only entry is the Get of property 0, which is the pan. The change through SetControl left
  // none, so the log tells apart what came in through the interfaces.
  EXPECT_EQ(devices.Log(), std::vector<std::wstring>{L"TwVirtualCamB CameraControl Get 0"});
  EXPECT_EQ(devices.ControlValue(0, twdev::TwDevKindCameraControl, CameraControl_Pan), 128) << "cameras are apart";

  // Camera 0 now offers camera control but no image properties, so the request for the image
  // interface has to fail.
  devices.OfferControls(0, false, true);
  ComPtr<IBaseFilter> other = BindCamera(0);
  ComPtr<IAMVideoProcAmp> none;
  EXPECT_EQ(other->QueryInterface(IID_IAMVideoProcAmp, none.AsVoidOut()), E_NOINTERFACE);
  devices.ResetControls();
}
