// Tape-mode pairing end to end (slow): two decks playing the same recording, started a second apart
// or one running fast, come into step on their timecodes, and every output frame then shows the same
// recorded frame in both eyes.
#include <gtest/gtest.h>

#include <cstdio>

#include <edevdefs.h>

#include "chain_environment.h"
#include "chain_graph.h"
#include "deck_graph.h"
#include "frame_check.h"
#include "support/message_box_watcher.h"
#include "tests/fixtures/devices/test_devices.h"

namespace {

using Texts = std::vector<std::wstring>;

struct TapePairingTest : ::testing::Test {
  void SetUp() override {
    TestDevices::Get().ResetConfiguration();
    TestDevices::Get().ClearLog();
  }
  void TearDown() override {
    TestDevices::Get().ResetConfiguration();
    DeleteSettingsKey();
    EXPECT_EQ(boxes.Texts(), Texts{});
  }

  // Both decks' recordings begin at tape frame 25; side by side with the left eye on the left.
  void Play(const wchar_t* leftScript, const wchar_t* rightScript) {
    ASSERT_EQ(S_OK, TestDevices::Get().ConfigureDeck(0, leftScript));
    ASSERT_EQ(S_OK, TestDevices::Get().ConfigureDeck(1, rightScript));
    ChainSettings s;
    s.device1 = TestDevices::DeckDisplayName(0);
    s.device2 = TestDevices::DeckDisplayName(1);
    s.width = 720;
    s.height = 576;
    s.colorspace = 1;
    s.layout = L"SideBySideLF";
    s.synchronizeTapes = 1;
    WriteChainSettings(s);
    ASSERT_EQ(S_OK, g.AddTwinloom());
    ASSERT_EQ(S_OK, g.Render());
    ASSERT_EQ(S_OK, g.Run());
    started = GetTickCount();
  }

  // The recorded numbers of both eyes of output frame i.
  std::pair<long, long> Eyes(const twtest::RecordedSample& frame) {
    const CMediaType& type = g.sink->Pin()->ConnectionType();
    const BITMAPINFOHEADER* h = PictureHeader(type);
    RECT left, right;
    EyeRegions(1, h->biWidth, std::labs(h->biHeight), &left, &right);
    const long stride = h->biWidth * 2;
    return {DecodedNumber(frame.bytes, stride, left.left, false), DecodedNumber(frame.bytes, stride, right.left, false)};
  }

  // Waits until `run` consecutive frames show one recorded frame in both eyes; the ms it took.
  bool WaitInStep(size_t run, DWORD timeoutMs, DWORD* tookMs) {
    size_t checked = 0, inStep = 0;
    while (GetTickCount() - started < timeoutMs) {
      const std::vector<twtest::RecordedSample> frames = g.sink->Samples();
      for (; checked < frames.size(); ++checked) {
        const auto [l, r] = Eyes(frames[checked]);
        inStep = l == r && l >= 100000 ? inStep + 1 : 0;
        if (inStep >= run) {
          *tookMs = GetTickCount() - started;
          return true;
        }
      }
      Sleep(20);
    }
    return false;
  }

  // Once in step, the frames of the next `ms` stay in step.
  void ExpectStaysInStep(DWORD ms) {
    const size_t from = g.sink->SampleCount();
    Sleep(ms);
    const std::vector<twtest::RecordedSample> frames = g.sink->Samples();
    ASSERT_GT(frames.size(), from + 20);
    size_t apart = 0;
    for (size_t i = from; i < frames.size(); ++i) {
      const auto [l, r] = Eyes(frames[i]);
      if (l != r) ++apart;
    }
    EXPECT_EQ(0u, apart) << "of " << frames.size() - from << " frames";
  }

