// The product graph on "Twinloom" with two virtual cameras behind it, and its recordings to AVI read
// back by the host's ffprobe.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/graphs/twinloom_playback_graph.h"
#include "chain/chain_graph.h"
#include "chain/test_devices_client.h"
#include "graph_test_support.h"
#include "recording/host_ffprobe.h"
#include "recording/recording_fixtures_client.h"
#include "tests/fixtures/recording/recording_fixtures.h"

namespace {

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// The product graph, noting the statistics a recording ends with (the buffers go with the teardown).
class ObservedProductGraph : public TTwinloomPlaybackGraph {
 public:
  // The statistics are read before the base class tears the graph down. Recording is tested first,
  // so a teardown outside a recording leaves last and recorded as they were.
  void TearDownCaptureGraph() override {
    if (Recording && GetStatistics(last)) recorded = true;
    TTwinloomPlaybackGraph::TearDownCaptureGraph();
  }
  TRecordingStatistics last;
  bool recorded = false;
};

class ProductGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    ChainSettings settings;
    settings.device1 = TestDevices::DisplayName(0);
    settings.device2 = TestDevices::DisplayName(1);
    settings.colorspace = 1;  // YUY2
    settings.framerate = 400000;
    settings.layout = L"DualStream";  // the live graph makes it one combined stream
    WriteChainSettings(settings);
    TestDevices::Get().ResetConfiguration();
    // Set to 0 here and again in TearDown, so a limit chosen by one test does not slow the next.
    RecordingFixtures::Get().SetWriteRate(0);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The file carries the running test's name, so tests do not write over each other's
    // recordings. Deleting it first keeps a result of an earlier run from being probed or taken
    // for a new file.
    file = OutputFolder() + L"\\" + std::wstring(info->name(), info->name() + strlen(info->name())) + L".avi";
    DeleteFileW(file.c_str());
  }
  void TearDown() override {
    RecordingFixtures::Get().SetWriteRate(0);
    // A capture that stalled (Wine's Smart Tee waits for a buffer of the capture filter's allocator
    // while it holds its pin lock, so the graph's Stop would wait for it forever): the capture filter
    // stops first, which gives the tee its buffer back as a failure.
    if (HasFailure() && graph.CaptureFilter) graph.CaptureFilter->Stop();
  }

  // A fatal failure in here returns only from this helper, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  void OpenAndPreview() {
    try {
      graph.Open(L"Twinloom", false);
    } catch (const Exception& e) {
      FAIL() << "Open: " << Narrow(e.Message());
    }
    graph.SetVideoOwner(0, host.Handle());
    graph.SetVideoPosition(0, 0, 0, 640, 240);
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    TRecordingStatistics s;
    // Five captured frames show that samples really flow, which the state of the graph alone would
    // not.
    ASSERT_TRUE(WaitServing([&] { return graph.GetStatistics(s) && s.Captured >= 5; }, 20000));
  }

  // Records until `frames` frames were captured, then stops the recording (back to the preview).
  void Record(int frames) {
    ASSERT_NO_FATAL_FAILURE(OpenAndPreview());
    try {
      graph.StartRecording();
    } catch (const Exception& e) {
      FAIL() << "StartRecording: " << Narrow(e.Message());
    }
    ASSERT_TRUE(graph.Recording);
    TRecordingStatistics s;
    ASSERT_TRUE(WaitServing([&] { return graph.GetStatistics(s) && s.Captured >= frames; }, 60000));
    // While a recording runs, Stop ends just the recording and the graph goes on to preview. The
    // recorded flag checked below is set in TearDownCaptureGraph, so it also proves that the
    // teardown happened with Recording still true.
    EXPECT_EQ(graph.Stop(), S_OK);  // ends the recording
    EXPECT_FALSE(graph.Recording);
    EXPECT_TRUE(graph.recorded);
    EXPECT_TRUE(WaitServing([&] { return graph.GetState() == State_Running; }, 10000)) << "back to the preview";
  }

  // An encoder choice that leaves the pin as it is, so the stream goes to the file unchanged. It
  // supplies the file name and returns true to go ahead; false would cancel the recording.
  bool Uncompressed(ICaptureGraphBuilder2*, ComPtr<IPin>&, std::wstring& name) {
    name = file;
    return true;
  }

  // Declared before the graph and so destroyed after it: the window outlives the video panel
  // placed in it.
  HostWindow host;
  ObservedProductGraph graph;
  std::wstring file;
};

