// The capture chain with virtual tape decks: a Media Sample Buffer behind each of two decks, a
// Metadata Reader on each DV side, and the left device's audio branch.
#include <gtest/gtest.h>

#include <algorithm>

#include "chain_environment.h"
#include "chain_graph.h"
#include "deck_graph.h"
#include "frame_check.h"
#include "support/message_box_watcher.h"
#include "shared/msb_config.h"
#include "tests/fixtures/devices/test_devices.h"

namespace {

using Texts = std::vector<std::wstring>;
using twdev::kDecks;

// The test bodies keep their CaptureGraph as a local, so the graph is gone before TearDown resets
// the devices and deletes the settings. The message box watcher is a member and covers the whole
// test, so a box shown at any point, even while the graph is torn down, fails it.
struct TapeChainTest : ::testing::Test {
  void SetUp() override {
    TestDevices::Get().ResetConfiguration();
    TestDevices::Get().ClearLog();
  }
  void TearDown() override {
    TestDevices::Get().ResetConfiguration();
    DeleteSettingsKey();
    EXPECT_EQ(boxes.Texts(), Texts{});
  }

  // Deck L on the left, the given device on the right, 720x576 YUY2.
  static ChainSettings Devices(const std::wstring& left, const std::wstring& right) {
    ChainSettings s;
    s.device1 = left;
    s.device2 = right;
    s.width = 720;
    s.height = 576;
    s.colorspace = 1;
    return s;
  }
  // The settings are written before the filter is added, so that they are in place when it starts.
  // Rendering is skipped when adding fails, and the caller gets that first error.
  static HRESULT Build(CaptureGraph& g, const ChainSettings& settings) {
    WriteChainSettings(settings);
    HRESULT hr = g.AddTwinloom();
    return FAILED(hr) ? hr : g.Render();
  }
  // Filters of the graph whose name begins with prefix.
  static size_t Count(CaptureGraph& g, const std::wstring& prefix) {
    const Texts names = g.FilterNames();
    // Names are matched by their beginning because two filters of one class need different names
    // in the same graph.
    return static_cast<size_t>(std::count_if(names.begin(), names.end(), [&](const std::wstring& n) {
      return n.compare(0, prefix.size(), prefix) == 0;
    }));
  }
  // The filter upstream of the pin's connection.
  static std::wstring UpstreamName(IPin* input) {
    ComPtr<IPin> up;
    // An unconnected pin gives an empty name, which then fails the caller's comparison instead of
    // crashing.
    if (FAILED(input->ConnectedTo(up.ReleaseAndGetAddressOf())) || !up) return L"";
    PIN_INFO pin{};
    up->QueryPinInfo(&pin);
    FILTER_INFO info{};
    if (pin.pFilter) {
      pin.pFilter->QueryFilterInfo(&info);
      // Both info calls hand out references, to the graph here and to the filter below. The name
      // is an array inside the structure, so it stays valid after the releases.
      if (info.pGraph) info.pGraph->Release();
      pin.pFilter->Release();
    }
    return info.achName;
  }
  static ComPtr<IPin> InputOf(IBaseFilter* filter) { return FirstPin(filter, PINDIR_INPUT); }

