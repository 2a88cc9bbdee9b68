// The capture device "Twinloom" in a capture program's graph: it binds the two configured virtual cameras,
// builds its chain, delivers their combined pictures, and takes the chain down again.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "chain_environment.h"
#include "chain_graph.h"
#include "frame_check.h"
#include "support/message_box_watcher.h"
#include "shared/tw_config.h"
#include "shared/tw_guids.h"

namespace {

using twdev::kCameras;

// The tests compare these texts character by character with what the message boxes show, so they
// must keep the filter's own spelling, line breaks included.
const wchar_t kInternalError[] = L"An internal error occured!";
const wchar_t kLeftNotLoaded[] =
    L"Twinloom could not load the left capture device! The device might be in use or is turned off.";
const wchar_t kRightNotLoaded[] =
    L"Twinloom could not load the right capture device! The device might be in use or is turned off.";
const wchar_t kLeftNotConnected[] =
    L"Twinloom could not connect to the left device! Maybe the device doesn't support the selected format.\n\n"
    L"Use the configuration tool to select a different configuration.";
const wchar_t kRightNotConnected[] =
    L"Twinloom could not connect to the right device! Maybe the device doesn't support the selected format.\n\n"
    L"Use the configuration tool to select a different configuration.";

using Texts = std::vector<std::wstring>;

// The index is the value written to the colour space setting, so the order is fixed: 1 must stay
// YUY2. The names themselves serve to build the expected SetFormat log lines and the test names.
const wchar_t* const kKindOfColorspace[] = {L"UYVY", L"YUY2", L"HDYC", L"RGB24", L"RGB32"};
// The index is the layout number that EyeRegions takes, while the string is what goes into the
// settings. Both must keep meaning the same layout.
const wchar_t* const kLayoutNames[] = {L"SideBySideRF", L"SideBySideLF", L"OverUnderRT", L"OverUnderLT",
                                       L"DualStream"};

// Devices, log and settings key are shared by all tests in the process, so each test starts with
// default devices and an empty log and removes its settings at the end. The watcher is a member
// and therefore exists before the test body builds a graph and until after TearDown.
struct ChainTest : ::testing::Test {
  void SetUp() override {
    TestDevices::Get().ResetConfiguration();
    TestDevices::Get().ClearLog();
  }
  void TearDown() override {
    TestDevices::Get().ResetConfiguration();
    DeleteSettingsKey();
    EXPECT_EQ(boxes.Problems(), Texts{});
  }

  // The two cameras as left and right device, 640x480 YUY2.
  static ChainSettings Cameras(int left, int right) {
    ChainSettings s;
    s.device1 = TestDevices::DisplayName(left);
    s.device2 = TestDevices::DisplayName(right);
    s.colorspace = 1;
    return s;
  }

  // Writes the settings, adds "Twinloom" to the graph and renders its capture pin.
  static HRESULT Build(CaptureGraph& g, const ChainSettings& settings) {
    // The settings are written before the filter is added, since nothing later in this helper
    // hands them over. S_OK from Render says only that the output is connected: a chain that could
    // not be built still gives S_OK and shows itself through message boxes.
    WriteChainSettings(settings);
    HRESULT hr = g.AddTwinloom();
    return FAILED(hr) ? hr : g.Render();
  }

  static Texts SetFormatCalls(int camera) {
    return TestDevices::Get().LogEntries(std::wstring(kCameras[camera].instance) + L" SetFormat");
  }

  // The comparison with FilterNames is by position in a sorted list, so the extra names are sorted
  // in together with those of the bare graph.
  static Texts Names(std::initializer_list<const wchar_t*> extra) {
    Texts names = BareGraphNames();
    names.insert(names.end(), extra.begin(), extra.end());
    return Sorted(names);
  }

