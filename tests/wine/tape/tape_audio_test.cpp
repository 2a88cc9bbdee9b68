// The left device's audio branch with an audio server (a PulseAudio null sink started for this
// program by the test run): the DV splitter's audio goes through the Audio Slaving filter into the
// DirectSound renderer while the video chain runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "chain_environment.h"
#include "chain_graph.h"
#include "deck_graph.h"
#include "support/message_box_watcher.h"
#include "tests/fixtures/devices/test_devices.h"

namespace {

TEST(TapeAudio, InterleavedLeftDeckIsHeardThroughTheAudioSlavingFilter) {
  TestDevices::Get().ResetConfiguration();
  MessageBoxWatcher boxes;
  ASSERT_EQ(S_OK, TestDevices::Get().ConfigureDeck(0, L"interleaved"));
  ChainSettings s;
  s.device1 = TestDevices::DeckDisplayName(0);
  s.device2 = TestDevices::DeckDisplayName(1);
  s.width = 720;
  s.height = 576;
  s.colorspace = 1;
  s.renderAudio = 1;
  WriteChainSettings(s);
  {
    CaptureGraph g;
    ASSERT_EQ(S_OK, g.AddTwinloom());
    ASSERT_EQ(S_OK, g.Render());
    const std::vector<std::wstring> names = g.FilterNames();
    auto has = [&](const wchar_t* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    ASSERT_TRUE(has(L"Audio Renderer")) << "the renderer of the audio server";
    EXPECT_TRUE(has(L"Corvane Audio Slaving Filter"));
    EXPECT_TRUE(has(L"Virtual DV Splitter"));
    ComPtr<IBaseFilter> slaving = g.FindFilter(L"Corvane Audio Slaving Filter");
    ASSERT_TRUE(slaving);
    ComPtr<IPin> out = FirstPin(slaving.Get(), PINDIR_OUTPUT), renderer;
    ASSERT_EQ(S_OK, out->ConnectedTo(renderer.ReleaseAndGetAddressOf()));
    // S_FALSE: the renderer completes its start once it has audio.
    ASSERT_TRUE(SUCCEEDED(g.Run()));
    ASSERT_TRUE(g.sink->WaitForSamples(10, 15000)) << "the video goes on beside the audio";
    g.Stop();
  }
  EXPECT_TRUE(boxes.Texts().empty());
  TestDevices::Get().ResetConfiguration();
  DeleteSettingsKey();
}

}  // namespace