  MessageBoxWatcher boxes;
};

TEST_F(TapeChainTest, TwoDvDecksGetABufferAndAReaderEach) {
  CaptureGraph g;
  ASSERT_EQ(Build(g, Devices(TestDevices::DeckDisplayName(0), TestDevices::DeckDisplayName(1))), S_OK);
  EXPECT_EQ(2u, Count(g, L"Corvane Media Sample Buffer"));
  EXPECT_EQ(2u, Count(g, L"Corvane Metadata Reader"));
  EXPECT_EQ(2u, Count(g, L"Virtual DV Decoder"));
  // Each side: deck -> buffer -> reader -> decoder -> input.
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    // Walks against the data flow, from the input pin back to the deck. Each name found is used to
    // look up the next filter, so the walk stays on its own side even though both sides hold
    // filters of the same classes.
    const std::wstring decoder = UpstreamName(g.TwinloomPin(side == 0 ? L"Input 1" : L"Input 2").Get());
    // 18 is the length of the expected beginning, as 23 and 27 are below. Whatever follows it,
    // which differs between the two sides, is not compared.
    ASSERT_EQ(decoder.compare(0, 18, L"Virtual DV Decoder"), 0) << std::string(decoder.begin(), decoder.end());
    const std::wstring reader = UpstreamName(InputOf(g.FindFilter(decoder.c_str()).Get()).Get());
    ASSERT_EQ(reader.compare(0, 23, L"Corvane Metadata Reader"), 0);
    const std::wstring buffer = UpstreamName(InputOf(g.FindFilter(reader.c_str()).Get()).Get());
    ASSERT_EQ(buffer.compare(0, 27, L"Corvane Media Sample Buffer"), 0);
    ComPtr<IMSBConfig> config;
    ASSERT_EQ(S_OK, g.FindFilter(buffer.c_str())->QueryInterface(IID_IMSBConfig, config.AsVoidOut()));
    int budget = 0;
    EXPECT_EQ(S_OK, config->GetParameter(MSBParam_BufferBudget, &budget));
    EXPECT_EQ(7000000, budget);
    EXPECT_EQ(UpstreamName(InputOf(g.FindFilter(buffer.c_str()).Get()).Get()), kDecks[side].friendlyName);
  }
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.sink->WaitForSamples(6, 15000));
  g.Stop();
  const auto samples = g.sink->Samples();
  // The reference stays usable because stopping the graph leaves the sink's pin connected.
  const CMediaType& type = g.sink->Pin()->ConnectionType();
  const BITMAPINFOHEADER* h = PictureHeader(type);
  ASSERT_NE(h, nullptr);
  RECT left, right;
  // A negative biHeight marks a picture stored from the top row down, so its absolute value is the
  // height.
  EyeRegions(0, h->biWidth, std::labs(h->biHeight), &left, &right);
  for (size_t i = 2; i < samples.size() && i < 6; ++i) {
    // The left region must show the colour of deck 0 and the right that of deck 1, each over more
    // than 80 percent of its area, so swapped inputs fail here.
    EXPECT_GT(ColourShare(samples[i].bytes, type, left, twdev::kDeckColours[0]), 0.8) << i;
    EXPECT_GT(ColourShare(samples[i].bytes, type, right, twdev::kDeckColours[1]), 0.8) << i;
  }
}

// A buffer is used when both sides are decks. With a camera on one side even the deck gets none,
// though it keeps its Metadata Reader.
TEST_F(TapeChainTest, DvDeckBesideAWebcamGetsNoBuffersAndOnlyItsOwnReader) {
  TestDevices::Get().Configure(1, L"YUY2 720x576 400000");
  CaptureGraph g;
  ASSERT_EQ(Build(g, Devices(TestDevices::DeckDisplayName(0), TestDevices::DisplayName(1))), S_OK);
  EXPECT_EQ(0u, Count(g, L"Corvane Media Sample Buffer"));
  EXPECT_EQ(1u, Count(g, L"Corvane Metadata Reader"));
  // The camera feeds the input directly, with no filter in between.
  EXPECT_EQ(L"Virtual Camera B", UpstreamName(g.TwinloomPin(L"Input 2").Get()));
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.sink->WaitForSamples(4, 15000));
  g.Stop();
}

TEST_F(TapeChainTest, AudioBranchNeedsAnAudioOutputAndARenderer) {
  // Without an audio server the DirectSound renderer cannot be made: the video chain stays as it is
  // and nothing of an audio branch is added. A DV deck's video alone has no audio output either.
  for (bool interleaved : {true, false}) {
    SCOPED_TRACE(interleaved);
    TestDevices::Get().ConfigureDeck(0, interleaved ? L"interleaved" : L"");
    ChainSettings s = Devices(TestDevices::DeckDisplayName(0), TestDevices::DeckDisplayName(1));
    s.renderAudio = 1;
    CaptureGraph g;
    ASSERT_EQ(Build(g, s), S_OK);
    EXPECT_EQ(interleaved ? 1u : 0u, Count(g, L"Virtual DV Splitter"));
    ComPtr<IBaseFilter> probe;
    // Tries the renderer on this machine, so the expected counts hold with and without an audio
    // server. An interleaved deck without a server, for example, gives one splitter but no
    // renderer and no slaving filter.
    const bool audioWorks = SUCCEEDED(CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER,
                                                       IID_IBaseFilter, probe.AsVoidOut()));
    // Lets go of the trial renderer before the graph runs.
    probe.Reset();
    EXPECT_EQ(interleaved && audioWorks ? 1u : 0u, Count(g, L"Audio Renderer"));
    EXPECT_EQ(interleaved && audioWorks ? 1u : 0u, Count(g, L"Corvane Audio Slaving Filter"));
    // The video has to run in each combination, whether or not an audio branch was built.
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_TRUE(g.sink->WaitForSamples(4, 15000));
    g.Stop();
  }
}

}  // namespace