  // Both eyes of every checked frame where the layout puts them.
  static void ExpectEyes(CaptureGraph& g, int layout, int left, int right) {
    // Call this after Stop, when no more samples are being recorded. A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    std::vector<twtest::RecordedSample> samples = g.sink->Samples();
    ASSERT_GE(samples.size(), 4u);
    const CMediaType& type = g.sink->Pin()->ConnectionType();
    const BITMAPINFOHEADER* h = PictureHeader(type);
    ASSERT_NE(h, nullptr);
    RECT leftEye, rightEye;
    // The height in the header is negative for a top-down picture, and the regions need its size
    // without the sign.
    EyeRegions(layout, h->biWidth, std::labs(h->biHeight), &leftEye, &rightEye);
    // The first two frames are not judged, and at most four are: with 8 samples these are frames 2
    // to 5, with the minimum of 4 they are frames 2 and 3.
    for (size_t i = 2; i < samples.size() && i < 6; ++i) {
      EXPECT_GT(ColourShare(samples[i].bytes, type, leftEye, twdev::kCameraColours[left]), 0.85) << "frame " << i;
      // In layout 4, DualStream, only the left picture is looked for in this stream.
      if (layout != 4) {
        EXPECT_GT(ColourShare(samples[i].bytes, type, rightEye, twdev::kCameraColours[right]), 0.85) << "frame " << i;
      }
    }
  }

  // Frames carry the left camera's times: one frame time apart and one frame time long.
  static void ExpectFrameTime(CaptureGraph& g, REFERENCE_TIME frameTime) {
    std::vector<twtest::RecordedSample> samples = g.sink->Samples();
    ASSERT_GE(samples.size(), 4u);
    std::vector<REFERENCE_TIME> steps;
    for (size_t i = 1; i < samples.size(); ++i) {
      ASSERT_TRUE(samples[i].hasStart && samples[i].hasStop);
      // Each duration must be exact, while the distances between starts are judged by their
      // median.
      EXPECT_EQ(samples[i].stop - samples[i].start, frameTime);
      steps.push_back(samples[i].start - samples[i - 1].start);
    }
    std::sort(steps.begin(), steps.end());
    // The median tolerates a single lost frame: steps of 400000, 800000 and 400000 sort to 400000,
    // 400000, 800000, and the middle one is still 400000. An average would fail here.
    EXPECT_EQ(steps[steps.size() / 2], frameTime);
  }

  MessageBoxWatcher boxes;
};

// Both values are indexes into the two name tables above. The colour space also goes into the
// settings as the number itself.
struct FrameCase {
  int colorspace;
  int layout;
};

// Printed in test names and failure messages.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << "colour space " << c.colorspace << ", layout " << c.layout; }

class ChainFrames : public ChainTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(ChainFrames, BothCamerasArriveInTheirHalves) {
  const FrameCase& c = GetParam();
  ChainSettings settings = Cameras(0, 1);
  settings.colorspace = c.colorspace;
  settings.layout = kLayoutNames[c.layout];
  CaptureGraph g;
  ASSERT_EQ(Build(g, settings), S_OK);
  EXPECT_EQ(g.FilterNames(), Names({L"Virtual Camera A", L"Virtual Camera B"}));
  EXPECT_TRUE(g.InputConnected(0));
  EXPECT_TRUE(g.InputConnected(1));
  // Colour space 0 gives "UYVY 640x480 400000". Comparing whole lists also proves that each
  // camera's format was set exactly once.
  std::wstring expected = std::wstring(kKindOfColorspace[c.colorspace]) + L" 640x480 400000";
  EXPECT_EQ(SetFormatCalls(0), Texts{L"TwVirtualCamA SetFormat " + expected});
  EXPECT_EQ(SetFormatCalls(1), Texts{L"TwVirtualCamB SetFormat " + expected});

  ASSERT_EQ(g.Run(), S_OK);
  // Eight samples are enough for the frames that ExpectEyes judges and give ExpectFrameTime at
  // least seven steps.
  ASSERT_TRUE(g.sink->WaitForSamples(8, 15000));
  g.Stop();
  ExpectEyes(g, c.layout, 0, 1);
  ExpectFrameTime(g, 400000);
  EXPECT_EQ(boxes.Texts(), Texts{});
}

// Gives 5 x 5 = 25 cases. The bounds must match the lengths of kKindOfColorspace and kLayoutNames,
// so a new entry there needs a new bound here.
std::vector<FrameCase> AllFrameCases() {
  std::vector<FrameCase> cases;
  for (int colorspace = 0; colorspace < 5; ++colorspace) {
    for (int layout = 0; layout < 5; ++layout) cases.push_back({colorspace, layout});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ColourSpacesAndLayouts, ChainFrames, ::testing::ValuesIn(AllFrameCases()),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                           // Makes names such as "UYVY_SideBySideRF". They must be unique and
                           // consist of letters, digits and underscores for googletest, and
                           // copying wide characters one by one into a narrow string works only
                           // because the tables are plain ASCII.
                           std::wstring kind = kKindOfColorspace[info.param.colorspace];
                           std::wstring layout = kLayoutNames[info.param.layout];
                           return std::string(kind.begin(), kind.end()) + "_" + std::string(layout.begin(), layout.end());
                         });

TEST_F(ChainTest, ConfiguredFrameTimeOverridesTheDevicesOwn) {
  ChainSettings settings = Cameras(0, 1);
  // In units of 100 ns this is about 33.37 ms, or 29.97 frames a second, against the 400000 (25 a
  // second) seen in the other tests. The log shows that the camera was asked for it, the sample
  // times that the output really follows it.
  settings.framerate = 333667;
  CaptureGraph g;
  ASSERT_EQ(Build(g, settings), S_OK);
  EXPECT_EQ(SetFormatCalls(0), Texts{L"TwVirtualCamA SetFormat YUY2 640x480 333667"});
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.sink->WaitForSamples(8, 15000));
  g.Stop();
  ExpectFrameTime(g, 333667);
}

