// The recording fixtures under Wine: the stereo stream of "Twinloom" (two virtual cameras) through a
// Media Sample Buffer into the platform's AVI Mux and File Writer classes, connected buffer to mux
// first and mux to writer last, and the files read back by the host's ffprobe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baseclasses/streams.h"
#include "chain/chain_graph.h"
#include "chain/test_devices_client.h"
#include "host_ffprobe.h"
#include "recording_fixtures_client.h"
#include "shared/msb_config.h"
#include "shared/tw_config.h"
#include "shared/tw_guids.h"
#include "support/tw_library.h"
#include "tests/fixtures/device_lookup.h"
#include "tests/fixtures/recording/recording_fixtures.h"

namespace {

// Polls every 10 ms and tests done before the clock, so a condition that already holds succeeds
// whatever the limit. The unsigned difference stays right when GetTickCount wraps.
bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
  for (DWORD start = GetTickCount(); !done(); Sleep(10)) {
    if (GetTickCount() - start > timeoutMs) return false;
  }
  return true;
}

ComPtr<IPin> PinNamed(IBaseFilter* filter, const wchar_t* name) {
  ComPtr<IPin> pin;
  filter->FindPin(name, pin.ReleaseAndGetAddressOf());
  return pin;
}

// Takes the first pin in the filter's own order, connected or not. Next must be compared with S_OK
// because its end-of-list answer, S_FALSE, is a success code too.
ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  ComPtr<IEnumPins> pins;
  ComPtr<IPin> pin;
  if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf()))) return pin;
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    PIN_DIRECTION d;
    if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction) return pin;
  }
  return nullptr;
}

// A failed read gives -1 and not 0, so RecordAndDrain cannot take it for an empty buffer.
int Parameter(IMSBConfig* buffer, int code) {
  int value = -1;
  return SUCCEEDED(buffer->GetParameter(code, &value)) ? value : -1;
}

// Twinloom, one dropping Media Sample Buffer, an optional encoder, AVI Mux and File Writer.
struct RecordingChain {
  ComPtr<IGraphBuilder> graph;
  ComPtr<IBaseFilter> twinloom, buffer, encoder, mux, writer;
  ComPtr<ITWConfig> config;
  ComPtr<IMSBConfig> bufferConfig;