// Only the case of the first letter differs from the real name, and the message repeats the name
// as it was asked for.
TEST_F(ProductGraph, NameMustMatchExactly) {
  try {
    graph.Open(L"twinloom", false);
    ADD_FAILURE() << "opened";
  } catch (const ETwinloomNotAvailable& e) {
    EXPECT_EQ(e.Message(), L"twinloom not available!");
  }
}

TEST_F(ProductGraph, OpensTwinloomAndPreviewsTheStereoPicture) {
  try {
    graph.Open(L"Twinloom", false);
  } catch (const Exception& e) {
    FAIL() << "Open: " << Narrow(e.Message());
  }
  // Listed while stopped: Wine's Smart Tee keeps its pin lock while it waits for a buffer.
  std::vector<std::wstring> connections = FilterConnections(graph);
  EXPECT_TRUE(HasNameStarting(connections, L"Twinloom: Output 1 -> Smart Tee.Input")) << ::testing::PrintToString(connections);
  // FilterConnections puts a colon after a filter's name only when an output pin is connected, so
  // this shows that the camera is linked and not merely present.
  EXPECT_TRUE(HasNameStarting(connections, L"Virtual Camera A: ")) << ::testing::PrintToString(connections);
  EXPECT_TRUE(HasNameStarting(connections, L"Virtual Camera B: ")) << ::testing::PrintToString(connections);
  graph.SetVideoOwner(0, host.Handle());
  graph.SetVideoPosition(0, 0, 0, 640, 240);
  ASSERT_TRUE(SUCCEEDED(graph.Run()));
  TRecordingStatistics s;
  ASSERT_TRUE(WaitServing([&] { return graph.GetStatistics(s) && s.Captured >= 5; }, 20000));
  EXPECT_EQ(graph.GetFormatText(), L"640 x 480, YUY2 (YUV 4:2:2)");
  int layout = -1;
  const WCHAR* name = nullptr;
  // SetUp wrote the layout DualStream. Reading another name back from the filter shows that
  // opening the live graph changed it.
  ASSERT_EQ(graph.FilterConfig->GetProperty(TWProperty_Layout, &layout), S_OK);
  ASSERT_EQ(graph.FilterConfig->GetLayoutName(layout, &name), S_OK);
  EXPECT_STREQ(name, L"SideBySideRF");
  // Names the base class's Stop explicitly, so the graph is stopped without going through an
  // override.
  EXPECT_EQ(graph.TStereoLivePlaybackGraph::Stop(), S_OK);
}

TEST_F(ProductGraph, UncompressedRecordingHoldsEveryFrameNotDropped) {
  graph.OnChooseEncoder = [this](ICaptureGraphBuilder2* b, ComPtr<IPin>& p, std::wstring& n) { return Uncompressed(b, p, n); };
  ASSERT_NO_FATAL_FAILURE(Record(40));
  EXPECT_FALSE(graph.last.EncoderTooSlow);
  AviProbe probe = ProbeWithHostFfprobe(file);
  ASSERT_TRUE(probe.ran);
  EXPECT_EQ(probe.errors, "");
  // Two pictures of 640 pixels lie side by side, so the file is 1280 wide at the single height of
  // 480.
  EXPECT_EQ(probe.width, 1280);
  EXPECT_EQ(probe.height, 480);
  EXPECT_EQ(probe.pixelFormat, "yuyv422");
  // The rule behind the recording tests: frames in the file = captured - dropped. Forty captured
  // and none dropped must give exactly 40. The captured count may exceed the number Record waited
  // for, so it is taken from the statistics saved at the teardown.
  EXPECT_EQ(probe.framesRead, graph.last.Captured - graph.last.Dropped)
      << "captured " << graph.last.Captured << ", dropped " << graph.last.Dropped;
}