TEST_F(ChainTest, NoTypeOfTheConfiguredSizeLeavesTheFormatAlone) {
  // A top-down picture never matches a positive configured height.
  TestDevices::Get().Configure(0, L"YUY2 640x-480 400000; YUY2 320x240 400000");
  ChainSettings settings = Cameras(0, 1);
  CaptureGraph g;
  // The result is not checked, because the test is only about camera 0 receiving no SetFormat
  // call.
  Build(g, settings);
  EXPECT_EQ(SetFormatCalls(0), Texts{});
}

TEST_F(ChainTest, DevicesWithTheSameFriendlyNameGetTheGraphsDuplicateName) {
  ChainSettings settings = Cameras(1, 2);
  CaptureGraph g;
  ASSERT_EQ(Build(g, settings), S_OK);
  // The graph numbers duplicate names itself ("Virtual Camera B 0002" in Wine, whose Smart Tee took 0001).
  Texts names = g.FilterNames();
  // Stops here on a wrong count, since the lines below index into the list. The names are sorted,
  // so the two cameras come after the three of the bare graph.
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[3], L"Virtual Camera B");
  // "Virtual Camera B " has 17 characters and the graph adds four digits, which makes 21. The
  // number itself is left open because it depends on what else the graph has numbered.
  EXPECT_EQ(names[4].substr(0, 17), L"Virtual Camera B ");
  EXPECT_EQ(names[4].size(), 21u);
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.sink->WaitForSamples(6, 15000));
  g.Stop();
  // The names cannot tell the two cameras apart, so their colours have to show that left and right
  // were not swapped.
  ExpectEyes(g, 0, 1, 2);
}

// Failures: each message exactly as the user reads it, as often as it is shown, and nothing of the chain
// left in the graph afterwards.
struct FailureCase {
  // One way for the chain to fail, with the messages of two connections of the same filter object.
  // The second list counts only what appears after the reconnect, so an empty one means that the
  // message is not repeated.
  const char* name;
  std::wstring device1, device2;  // empty: camera A / camera B
  const wchar_t* leftFormats;
  const wchar_t* rightFormats;
  Texts firstConnect;
  Texts secondConnect;
  // Start of a log entry that must not occur, or null when the case has nothing to check here.
  const wchar_t* notCreated;  // a converter the search must never make
};