  RecordingChain() {
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.AsVoidOut());
  }
  // Stops the graph while the filters are still in it, then removes them from the writer back to
  // the source. After a Build that ended halfway, filters not yet created are skipped.
  ~RecordingChain() {
    if (!graph) return;
    ComPtr<IMediaControl> control;
    if (SUCCEEDED(graph.As(IID_IMediaControl, &control))) control->Stop();
    for (IBaseFilter* f : {writer.Get(), mux.Get(), encoder.Get(), buffer.Get(), twinloom.Get()}) {
      if (f) graph->RemoveFilter(f);
    }
  }

  // Everything in the order the application connects it.
  HRESULT Build(const std::wstring& file, int maxBuffers, bool withEncoder) {
    // Each step runs only if the one before succeeded, so the first failure code is the one
    // returned. What was added until then stays in the graph for the destructor to remove.
    HRESULT hr = twtest::BindVideoInputDevice(L"Twinloom", &twinloom);
    if (SUCCEEDED(hr)) hr = graph->AddFilter(twinloom.Get(), L"Twinloom");
    if (SUCCEEDED(hr)) hr = twinloom.As(IID_ITWConfig, &config);
    if (SUCCEEDED(hr)) hr = TwCreate(CLSID_MSB, IID_IBaseFilter, buffer.AsVoidOut());
    if (SUCCEEDED(hr)) hr = graph->AddFilter(buffer.Get(), L"Corvane Media Sample Buffer");
    if (SUCCEEDED(hr)) hr = buffer.As(IID_IMSBConfig, &bufferConfig);
    if (FAILED(hr)) return hr;
    bufferConfig->SetParameter(MSBParam_MaxBuffers, maxBuffers);
    bufferConfig->SetParameter(MSBParam_BufferBudget, 100000000);
    bufferConfig->SetParameter(MSBParam_WaitWhenFull, 0);
    // ConnectDirect puts no converter between the pins, and the null type leaves the format to
    // them; a mismatch therefore ends Build instead of adding a filter to the chain.
    hr = graph->ConnectDirect(PinNamed(twinloom.Get(), L"Output 1").Get(), FirstPin(buffer.Get(), PINDIR_INPUT).Get(),
                              nullptr);
    if (FAILED(hr)) return hr;
    ComPtr<IPin> feed = FirstPin(buffer.Get(), PINDIR_OUTPUT);
    if (withEncoder) {
      hr = CoCreateInstance(twrec::kEncoderStandInClass, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                            encoder.AsVoidOut());
      if (SUCCEEDED(hr)) hr = graph->AddFilter(encoder.Get(), twrec::kEncoderStandInName);
      if (SUCCEEDED(hr)) hr = graph->ConnectDirect(feed.Get(), FirstPin(encoder.Get(), PINDIR_INPUT).Get(), nullptr);
      if (FAILED(hr)) return hr;
      feed = FirstPin(encoder.Get(), PINDIR_OUTPUT);
    }
    hr = CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, mux.AsVoidOut());
    if (SUCCEEDED(hr)) hr = graph->AddFilter(mux.Get(), L"AVI Mux");
    if (SUCCEEDED(hr)) hr = graph->ConnectDirect(feed.Get(), PinNamed(mux.Get(), L"Input 01").Get(), nullptr);
    if (SUCCEEDED(hr))
      hr = CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, writer.AsVoidOut());
    if (SUCCEEDED(hr)) hr = graph->AddFilter(writer.Get(), L"File Writer");
    ComPtr<IFileSinkFilter> sink;
    if (SUCCEEDED(hr)) hr = writer.As(IID_IFileSinkFilter, &sink);
    if (SUCCEEDED(hr)) hr = sink->SetFileName(file.c_str(), nullptr);
    // Connecting the mux's output after its input makes the mux ask for a reconnection of that
    // input; the uncompressed test expects exactly one to be kept.
    if (SUCCEEDED(hr))
      hr = graph->ConnectDirect(PinNamed(mux.Get(), L"AVI Out").Get(), PinNamed(writer.Get(), L"in").Get(), nullptr);
    return hr;
  }

  // The HRESULT comes back unchanged. Pause may answer S_FALSE while the change of state is still
  // under way, so RecordAndDrain tests it with SUCCEEDED.
  HRESULT Control(HRESULT (STDMETHODCALLTYPE IMediaControl::*call)()) {
    ComPtr<IMediaControl> control;
    HRESULT hr = graph.As(IID_IMediaControl, &control);
    return FAILED(hr) ? hr : (control.Get()->*call)();
  }
  // -1 stands for no filter or a failed read; it lies below every frame goal, so a wait on it runs
  // into its time limit.
  int Captured() {
    int n = -1;
    return config && SUCCEEDED(config->GetProperty(TWProperty_FramesProcessed, &n)) ? n : -1;
  }
};

class FixtureRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    ChainSettings settings;
    settings.device1 = TestDevices::DisplayName(0);
    settings.device2 = TestDevices::DisplayName(1);
    settings.colorspace = TWColorspace_YUY2;
    // 25 frames a second: Wine's mux divides by the stream's frame time when it stops.
    settings.framerate = 400000;
    ASSERT_FALSE(settings.device1.empty());
    ASSERT_FALSE(settings.device2.empty());
    WriteChainSettings(settings);
    TestDevices::Get().ResetConfiguration();
    // Counters and write rate belong to one library shared by the whole process; without the
    // reset, filesOpened would include the files of earlier tests.
    RecordingFixtures::Get().ResetCounters();
    RecordingFixtures::Get().SetWriteRate(0);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name becomes the file's name, for example SlowDiskDropsAreCountedExactly.avi. A
    // file left by an earlier run is deleted, so the probe cannot read old frames.
    file = OutputFolder() + L"\\" + std::wstring(info->name(), info->name() + strlen(info->name())) + L".avi";
    DeleteFileW(file.c_str());
  }
  // Runs after a failed assertion too, so a slow rate does not carry over to the next test.
  void TearDown() override { RecordingFixtures::Get().SetWriteRate(0); }

  // Runs until `frames` frames were captured, pauses (the live sources stop delivering) and waits
  // until the buffer has handed on all it holds: then the file must hold every frame not dropped.
  void RecordAndDrain(RecordingChain& chain, int frames, int* captured, int* dropped) {
    ASSERT_EQ(chain.Control(&IMediaControl::Run), S_OK);
    ASSERT_TRUE(WaitFor([&] { return chain.Captured() >= frames; }, 60000)) << "captured " << chain.Captured();
    ASSERT_TRUE(SUCCEEDED(chain.Control(&IMediaControl::Pause)));
    int last = -1;
    // Settling takes two passes in a row with the same count, and no buffer in use. With 42 frames
    // captured, the first pass compares 42 with -1 and sleeps; the second finds 42 again and ends
    // if the buffer is empty. Both totals are read only afterwards, so they cover the same frames.
    ASSERT_TRUE(WaitFor(
        [&] {
          int now = chain.Captured();
          bool settled = now == last && Parameter(chain.bufferConfig.Get(), MSBParam_BuffersInUse) == 0;
          last = now;
          if (!settled) Sleep(100);
          return settled;
        },
        60000));
    *captured = chain.Captured();
    *dropped = Parameter(chain.bufferConfig.Get(), MSBParam_DroppedSamples);
    ASSERT_EQ(chain.Control(&IMediaControl::Stop), S_OK);
  }

  std::wstring file;
};