  CaptureGraph g;
  DWORD started = 0;
  MessageBoxWatcher boxes;
};

TEST_F(TapePairingTest, DecksStartedASecondApartComeIntoStep) {
  Play(L"breaks 0,25; startdelay 1000", L"breaks 0,25");
  DWORD took = 0;
  ASSERT_TRUE(WaitInStep(25, 30000, &took)) << "25 frames in step within 30 s";
  std::printf("decks a second apart in step after %lu ms\n", static_cast<unsigned long>(took));
  EXPECT_FALSE(TestDevices::Get().LogEntries(L"TwVirtualDeckR put_Mode 4298").empty()) << "the tape ahead froze";
  ExpectStaysInStep(3000);
  g.Stop();
}

TEST_F(TapePairingTest, StopEndsTheSynchronisationMidWay) {
  // The right tape ignores every mode: it never freezes or settles, so the synchronisation would
  // go on for 30 s.
  Play(L"breaks 0,25; startdelay 1000", L"breaks 0,25; ignore put_Mode");
  auto steps = [] {
    return TestDevices::Get().LogEntries(L"TwVirtualDeckL put_Mode 4304").size() +
           TestDevices::Get().LogEntries(L"TwVirtualDeckR put_Mode 4304").size();
  };
  ASSERT_TRUE(WaitUntil([&] { return steps() > 0; }, 15000)) << "the synchronisation steps";
  const DWORD before = GetTickCount();
  ASSERT_EQ(S_OK, g.Stop());
  EXPECT_LT(GetTickCount() - before, 2000u) << "Stop waits only for the thread's next check";
  const size_t stepped = steps();
  Sleep(300);
  EXPECT_EQ(stepped, steps()) << "no step after Stop";
}

TEST_F(TapePairingTest, DeckRunningFastIsBroughtBackIntoStep) {
  Play(L"breaks 0,25", L"breaks 0,25; speed 1.1");
  DWORD took = 0;
  ASSERT_TRUE(WaitInStep(25, 30000, &took));
  std::printf("a deck 10 %% fast in step after %lu ms\n", static_cast<unsigned long>(took));
  ExpectStaysInStep(5000);
  g.Stop();
}

TEST_F(TapePairingTest, ABreakOnBothTapesKeepsThemInStep) {
  // A second recording begins at tape frame 100 on both tapes: both counters start again together.
  Play(L"breaks 0,25,100", L"breaks 0,25,100");
  DWORD took = 0;
  ASSERT_TRUE(WaitInStep(10, 30000, &took));
  const size_t from = g.sink->SampleCount();
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto frames = g.sink->Samples();
        return !frames.empty() && Eyes(frames.back()).first >= 200000 + 25;
      },
      15000))
      << "the second recording plays";
  const auto frames = g.sink->Samples();
  size_t apart = 0;
  for (size_t i = from; i < frames.size(); ++i) apart += Eyes(frames[i]).first != Eyes(frames[i]).second;
  EXPECT_EQ(0u, apart) << "across the break, of " << frames.size() - from << " frames";
  g.Stop();
}

TEST_F(TapePairingTest, ABreakOnOneTapeOnlyFreezesThatTape) {
  // Only the left tape starts a new recording at frame 100: two frames later it counts as ahead
  // and freezes, and waits for the right tape's next break; the right tape plays on. The output
  // then has no left eye until the application moves the tapes.
  Play(L"breaks 0,25,100", L"breaks 0,25");
  DWORD took = 0;
  ASSERT_TRUE(WaitInStep(10, 30000, &took));
  const size_t freezes = TestDevices::Get().LogEntries(L"TwVirtualDeckL put_Mode 4298").size();
  const size_t rightFreezes = TestDevices::Get().LogEntries(L"TwVirtualDeckR put_Mode 4298").size();
  ASSERT_TRUE(WaitUntil([&] { return TestDevices::Get().LogEntries(L"TwVirtualDeckL put_Mode 4298").size() > freezes; },
                        15000));
  EXPECT_EQ(rightFreezes, TestDevices::Get().LogEntries(L"TwVirtualDeckR put_Mode 4298").size())
      << "the right tape plays on";
  ComPtr<IAMExtTransport> transport;
  ASSERT_EQ(S_OK, g.twinloom->QueryInterface(IID_IAMExtTransport, transport.AsVoidOut()));
  ASSERT_EQ(S_OK, transport->put_Mode(ED_MODE_PLAY));
  const size_t count = g.sink->SampleCount();
  ASSERT_TRUE(g.sink->WaitForSamples(count + 10, 5000)) << "frames go on once both tapes play";
  g.Stop();
}

}  // namespace