// Printed in test names and failure messages.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ChainFailures : public ChainTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ChainFailures, ShowTheirMessageAndLeaveOnlyTheFilterAndTheSink) {
  const FailureCase& c = GetParam();
  ChainSettings settings = Cameras(0, 1);
  if (!c.device1.empty()) settings.device1 = c.device1;
  if (!c.device2.empty()) settings.device2 = c.device2;
  TestDevices::Get().Configure(0, c.leftFormats);
  TestDevices::Get().Configure(1, c.rightFormats);

  CaptureGraph g;
  ASSERT_EQ(Build(g, settings), S_OK) << "the output connection stands";
  // A message may appear after Build has returned, so this waits up to three seconds for the
  // expected number. The comparison that follows then also catches wrong or surplus texts.
  EXPECT_TRUE(WaitUntil([&] { return boxes.Texts().size() >= c.firstConnect.size(); }, 3000));
  EXPECT_EQ(boxes.Texts(), c.firstConnect);
  EXPECT_EQ(g.FilterNames(), BareGraphNames());
  EXPECT_FALSE(g.InputConnected(0));
  EXPECT_FALSE(g.InputConnected(1));
  // Being out of the graph is not enough: a reference left behind would keep the camera object
  // alive, and this count would show it.
  EXPECT_EQ(TestDevices::Get().LiveObjects(0), 0);
  EXPECT_EQ(TestDevices::Get().LiveObjects(1), 0);

  // Without this the messages of the first connection would be counted again in the comparison
  // with secondConnect.
  boxes.Clear();
  ASSERT_EQ(g.DisconnectOutput(), S_OK);
  ASSERT_EQ(g.ReconnectOutput(), S_OK);
  // Many cases expect no message, and there is no event to wait for when nothing comes, so a fixed
  // time has to pass before looking.
  Sleep(200);
  EXPECT_EQ(boxes.Texts(), c.secondConnect);
  EXPECT_EQ(g.FilterNames(), BareGraphNames());
  if (c.notCreated) {
    // The log has not been cleared since SetUp, so this covers both connections.
    EXPECT_EQ(TestDevices::Get().LogEntries(c.notCreated), Texts{});
  }
}

// A std::wstring rather than a pointer, so that the cases below can append an instance name with
// +.
const std::wstring kPrefix = twdev::kVideoInputMonikerPrefix;

// The "could not load" and "could not connect" texts come once per filter object, so their second
// list is empty. The other texts come back at every connection. MissingLeftDevice shows both: the
// first connection gives the internal error and then the load message, the second only the
// internal error. Where the left side needs a converter and the right side fails, the converter
// has to leave the graph too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChainFailures,
    ::testing::Values(
        FailureCase{"MissingLeftDevice", kPrefix + L"NoSuchCamera", L"", nullptr, nullptr,
                    {kInternalError, kLeftNotLoaded}, {kInternalError}, nullptr},
        FailureCase{"LeftNameIsNoDevice", L"@device:garbage", L"", nullptr, nullptr,
                    {L"Could not find the left capture device!"}, {L"Could not find the left capture device!"},
                    nullptr},
        FailureCase{"RightNameIsNoDevice", L"", L"@device:garbage", nullptr, nullptr,
                    {L"Could not find the right capture device!"}, {L"Could not find the right capture device!"},
                    nullptr},
        FailureCase{"LeftDeviceCannotBeMade", kPrefix + kCameras[3].instance, L"", nullptr, nullptr,
                    {kLeftNotLoaded}, {}, nullptr},
        FailureCase{"RightDeviceCannotBeMade", L"", kPrefix + kCameras[3].instance, nullptr, nullptr,
                    {kRightNotLoaded}, {}, nullptr},
        FailureCase{"LeftDeviceIsTheCaptureFilterItself", kPrefix + L"Twinloom", L"", nullptr, nullptr,
                    {kLeftNotLoaded}, {}, nullptr},
        FailureCase{"LeftLacksTheConfiguredSize", L"", L"", L"YUY2 320x240 400000", nullptr, {kLeftNotConnected},
                    {}, nullptr},
        FailureCase{"RightLacksTheConfiguredSize", L"", L"", nullptr, L"YUY2 320x240 400000",
                    {kRightNotConnected}, {}, nullptr},
        FailureCase{"RightLacksTheSizeBehindALeftConverter", L"", L"", L"MJPG 640x480 400000",
                    L"YUY2 320x240 400000", {kRightNotConnected}, {}, nullptr},
        FailureCase{"RightHasNoVideoOutput", L"", L"", nullptr, L"DVINTERLEAVED 720x576 400000",
                    {L"Right device doesn't support video output!"}, {L"Right device doesn't support video output!"},
                    nullptr},
        FailureCase{"ConverterOfMeritDoNotUseIsNeverMade", L"", L"", L"MJPD 640x480 400000", nullptr,
                    {kLeftNotConnected}, {}, L"Virtual Unused Decoder create"},
        FailureCase{"ConverterWithOnlyAHiddenOutputIsTakenOutAgain", L"", L"", L"MJPX 640x480 400000", nullptr,
                    {kLeftNotConnected}, {}, nullptr},
        FailureCase{"ConverterThatTakesItsOwnOutputEndsTheSearch", L"", L"", L"LOOP 640x480 400000", nullptr,
                    {kLeftNotConnected}, {}, nullptr}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The load and the connect message are each shown once per filter object, whichever side fails later.
struct OnceCase {
  const char* name;
  int left1, right1;  // cameras of the first connection
  const wchar_t* leftFormats1;
  int left2, right2;  // cameras and formats of the second one, set through ITWConfig
  const wchar_t* leftFormats2;
  const wchar_t* rightFormats2;
  // The only message expected over both connections.
  const wchar_t* firstMessage;
};

// Printed in test names and failure messages.
void PrintTo(const OnceCase& c, std::ostream* os) { *os << c.name; }

class ChainOnceMessages : public ChainTest, public ::testing::WithParamInterface<OnceCase> {};

TEST_P(ChainOnceMessages, TheOtherSidesFailureShowsNoSecondMessage) {
  const OnceCase& c = GetParam();
  ChainSettings settings = Cameras(c.left1, c.right1);
  TestDevices::Get().Configure(0, c.leftFormats1);
  CaptureGraph g;
  ASSERT_EQ(Build(g, settings), S_OK);
  // The left side fails first and uses up the one message of its kind.
  EXPECT_EQ(boxes.Texts(), Texts{c.firstMessage});

  ASSERT_EQ(g.DisconnectOutput(), S_OK);
  // The new devices are set on the same filter object while its output is disconnected. A new
  // filter would start with its messages unshown and prove nothing.
  ComPtr<ITWConfig> config;
  ASSERT_EQ(g.twinloom.As(&config), S_OK);
  ASSERT_EQ(config->SetDevices(TestDevices::DisplayName(c.left2).c_str(), TestDevices::DisplayName(c.right2).c_str()),
            S_OK);
  TestDevices::Get().Configure(0, c.leftFormats2);
  TestDevices::Get().Configure(1, c.rightFormats2);
  ASSERT_EQ(g.ReconnectOutput(), S_OK);
  Sleep(200);
  // The list was not cleared, so a message about the right side would appear as a second entry.
  EXPECT_EQ(boxes.Texts(), Texts{c.firstMessage});
  // This also proves that the second connection did fail, because a chain that had been built
  // would have its cameras in the graph.
  EXPECT_EQ(g.FilterNames(), BareGraphNames());
}

// In "Load" camera 3, which cannot be made, is first the left and then the right device. In
// "Connect" camera 0 first offers only 320x240, and afterwards camera 1 does, while the configured
// size stays 640x480.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChainOnceMessages,
    ::testing::Values(OnceCase{"Load", 3, 1, nullptr, 0, 3, nullptr, nullptr, kLeftNotLoaded},
                      OnceCase{"Connect", 0, 1, L"YUY2 320x240 400000", 0, 1, nullptr, L"YUY2 320x240 400000",
                               kLeftNotConnected}),
    [](const ::testing::TestParamInfo<OnceCase>& info) { return std::string(info.param.name); });

