// Tape synchronisation against two virtual decks made directly (no graph): the decks' call log shows
// what the synchronisation did to them.
#pragma once

#include <gtest/gtest.h>

#include "chain_environment.h"
#include "deck_graph.h"
#include "filters/capture/tape_sync.h"
#include "tape_streams.h"
#include "tests/fixtures/devices/test_devices.h"

// Decks L and R from the fixture library, as the input pins would hold them.
class FixtureDecks : public TapeDecks {
 public:
  void Make() {
    for (int side = 0; side < 2; ++side) m_decks[side] = CreateFilter(twdev::kDecks[side].clsid);
  }
  ComPtr<IAMExtTransport> Transport(int side) override {
    ComPtr<IAMExtTransport> t;
    if (m_decks[side]) m_decks[side]->QueryInterface(IID_IAMExtTransport, t.AsVoidOut());
    return t;
  }
  ComPtr<IAMTimecodeReader> TimecodeReader(int side) override {
    ComPtr<IAMTimecodeReader> r;
    if (m_decks[side]) m_decks[side]->QueryInterface(IID_IAMTimecodeReader, r.AsVoidOut());
    return r;
  }
  void Drop(int side) { m_decks[side].Reset(); }

 private:
  ComPtr<IBaseFilter> m_decks[2];
};

struct TapeSyncTest : ::testing::Test {
  void SetUp() override {
    TestDevices::Get().ResetConfiguration();
    TestDevices::Get().ClearLog();
  }
  void TearDown() override { TestDevices::Get().ResetConfiguration(); }

  // The record of a recording that began at tape frame `frame`, 25 fps, recorded at h:m:s.
  static FrameMetadata StartRecord(int32_t frame, uint8_t h, uint8_t m, uint8_t s) {
    FrameMetadata r{};
    const tw::Timecode tc = tw::test::FramesToTimecode(tw::TimecodeRate::Frames25, frame);
    r.TimecodeHours = tc.hours, r.TimecodeMinutes = tc.minutes, r.TimecodeSeconds = tc.seconds;
    r.TimecodeFrames = tc.frames;
    r.Day = 15, r.Month = 3, r.Year = 2007;
    r.RecordingHours = h, r.RecordingMinutes = m, r.RecordingSeconds = s;
    r.RecordingBreak = 1;
    return r;
  }
  static size_t Calls(int side, const wchar_t* methodAndArgs) {
    return TestDevices::Get().LogEntries(std::wstring(twdev::kDecks[side].instance) + L" " + methodAndArgs + L" ").size();
  }

  FixtureDecks decks;
  int released = 0;
};
