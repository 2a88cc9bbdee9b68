// The live capture graph with the virtual cameras under Wine: devices and formats, a camera opened in
// each format it offers and previewed in a panel, the tape transport and timecode on recording fakes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/graphs/live_playback_graph.h"
#include "chain/chain_graph.h"
#include "chain/test_devices_client.h"
#include "graph_test_support.h"
#include "tests/fixtures/devices/test_devices.h"

namespace {

// Moves the first device of that name out of the temporary list; the other devices are destroyed
// with the list. The result is null when no name matches, so callers assert it before
// dereferencing.
std::unique_ptr<TCaptureDevice> DeviceNamed(const std::wstring& name) {
  for (auto& d : EnumCaptureDevices()) {
    if (d->Name == name) return std::move(d);
  }
  return nullptr;
}

// Cuts each wide character down to a char, which keeps ASCII text intact but not other letters.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

TEST(CaptureDevices, ListedByNameInEnumerationOrder) {
  std::vector<std::wstring> names;
  for (const auto& d : EnumCaptureDevices()) names.push_back(d->Name);
  auto a = std::find(names.begin(), names.end(), L"Virtual Camera A");
  ASSERT_NE(a, names.end());
  // Enumeration must not merge devices by name: two separate devices are both expected in the
  // list. A lookup by this name through DeviceNamed would give the first of them.
  EXPECT_EQ(std::count(names.begin(), names.end(), L"Virtual Camera B"), 2) << "two devices share the name";
  EXPECT_NE(std::find(names.begin(), names.end(), L"Twinloom"), names.end());
  for (const std::wstring& n : names) EXPECT_FALSE(n.empty());
}

TEST(CaptureDevices, FormatsOfTheCapturePinInItsOrder) {
  TestDevices::Get().ResetConfiguration();
  // Four entries with different subtypes and sizes, the last two identical, so the test can tell a
  // kept order from a sorted one and a kept duplicate from a merged one.
  ASSERT_EQ(TestDevices::Get().Configure(0, L"UYVY 640x480 400000; RGB24 320x240; YUY2 640x480; YUY2 640x480"), S_OK);
  auto camera = DeviceNamed(L"Virtual Camera A");
  ASSERT_TRUE(camera);
  TCaptureFormatList formats = EnumCaptureFormats(*camera);
  TestDevices::Get().ResetConfiguration();
  // The configuration was reset just above, before these checks, so a failed one does not leave
  // the four formats behind for later tests. The fatal size check also guards the indexing below.
  ASSERT_EQ(formats.size(), 4u);
  EXPECT_EQ(GetColorspaceName(*formats[0]), L"UYVY");
  EXPECT_EQ(formats[0]->BitCount, 16);
  EXPECT_EQ(GetColorspaceName(*formats[1]), L"RGB 24");
  EXPECT_EQ(formats[1]->Width, 320);
  EXPECT_TRUE(formats[2]->Equals(*formats[3])) << "duplicates are kept";
  // rfind with start position 0 can match only at the very beginning, so a result of 0 means the
  // device name starts with the prefix.
  EXPECT_EQ(GetCaptureDeviceName(*camera).rfind(twdev::kVideoInputMonikerPrefix, 0), 0u);
}

TEST(CaptureDevices, TransportStreamPinGivesTheSixFixedFormats) {
  ASSERT_EQ(TestDevices::Get().Configure(0, L"TS 1440x1080"), S_OK);
  auto camera = DeviceNamed(L"Virtual Camera A");
  ASSERT_TRUE(camera);
  TCaptureFormatList formats = EnumCaptureFormats(*camera);
  TestDevices::Get().ResetConfiguration();
  // One configured 1440x1080 transport stream still has to give six entries: three sizes with the
  // YUY2 code, then the same three with a code of 0.
  const TCaptureFormat expected[] = {{MAKEFOURCC('Y', 'U', 'Y', '2'), 1440, 1080, 16},
                                     {MAKEFOURCC('Y', 'U', 'Y', '2'), 720, 576, 16},
                                     {MAKEFOURCC('Y', 'U', 'Y', '2'), 720, 480, 16},
                                     {0, 1440, 1080, 16},
                                     {0, 720, 576, 16},
                                     {0, 720, 480, 16}};
  ASSERT_EQ(formats.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(formats[i]->Equals(expected[i])) << "entry " << i;
}

// The camera opened with each of its formats preferred, previewed in a panel of a host window.
class LiveGraphFormats : public ::testing::TestWithParam<const wchar_t*> {};

// The parameter is the camera's whole configuration, one format per run. Everything the test opens
// therefore has to work with that format, with no other one to fall back on.
TEST_P(LiveGraphFormats, OpensPreviewsRunsPausesStops) {
  ASSERT_EQ(TestDevices::Get().Configure(0, GetParam()), S_OK);
  auto camera = DeviceNamed(L"Virtual Camera A");
  ASSERT_TRUE(camera);
  TCaptureFormatList formats = EnumCaptureFormats(*camera);
  ASSERT_EQ(formats.size(), 1u);
  HostWindow host;
  {
    // The inner scope destroys the graph before the configuration is reset and before the host
    // window, declared outside it, goes away.
    TStereoLivePlaybackGraph graph;
    try {
      graph.Open(*camera, nullptr, L"", false, formats[0].get());
    } catch (const Exception& e) {
      FAIL() << "Open: " << Narrow(e.Message());
    }
    std::vector<std::wstring> connections = FilterConnections(graph);
    EXPECT_TRUE(HasNameStarting(connections, L"Virtual Camera A: Capture -> Smart Tee.Input")) << ::testing::PrintToString(connections);
    EXPECT_TRUE(HasNameStarting(connections, L"Smart Tee: Preview -> ")) << ::testing::PrintToString(connections);
    EXPECT_FALSE(graph.CanStop()) << "a camera has no tape transport";

    graph.SetVideoOwner(0, host.Handle());
    graph.SetVideoPosition(0, 10, 20, 320, 240);
    // The panel must really have been moved under the host window; the size check below would also
    // pass for a panel left as a window of its own.
    EXPECT_TRUE(IsChild(host.Handle(), graph.VideoPanel(0).Handle()));
    RECT r;
    GetWindowRect(graph.VideoPanel(0).Handle(), &r);
    EXPECT_EQ(r.right - r.left, 320);
    // Each step pairs a member function with the state it must lead to. A DirectShow state change
    // may finish after the call has returned with a success code, so the state is awaited for up
    // to ten seconds while messages are served.
    for (auto [step, state] : {std::pair{&TGraph::Run, State_Running}, {&TGraph::Pause, State_Paused},
                               {&TGraph::Stop, State_Stopped}}) {
      EXPECT_TRUE(SUCCEEDED((graph.*step)()));
      EXPECT_TRUE(WaitServing([&] { return graph.GetState() == state; }, 10000)) << "state " << state;
    }
  }
  TestDevices::Get().ResetConfiguration();
}

INSTANTIATE_TEST_SUITE_P(EachFormat, LiveGraphFormats,
                         ::testing::Values(L"UYVY 640x480 400000", L"YUY2 640x480 400000", L"RGB24 640x480 400000",
                                           L"RGB32 640x480 400000", L"YUY2 320x240 333667", L"MJPG 640x480 400000"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                           std::string name = Narrow(info.param);
                           // Joins the text before the first space to the text between the first
                           // and last space: "UYVY 640x480 400000" becomes "UYVY_640x480". The
                           // frame interval is left out, so two parameters differing only in it
                           // would get the same test name, which GoogleTest does not accept.
                           name = name.substr(0, name.find(' ')) + "_" + name.substr(name.find(' ') + 1, name.rfind(' ') - name.find(' ') - 1);
                           // GoogleTest allows only letters, digits and underscores in a
                           // parameter's name.
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A tape transport and timecode reader that record what they are asked.
class FakeTape : public IAMExtTransport, public IAMTimecodeReader {
 public:
  // Holds every mode asked for, refused ones included, while mode below holds only the last one
  // accepted. The tests compare this list to see both the attempts and the fallbacks.
  std::vector<long> modes;
  long mode = ED_MODE_STOP;
  bool refuseFreeze = false;
  bool refuseFastest = false;
  DWORD timecode = 0x01234512;
  bool timecodeFails = false;

  // The two interfaces are separate bases with their own vtables, so each needs its own cast.
  // IUnknown is always answered with the transport's pointer, which keeps one identity for the
  // object. No reference is counted here.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IAMExtTransport)) *ppv = static_cast<IAMExtTransport*>(this);
    else if (IsEqualIID(riid, IID_IAMTimecodeReader)) *ppv = static_cast<IAMTimecodeReader*>(this);
    else return *ppv = nullptr, E_NOINTERFACE;
    return S_OK;
  }
  // The fake is a member of the test fixture, so its lifetime follows the fixture and not a
  // reference count. The fixed results mean that no Release can ever delete it.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP put_Mode(long m) override {
    modes.push_back(m);
    // The request is already in modes at this point, so a refused one shows up in the list but
    // leaves mode unchanged.
    if ((refuseFreeze && m == ED_MODE_FREEZE) || (refuseFastest && (m == 0x13A5 || m == 0x13A7))) return E_FAIL;
    mode = m;
    return S_OK;
  }
  STDMETHODIMP get_Mode(long* m) override { return *m = mode, S_OK; }
  STDMETHODIMP GetTimecode(PTIMECODE_SAMPLE sample) override {
    if (timecodeFails) return E_FAIL;
    sample->timecode.dwFrames = timecode;
    return S_OK;
  }
  // Not used by the graph.
  STDMETHODIMP GetCapability(long, long*, double*) override { return E_NOTIMPL; }
  STDMETHODIMP put_MediaState(long) override { return E_NOTIMPL; }
  STDMETHODIMP get_MediaState(long*) override { return E_NOTIMPL; }
  STDMETHODIMP put_LocalControl(long) override { return E_NOTIMPL; }
  STDMETHODIMP get_LocalControl(long*) override { return E_NOTIMPL; }
  STDMETHODIMP GetStatus(long, long*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTransportBasicParameters(long, long*, LPOLESTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetTransportBasicParameters(long, long, LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetTransportVideoParameters(long, long*) override { return E_NOTIMPL; }
  STDMETHODIMP SetTransportVideoParameters(long, long) override { return E_NOTIMPL; }
  STDMETHODIMP GetTransportAudioParameters(long, long*) override { return E_NOTIMPL; }
  STDMETHODIMP SetTransportAudioParameters(long, long) override { return E_NOTIMPL; }
  STDMETHODIMP put_Rate(double) override { return E_NOTIMPL; }
  STDMETHODIMP get_Rate(double*) override { return E_NOTIMPL; }
  STDMETHODIMP GetChase(LONG*, LONG*, HEVENT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetChase(LONG, LONG, HEVENT) override { return E_NOTIMPL; }
  STDMETHODIMP GetBump(long*, long*) override { return E_NOTIMPL; }
  STDMETHODIMP SetBump(long, long) override { return E_NOTIMPL; }
  STDMETHODIMP get_AntiClogControl(long*) override { return E_NOTIMPL; }
  STDMETHODIMP put_AntiClogControl(long) override { return E_NOTIMPL; }
  STDMETHODIMP GetEditPropertySet(long, long*) override { return E_NOTIMPL; }
  STDMETHODIMP SetEditPropertySet(long*, long) override { return E_NOTIMPL; }
  STDMETHODIMP GetEditProperty(long, long, long*) override { return E_NOTIMPL; }
  STDMETHODIMP SetEditProperty(long, long, long) override { return E_NOTIMPL; }
  STDMETHODIMP get_EditStart(long*) override { return E_NOTIMPL; }
  STDMETHODIMP put_EditStart(long) override { return E_NOTIMPL; }
  STDMETHODIMP GetTCRMode(long, long*) override { return E_NOTIMPL; }
  STDMETHODIMP SetTCRMode(long, long) override { return E_NOTIMPL; }
  STDMETHODIMP put_VITCLine(long) override { return E_NOTIMPL; }
  STDMETHODIMP get_VITCLine(long*) override { return E_NOTIMPL; }
};

// The live graph of a camera with the fake tape in place of the device's transport.
class TapeTransport : public ::testing::Test {
 protected:
  // The graph is opened on an ordinary virtual camera, then its transport and timecode pointers
  // are replaced by two interfaces of the same fake. From there on the tests drive the graph and
  // read the results from tape.
  void SetUp() override {
    camera = DeviceNamed(L"Virtual Camera A");
    ASSERT_TRUE(camera);
    graph.Open(*camera, nullptr, L"", false, nullptr);
    graph.Transport = ComPtr<IAMExtTransport>(static_cast<IAMExtTransport*>(&tape));
    graph.TimecodeReader = ComPtr<IAMTimecodeReader>(static_cast<IAMTimecodeReader*>(&tape));
  }
  // Takes the fake out of the graph while both objects still exist.
  void TearDown() override {
    graph.Transport.Reset();
    graph.TimecodeReader.Reset();
  }
  // Members are destroyed in reverse order: the graph goes first, while the tape and the camera it
  // was opened with are still alive.
  std::unique_ptr<TCaptureDevice> camera;
  FakeTape tape;
  TStereoLivePlaybackGraph graph;
};

// Run gives PLAY, the fast forward 0x13A5, Stop STOP and the rewind REW. Each step sends two
// modes, FREEZE and then the step itself, and Pause adds the last FREEZE, which makes nine entries
// in all.
TEST_F(TapeTransport, ModesReachTheDeckInOrder) {
  EXPECT_TRUE(graph.CanStop() && graph.CanFastForward() && graph.CanStepBackward());
  graph.Run();
  graph.FastForward(1.0);  // from play: the fastest forward play
  graph.Stop();            // the tape only: the preview keeps running
  EXPECT_EQ(graph.GetState(), State_Running);
  graph.Rewind(1.0);  // from stop: rewind
  graph.StepForward();
  graph.StepBackward();
  graph.Pause();
  EXPECT_EQ(tape.modes, (std::vector<long>{ED_MODE_PLAY, 0x13A5, ED_MODE_STOP, ED_MODE_REW, ED_MODE_FREEZE,
                                           ED_MODE_STEP_FWD, ED_MODE_FREEZE, ED_MODE_STEP_REV, ED_MODE_FREEZE}));
  // The qualified call bypasses the override, which would send STOP to the tape and leave the
  // preview running, and stops the filter graph itself.
  graph.TGraph::Stop();
}

TEST_F(TapeTransport, FallbacksWhenTheDeckRefuses) {
  tape.refuseFastest = true;
  tape.refuseFreeze = true;
  // Set directly and not through put_Mode, so the deck counts as playing while modes is still
  // empty.
  tape.mode = ED_MODE_PLAY;
  graph.FastForward(1.0);
  // The deck is in ED_MODE_FF by now, and the fastest reverse play is still tried first. Only from
  // stop, as in the test above, does Rewind go straight to ED_MODE_REW.
  graph.Rewind(1.0);
  graph.Pause();  // the tape cannot freeze: the graph pauses
  EXPECT_EQ(tape.modes, (std::vector<long>{0x13A5, ED_MODE_FF, 0x13A7, ED_MODE_REW, ED_MODE_FREEZE}));
  EXPECT_TRUE(WaitServing([&] { return graph.GetState() == State_Paused; }, 10000));
  graph.TGraph::Stop();
}

TEST_F(TapeTransport, TimecodeAsPositionAndText) {
  // The timecode 0x01234512 holds two decimal digits per byte: 01 h, 23 min, 45 s, frame 12. That
  // is 3600 + 1380 + 45 = 5025 s, or 50250000000 units of 100 ns. The frames count neither in the
  // position nor in the text.
  EXPECT_EQ(graph.GetCurrentPosition(), 50250000000LL);
  EXPECT_EQ(graph.GetCurrentPositionText(), L"01:23:45");
  // With all bits set the text is expected to be empty, not a string of meaningless digits.
  tape.timecode = 0xFFFFFFFF;
  EXPECT_EQ(graph.GetCurrentPositionText(), L"");
  // A failed read is silent for the text but an exception for the position, so code asking for the
  // position has to be ready to catch EGetPosition.
  tape.timecodeFails = true;
  EXPECT_EQ(graph.GetCurrentPositionText(), L"");
  try {
    graph.GetCurrentPosition();
    ADD_FAILURE() << "no exception";
  } catch (const EGetPosition& e) {
    EXPECT_EQ(e.Message(), L"Could not read timecode!");
  }
  // A missing reader is reported with another message than a reader that fails.
  graph.TimecodeReader.Reset();
  try {
    graph.GetCurrentPosition();
    ADD_FAILURE() << "no exception";
  } catch (const EGetPosition& e) {
    EXPECT_EQ(e.Message(), L"Timecode is not available!");
  }
}

TEST(LiveGraphWithoutTape, TransportOperationsDoNothing) {
  auto camera = DeviceNamed(L"Virtual Camera A");
  ASSERT_TRUE(camera);
  TStereoLivePlaybackGraph graph;
  graph.Open(*camera, nullptr, L"", false, nullptr);
  EXPECT_FALSE(graph.CanFastForward() || graph.CanRewind() || graph.CanStepForward());
  // The graph was opened but never run. Without a transport these calls must neither throw nor
  // change the state of the graph, which stays stopped.
  graph.FastForward(2.0);
  graph.StepForward();
  EXPECT_EQ(graph.GetState(), State_Stopped);
}

}  // namespace