TEST_F(ChainTest, DisconnectTakesTheChainOutAndReconnectBuildsWithNewDevices) {
  // A compressed format brings a decoder into the chain, so the test also covers the removal and
  // rebuilding of a converter.
  TestDevices::Get().Configure(0, L"MJPG 640x480 400000");
  ChainSettings settings = Cameras(0, 1);
  CaptureGraph g;
  ASSERT_EQ(Build(g, settings), S_OK);
  EXPECT_EQ(g.FilterNames(), Names({L"Virtual Camera A", L"Virtual Camera B", L"Virtual MJPG Decoder"}));

  ASSERT_EQ(g.DisconnectOutput(), S_OK);
  // The Smart Tee of the bare graph goes with the disconnect as well, so BareGraphNames would not
  // match here.
  EXPECT_EQ(g.FilterNames(), Sorted({L"Sink", L"Twinloom"}));
  EXPECT_FALSE(g.InputConnected(0));
  EXPECT_EQ(TestDevices::Get().LiveObjects(0), 0);
  EXPECT_EQ(TestDevices::Get().LiveObjects(1), 0);

  ASSERT_EQ(g.ReconnectOutput(), S_OK);
  EXPECT_EQ(g.FilterNames(), Names({L"Virtual Camera A", L"Virtual Camera B", L"Virtual MJPG Decoder"}));
  // Two creations with one live object show that the camera is made anew for each connection and
  // that the first one was released.
  EXPECT_EQ(TestDevices::Get().LogEntries(L"TwVirtualCamA create").size(), 2u);
  EXPECT_EQ(TestDevices::Get().LiveObjects(0), 1);
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.sink->WaitForSamples(6, 15000));
  g.Stop();
  ExpectEyes(g, 0, 0, 1);
  EXPECT_EQ(boxes.Texts(), Texts{});
}