TEST_F(FixtureRecording, UncompressedStereoStreamHoldsEveryFrameNotDropped) {
  int captured = 0, dropped = 0;
  {
    // The inner scope destroys the chain before the probe, so the graph is stopped and its filters
    // are released when ffprobe opens the file.
    RecordingChain chain;
    ASSERT_EQ(chain.Build(file, 50, false), S_OK);
    RecordAndDrain(chain, 40, &captured, &dropped);
  }
  AviProbe probe = ProbeWithHostFfprobe(file);
  ASSERT_TRUE(probe.ran);
  EXPECT_EQ(probe.errors, "");
  EXPECT_EQ(probe.width, 1280);
  EXPECT_EQ(probe.height, 480);
  EXPECT_EQ(probe.pixelFormat, "yuyv422");
  EXPECT_EQ(probe.framesRead, captured - dropped) << "captured " << captured << ", dropped " << dropped;
  twrec::RecordingCounters counters = RecordingFixtures::Get().Counters();
  EXPECT_EQ(counters.filesOpened, 1);
  EXPECT_GT(counters.writes, 0);
  EXPECT_EQ(counters.samplesReceived, 0) << "the mux writes through IStream only";
  EXPECT_EQ(counters.reconnectionsKept, 1) << "the mux asked to reconnect its input when its output connected";
}

TEST_F(FixtureRecording, StoppingWhileRunningLeavesACompleteFile) {
  {
    RecordingChain chain;
    ASSERT_EQ(chain.Build(file, 50, false), S_OK);
    ASSERT_EQ(chain.Control(&IMediaControl::Run), S_OK);
    ASSERT_TRUE(WaitFor([&] { return chain.Captured() >= 20; }, 60000));
    // Without draining, frames may still be queued at the stop, so the file's count is not
    // compared with the captured one.
    ASSERT_EQ(chain.Control(&IMediaControl::Stop), S_OK);
  }
  AviProbe probe = ProbeWithHostFfprobe(file);
  ASSERT_TRUE(probe.ran);
  EXPECT_EQ(probe.errors, "");
  EXPECT_EQ(probe.width, 1280);
  EXPECT_GE(probe.framesRead, 1);
}

TEST_F(FixtureRecording, EncoderStandInWritesItsGreyPictures) {
  int captured = 0, dropped = 0;
  {
    RecordingChain chain;
    ASSERT_EQ(chain.Build(file, 50, true), S_OK);
    RecordAndDrain(chain, 30, &captured, &dropped);
  }
  AviProbe probe = ProbeWithHostFfprobe(file);
  ASSERT_TRUE(probe.ran);
  EXPECT_EQ(probe.errors, "");
  EXPECT_EQ(probe.width, 1280);
  EXPECT_EQ(probe.height, 480);
  // Gray, where the uncompressed test finds yuyv422, shows that the encoder's output and not the
  // camera stream reached the mux.
  EXPECT_EQ(probe.pixelFormat, "gray");
  EXPECT_EQ(probe.framesRead, captured - dropped) << "captured " << captured << ", dropped " << dropped;
}

TEST_F(FixtureRecording, SlowDiskDropsAreCountedExactly) {
  // About a third of the stream's 30 MB/s: the few buffers fill and the buffer drops.
  RecordingFixtures::Get().SetWriteRate(10 * 1000 * 1000);
  int captured = 0, dropped = 0;
  {
    RecordingChain chain;
    // A frame is 1280 x 480 x 2 = 1,228,800 bytes, so the limit lets about 8 of 25 frames a second
    // through. While 60 frames are captured, in 2.4 seconds, some 20 are written, and 6 buffers
    // cannot hold the rest.
    ASSERT_EQ(chain.Build(file, 6, false), S_OK);
    RecordAndDrain(chain, 60, &captured, &dropped);
  }
  RecordingFixtures::Get().SetWriteRate(0);
  EXPECT_GT(dropped, 0);
  AviProbe probe = ProbeWithHostFfprobe(file);
  ASSERT_TRUE(probe.ran);
  EXPECT_EQ(probe.errors, "");
  EXPECT_EQ(probe.framesRead, captured - dropped) << "captured " << captured << ", dropped " << dropped;
}

}  // namespace