TEST_F(ProductGraph, RecordingThroughTheEncoderStandIn) {
  // Puts a filter of its own into the stream: it finds the graph behind the builder, adds the
  // encoder, connects the offered pin to its input and hands back its output. The caller continues
  // the chain from whatever pin holds on return.
  graph.OnChooseEncoder = [this](ICaptureGraphBuilder2* builder, ComPtr<IPin>& pin, std::wstring& name) {
    name = file;
    ComPtr<IGraphBuilder> g;
    ComPtr<IBaseFilter> encoder;
    if (FAILED(builder->GetFiltergraph(g.ReleaseAndGetAddressOf())) ||
        FAILED(CoCreateInstance(twrec::kEncoderStandInClass, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                encoder.AsVoidOut())) ||
        FAILED(g->AddFilter(encoder.Get(), twrec::kEncoderStandInName)))
      return false;
    ComPtr<IPin> in, out;
    // The results of FindPin are not looked at; a pin that was not found shows as a null pointer
    // in the check below.
    builder->FindPin(encoder.Get(), PINDIR_INPUT, nullptr, nullptr, TRUE, 0, in.ReleaseAndGetAddressOf());
    builder->FindPin(encoder.Get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0, out.ReleaseAndGetAddressOf());
    if (!in || !out || FAILED(g->ConnectDirect(pin.Get(), in.Get(), nullptr))) return false;
    // Without this the rest of the chain would start from the pin that has just been connected to
    // the encoder.
    pin = out;
    return true;
  };
  ASSERT_NO_FATAL_FAILURE(Record(30));
  AviProbe probe = ProbeWithHostFfprobe(file);
  ASSERT_TRUE(probe.ran);
  EXPECT_EQ(probe.errors, "");
  EXPECT_EQ(probe.width, 1280);
  // The uncompressed recording reads back as yuyv422, so gray shows that the frames went through
  // the encoder.
  EXPECT_EQ(probe.pixelFormat, "gray");
  EXPECT_EQ(probe.framesRead, graph.last.Captured - graph.last.Dropped)
      << "captured " << graph.last.Captured << ", dropped " << graph.last.Dropped;
}

TEST_F(ProductGraph, SlowDiskDropsAreCountedExactly) {
  // 100 MB of memory: a budget of 5 MB, four frames of 1.2 MB; the disk takes a third of the stream.
  graph.PhysicalMemory = [] { return uint64_t(100) * 1000 * 1000; };
  // A frame is 1280 x 480 x 2 = 1,228,800 bytes, and 25 a second make about 30.7 MB, three times
  // this rate. The few buffers fill up quickly and frames have to be dropped.
  RecordingFixtures::Get().SetWriteRate(10 * 1000 * 1000);
  graph.OnChooseEncoder = [this](ICaptureGraphBuilder2* b, ComPtr<IPin>& p, std::wstring& n) { return Uncompressed(b, p, n); };
  ASSERT_NO_FATAL_FAILURE(Record(60));
  RecordingFixtures::Get().SetWriteRate(0);
  // Without at least one drop the comparison below would say nothing about how drops are counted.
  EXPECT_GT(graph.last.Dropped, 0);
  AviProbe probe = ProbeWithHostFfprobe(file);
  ASSERT_TRUE(probe.ran);
  EXPECT_EQ(probe.errors, "");
  EXPECT_EQ(probe.framesRead, graph.last.Captured - graph.last.Dropped)
      << "captured " << graph.last.Captured << ", dropped " << graph.last.Dropped;
}