// Wine's graph refuses to remove a filter while it runs, so the program stops first.
TEST_F(ChainTest, RemovingTheFilterAfterStreamingLeavesNothingOfTheChain) {
  // Transport stream on the right side puts a demultiplexer into the chain, and its log entries
  // are checked at the end.
  TestDevices::Get().Configure(1, L"TS 640x480 400000");
  ChainSettings settings = Cameras(0, 1);
  CaptureGraph g;
  ASSERT_EQ(Build(g, settings), S_OK);
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.sink->WaitForSamples(4, 15000));
  ASSERT_EQ(g.Stop(), S_OK);

  ASSERT_EQ(g.graph->RemoveFilter(g.twinloom.Get()), S_OK);
  // The Smart Tee stays this time: removing the filter takes out the chain behind its inputs, not
  // what sits on its output.
  EXPECT_EQ(g.FilterNames(), Sorted({L"Sink", L"Smart Tee"}));
  EXPECT_EQ(TestDevices::Get().LiveObjects(0), 0);
  EXPECT_EQ(TestDevices::Get().LiveObjects(1), 0);
  // Every demultiplexer that was created must also have been destroyed, which the log shows by
  // equal counts.
  EXPECT_EQ(TestDevices::Get().LogEntries(L"Demux destroy").size(), TestDevices::Get().LogEntries(L"Demux create").size());
}

TEST_F(ChainTest, TransportStreamGoesThroughTheDemultiplexersVideoOutput) {
  TestDevices::Get().Configure(0, L"TS 720x576 400000");
  ChainSettings settings = Cameras(0, 1);
  // The settings and both cameras must agree on 720x576, since a camera without the configured
  // size would fail to connect.
  settings.width = 720;
  settings.height = 576;
  TestDevices::Get().Configure(1, L"YUY2 720x576 400000");
  CaptureGraph g;
  ASSERT_EQ(Build(g, settings), S_OK);
  EXPECT_EQ(g.FilterNames(), Names({L"MPEG-2Demultiplexer", L"Virtual Camera A", L"Virtual Camera B",
                                    L"Virtual MPEG-2 Decoder"}));
  // The order counts: each output is created and gets its PID mapped before the next one is made.
  // The parentheses around the list keep the macro from splitting it at its commas.
  EXPECT_EQ(TestDevices::Get().LogEntries(L"Demux "),
            (Texts{L"Demux create", L"Demux CreateOutputPin Video", L"Demux MapPID Video 0x810 1",
                   L"Demux CreateOutputPin Audio", L"Demux MapPID Audio 0x814 1", L"Demux CreateOutputPin Aux",
                   L"Demux MapPID Aux 0x811 3"}));

  // The three outputs in creation order, with the types a capture device's demultiplexer needs.
  ComPtr<IBaseFilter> demux = g.FindFilter(L"MPEG-2Demultiplexer");
  ASSERT_TRUE(demux);
  ComPtr<IEnumPins> pins;
  ASSERT_EQ(demux->EnumPins(pins.ReleaseAndGetAddressOf()), S_OK);
  struct Expected {
    const wchar_t* name;
    GUID major, subtype, format;
    ULONG formatSize;
  };
  // The order is that of the pins on the filter. The audio block of 40 bytes is a WAVEFORMATEX of
  // 18 bytes plus the 22 extra bytes that its cbSize announces.
  const Expected expected[] = {
      {L"Video", MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO, FORMAT_MPEG2Video, sizeof(MPEG2VIDEOINFO)},
      {L"Audio", MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1Payload, FORMAT_WaveFormatEx, 40},
      {L"Aux", MEDIATYPE_MPEG2_PES, MEDIASUBTYPE_MPEG2_VIDEO, FORMAT_MPEG2Video, sizeof(MPEG2VIDEOINFO)}};
  ComPtr<IPin> pin;
  // Skips the input, so that the loop below starts at the first output and stays in step with the
  // table.
  ASSERT_EQ(pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr), S_OK);  // the input
  for (const Expected& e : expected) {
    ASSERT_EQ(pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr), S_OK);
    PIN_INFO info = {};
    pin->QueryPinInfo(&info);
    // QueryPinInfo adds a reference to the filter, and keeping it would leave the demultiplexer
    // alive after the graph is gone.
    if (info.pFilter) info.pFilter->Release();
    EXPECT_STREQ(info.achName, e.name);
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(pin->EnumMediaTypes(types.ReleaseAndGetAddressOf()), S_OK);
    AM_MEDIA_TYPE* t = nullptr;
    ASSERT_EQ(types->Next(1, &t, nullptr), S_OK);
    EXPECT_EQ(t->majortype, e.major);
    EXPECT_EQ(t->subtype, e.subtype);
    EXPECT_EQ(t->formattype, e.format);
    EXPECT_EQ(t->cbFormat, e.formatSize);
    EXPECT_TRUE(t->bFixedSizeSamples);
    EXPECT_FALSE(t->bTemporalCompression);
    EXPECT_EQ(t->lSampleSize, 0u);
    // The format type decides how the block may be read: Video and Aux hold an MPEG2VIDEOINFO,
    // Audio a WAVEFORMATEX.
    if (e.format == FORMAT_MPEG2Video) {
      auto* v = reinterpret_cast<MPEG2VIDEOINFO*>(t->pbFormat);
      // Width and height follow the configured size, not a fixed default.
      EXPECT_EQ(v->hdr.rcSource.right, 720);
      EXPECT_EQ(v->hdr.rcSource.bottom, 576);
      EXPECT_EQ(v->hdr.bmiHeader.biWidth, 720);
      EXPECT_EQ(v->hdr.bmiHeader.biHeight, 576);
      EXPECT_EQ(v->hdr.bmiHeader.biSize, 0u);
    } else {
      auto* w = reinterpret_cast<WAVEFORMATEX*>(t->pbFormat);
      EXPECT_EQ(w->wFormatTag, 0x50);
      EXPECT_EQ(w->nChannels, 2);
      EXPECT_EQ(w->nSamplesPerSec, 48000u);
      EXPECT_EQ(w->cbSize, 22);
    }
    // The enumerator hands over the type and its format block, so both are freed here, after the
    // last use of v or w.
    DeleteMediaType(t);
  }

  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.sink->WaitForSamples(6, 15000));
  g.Stop();
  ExpectEyes(g, 0, 0, 1);
}

TEST_F(ChainTest, OutsideAGraphConnectingBuildsNothing) {
  ChainSettings settings = Cameras(0, 1);
  // The settings name two working cameras, so that an empty log can only come from the missing
  // graph and not from missing devices.
  WriteChainSettings(settings);
  ComPtr<IBaseFilter> filter;
  ASSERT_EQ(TwCreate(CLSID_TW, IID_IBaseFilter, filter.AsVoidOut()), S_OK);
  ASSERT_TRUE(filter);
  ComPtr<twtest::RecordingSinkFilter> sink = ComPtr<twtest::RecordingSinkFilter>::Adopt(twtest::RecordingSinkFilter::Create());
  ComPtr<IEnumPins> pins;
  ASSERT_EQ(filter->EnumPins(pins.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IPin> pin, input1, output1;
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    PIN_INFO info = {};
    pin->QueryPinInfo(&info);
    if (info.pFilter) info.pFilter->Release();
    // The copy takes its own reference, because the next pass of the loop releases what pin holds.
    if (wcscmp(info.achName, L"Input 1") == 0) input1 = pin;
    if (wcscmp(info.achName, L"Output 1") == 0) output1 = pin;
  }
  ASSERT_TRUE(output1);
  // Connects the pins directly, with no graph involved. The output connection still succeeds, as
  // it does when a chain fails inside a graph.
  EXPECT_EQ(output1->Connect(sink->Pin(), nullptr), S_OK);
  ComPtr<IPin> peer;
  EXPECT_EQ(input1->ConnectedTo(peer.ReleaseAndGetAddressOf()), VFW_E_NOT_CONNECTED);
  // The whole log is empty, so no camera was even created, let alone connected.
  EXPECT_EQ(TestDevices::Get().Log(), Texts{});
  EXPECT_EQ(output1->Disconnect(), S_OK);
  EXPECT_EQ(boxes.Texts(), Texts{});
}

}  // namespace