// A graph that goes while it records (the program closes): the frames its buffers hold still reach the file.
TEST_F(ProductGraph, AGraphDestroyedWhileRecordingWritesWhatItsBuffersHold) {
  // A graph of its own, not the fixture's, because it has to be destroyed in the middle of the
  // test.
  auto closing = std::make_unique<TTwinloomPlaybackGraph>();
  closing->OnChooseEncoder = [this](ICaptureGraphBuilder2* b, ComPtr<IPin>& p, std::wstring& n) {
    return Uncompressed(b, p, n);
  };
  // The disk takes half of the stream's 30 MB a second: the buffer fills, slowly enough not to drop.
  RecordingFixtures::Get().SetWriteRate(15 * 1000 * 1000);
  try {
    closing->Open(L"Twinloom", false);
    closing->SetVideoOwner(0, host.Handle());
    ASSERT_TRUE(SUCCEEDED(closing->Run()));
    closing->StartRecording();
  } catch (const Exception& e) {
    FAIL() << Narrow(e.Message());
  }
  ASSERT_TRUE(closing->Recording);
  auto held = [&] {
    int n = 0;
    // No disk buffer or a failed query counts as 0 frames held, so the wait below simply goes on.
    return closing->DiskBuffer && SUCCEEDED(closing->DiskBuffer->GetParameter(MSBParam_BuffersInUse, &n)) ? n : 0;
  };
  // At about 15 MB a second more than the disk takes, eight frames of 1.2 MB gather in roughly two
  // thirds of a second.
  const bool filling = WaitServing([&] { return held() >= 8; }, 30000);
  const int heldAtClose = held();
  TRecordingStatistics s;
  // The statistics must be read before the reset, as they cannot be asked for afterwards. The
  // assertions wait until the graph is gone and the write rate is back at 0.
  const bool counted = closing->GetStatistics(s);
  if (!filling && closing->CaptureFilter) closing->CaptureFilter->Stop();  // a stalled tee: see TearDown
  // The write limit is still on here, so the destructor has to wait for a slow disk while it
  // writes out the held frames.
  closing.reset();
  RecordingFixtures::Get().SetWriteRate(0);
  ASSERT_TRUE(filling) << "the buffer holds " << heldAtClose << " frames";
  ASSERT_TRUE(counted);
  AviProbe probe = ProbeWithHostFfprobe(file);
  ASSERT_TRUE(probe.ran);
  EXPECT_EQ(probe.errors, "");
  // At least, not exactly: frames captured between the statistics and the destruction may reach
  // the file too.
  EXPECT_GE(probe.framesRead, s.Captured - s.Dropped)
      << "captured " << s.Captured << ", dropped " << s.Dropped << " with " << heldAtClose << " in the buffer before the graph went";
}

TEST_F(ProductGraph, CancelledChooserWritesNoFileAndReturnsToTheEarlierState) {
  // A chooser that returns false stands for a user who cancels. StartRecording must then return
  // without an exception, leave no file and no sample buffer filter behind, and bring the preview
  // back to running.
  graph.OnChooseEncoder = [](ICaptureGraphBuilder2*, ComPtr<IPin>&, std::wstring&) { return false; };
  ASSERT_NO_FATAL_FAILURE(OpenAndPreview());
  graph.StartRecording();
  EXPECT_FALSE(graph.Recording);
  EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(WaitServing([&] { return graph.GetState() == State_Running; }, 10000));
  EXPECT_FALSE(HasNameStarting(FilterNames(graph), L"Corvane Media Sample Buffer"));
}

TEST_F(ProductGraph, TransportIsIgnoredWhileRecording) {
  graph.OnChooseEncoder = [this](ICaptureGraphBuilder2* b, ComPtr<IPin>& p, std::wstring& n) { return Uncompressed(b, p, n); };
  ASSERT_NO_FATAL_FAILURE(OpenAndPreview());
  graph.StartRecording();
  ASSERT_TRUE(graph.Recording);
  std::vector<std::wstring> names = FilterNames(graph);
  EXPECT_TRUE(HasNameStarting(names, L"Corvane Media Sample Buffer")) << ::testing::PrintToString(names);
  EXPECT_TRUE(HasNameStarting(names, L"AVI Mux")) << ::testing::PrintToString(names);
  EXPECT_TRUE(HasNameStarting(names, L"File Writer")) << ::testing::PrintToString(names);
  // None of these three may disturb the recording: the graph must still be running after them.
  // Stop is the one that acts, and it ends the recording.
  graph.Pause();
  graph.FastForward(2.0);
  graph.StepForward();
  EXPECT_EQ(graph.GetState(), State_Running);
  graph.Stop();
  EXPECT_FALSE(graph.Recording);
}

}  // namespace
