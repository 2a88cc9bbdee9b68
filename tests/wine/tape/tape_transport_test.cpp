// The capture filter as one tape deck: the fan-out of IAMExtTransport and IAMTimecodeReader to two
// virtual decks in the capture chain, and the synchronisation's decisions and thread against decks
// made directly.
#include <gtest/gtest.h>

#include <functional>

#include "chain_graph.h"
#include "tape_sync_fixture.h"
#include "filters/capture/tape_transport.h"

namespace {

using Texts = std::vector<std::wstring>;
using twdev::kDecks;

// Adds the filter graph to the fixture. The settings that Build writes outlive the graph, so
// TearDown deletes them after the base class has reset the devices; otherwise the next test would
// start from them.
struct TransportTest : TapeSyncTest {
  void TearDown() override {
    TapeSyncTest::TearDown();
    DeleteSettingsKey();
  }
  // The chain with deck L on the left and the given device on the right.
  ComPtr<IBaseFilter> Build(CaptureGraph& g, const std::wstring& right) {
    // The settings come first, then the filter, then rendering, so that both device names are in
    // place before the chain is built.
    ChainSettings s;
    s.device1 = TestDevices::DeckDisplayName(0);
    s.device2 = right;
    s.width = 720;
    s.height = 576;
    s.colorspace = 1;
    WriteChainSettings(s);
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns one. A failure here is recorded, but the caller still gets the filter
    // pointer.
    EXPECT_EQ(S_OK, g.AddTwinloom());
    EXPECT_EQ(S_OK, g.Render());
    return g.twinloom;
  }
  // Names of the decks' entries for `method`, in log order ("L" or "R").
  static std::wstring Order(const wchar_t* method) {
    // Turns the log into a short string that shows both who was called and how often: the right
    // deck followed by the left gives "RL", a single call to the left gives "L", and a repeated
    // pair would give "RLRL".
    std::wstring order;
    for (const std::wstring& e : TestDevices::Get().Log()) {
      // The spaces on both sides make this a whole-word match. Without the trailing one, a search
      // for GetEditProperty would also count the entries of GetEditPropertySet.
      if (e.find(std::wstring(L" ") + method + L" ") == std::wstring::npos) continue;
      // rfind with position 0 can match only at the start of the entry, so this asks whether the
      // entry begins with the deck's instance name. Entries of other devices add nothing.
      if (e.rfind(kDecks[0].instance, 0) == 0) order += L"L";
      if (e.rfind(kDecks[1].instance, 0) == 0) order += L"R";
    }
    return order;
  }
};

TEST_F(TransportTest, OnlyWithTwoDecksIsTheFilterADeck) {
  // A camera takes the right side, so the chain holds a single deck. Both interfaces must then be
  // refused, although the left device is a deck.
  TestDevices::Get().Configure(1, L"YUY2 720x576 400000");
  CaptureGraph g;
  ComPtr<IBaseFilter> tw = Build(g, TestDevices::DisplayName(1));
  ComPtr<IAMExtTransport> transport;
  EXPECT_EQ(E_NOINTERFACE, tw->QueryInterface(IID_IAMExtTransport, transport.AsVoidOut()));
  ComPtr<IAMTimecodeReader> timecode;
  EXPECT_EQ(E_NOINTERFACE, tw->QueryInterface(IID_IAMTimecodeReader, timecode.AsVoidOut()));
}

TEST_F(TransportTest, SettersGoRightThenLeftAndGettersAskTheLeft) {
  // Only the left deck fails put_Rate. The E_FAIL below therefore shows whose result is returned,
  // and the later "RL" check shows that the right deck was called first all the same.
  TestDevices::Get().ConfigureDeck(0, L"fail put_Rate");
  CaptureGraph g;
  ComPtr<IBaseFilter> tw = Build(g, TestDevices::DeckDisplayName(1));
  ComPtr<IAMExtTransport> transport;
  ASSERT_EQ(S_OK, tw->QueryInterface(IID_IAMExtTransport, transport.AsVoidOut()));
  ComPtr<IAMTimecodeReader> timecode;
  ASSERT_EQ(S_OK, tw->QueryInterface(IID_IAMTimecodeReader, timecode.AsVoidOut()));
  // Building the chain may call the decks too. Clearing here leaves only the calls of this test in
  // the log, which the exact comparisons with "RL" and "L" need.
  TestDevices::Get().ClearLog();
  EXPECT_EQ(E_FAIL, transport->put_Rate(1.0)) << "the left deck's answer";
  LONG id = 1, value = 0;
  double rate = 0;
  LPOLESTR text = nullptr;
  HEVENT event = 0;
  // Each row pairs the name to look for in the log with the call that should produce it. A method
  // must appear in one row only, because a second call would turn its order into "RLRL".
  const struct {
    const wchar_t* method;
    std::function<HRESULT()> call;
  } setters[] = {
      {L"put_MediaState", [&] { return transport->put_MediaState(ED_MEDIA_SPIN_UP); }},
      {L"put_LocalControl", [&] { return transport->put_LocalControl(OAFALSE); }},
      {L"SetTransportBasicParameters", [&] { return transport->SetTransportBasicParameters(1, 2, nullptr); }},
      {L"SetTransportVideoParameters", [&] { return transport->SetTransportVideoParameters(1, 2); }},
      {L"SetTransportAudioParameters", [&] { return transport->SetTransportAudioParameters(1, 2); }},
      {L"SetChase", [&] { return transport->SetChase(OAFALSE, 0, 0); }},
      {L"SetBump", [&] { return transport->SetBump(1, 2); }},
      {L"put_AntiClogControl", [&] { return transport->put_AntiClogControl(OAFALSE); }},
      {L"SetEditPropertySet", [&] { return transport->SetEditPropertySet(&id, 1); }},
      {L"SetEditProperty", [&] { return transport->SetEditProperty(1, 2, 3); }},
      {L"put_EditStart", [&] { return transport->put_EditStart(1); }},
      {L"SetTCRMode", [&] { return timecode->SetTCRMode(1, 2); }},
      {L"put_VITCLine", [&] { return timecode->put_VITCLine(11); }},
  };
  for (const auto& s : setters) EXPECT_EQ(S_OK, s.call()) << std::string(s.method, s.method + wcslen(s.method));
  // The comparison is exact, so it proves three things at once: both decks were reached, each of
  // them once, and the right one before the left.
  for (const auto& s : setters) EXPECT_EQ(L"RL", Order(s.method)) << std::string(s.method, s.method + wcslen(s.method));
  EXPECT_EQ(L"RL", Order(L"put_Rate"));
  // The getters share the same output variables because their values are not examined. What counts
  // is the result code and which deck was asked.
  const struct {
    const wchar_t* method;
    std::function<HRESULT()> call;
  } getters[] = {
      {L"GetCapability", [&] { return transport->GetCapability(ED_DEVCAP_TIMECODE_READ, &value, &rate); }},
      {L"get_MediaState", [&] { return transport->get_MediaState(&value); }},
      {L"get_LocalControl", [&] { return transport->get_LocalControl(&value); }},
      {L"GetStatus", [&] { return transport->GetStatus(ED_MODE, &value); }},
      {L"GetTransportBasicParameters", [&] { return transport->GetTransportBasicParameters(1, &value, &text); }},
      {L"GetTransportVideoParameters", [&] { return transport->GetTransportVideoParameters(1, &value); }},
      {L"GetTransportAudioParameters", [&] { return transport->GetTransportAudioParameters(1, &value); }},
      {L"get_Rate", [&] { return transport->get_Rate(&rate); }},
      {L"GetChase", [&] { return transport->GetChase(&value, &value, &event); }},
      {L"GetBump", [&] { return transport->GetBump(&value, &value); }},
      {L"get_AntiClogControl", [&] { return transport->get_AntiClogControl(&value); }},
      {L"GetEditPropertySet", [&] { return transport->GetEditPropertySet(1, &value); }},
      {L"GetEditProperty", [&] { return transport->GetEditProperty(1, 2, &value); }},
      {L"get_EditStart", [&] { return transport->get_EditStart(&value); }},
      {L"GetTCRMode", [&] { return timecode->GetTCRMode(1, &value); }},
      {L"get_VITCLine", [&] { return timecode->get_VITCLine(&value); }},
  };
  for (const auto& c : getters) EXPECT_EQ(S_OK, c.call()) << std::string(c.method, c.method + wcslen(c.method));
  // A plain "L" also means that the right deck was not asked at all.
  for (const auto& c : getters) EXPECT_EQ(L"L", Order(c.method)) << std::string(c.method, c.method + wcslen(c.method));
  // get_Mode stands outside the table because only its result is checked here, not which decks it
  // asked.
  LONG mode = 0;
  EXPECT_EQ(S_OK, transport->get_Mode(&mode));
  TIMECODE_SAMPLE sample{};
  EXPECT_EQ(S_OK, timecode->GetTimecode(&sample));
  EXPECT_EQ(L"L", Order(L"GetTimecode"));
}

TEST_F(TransportTest, RightFailureIsNotTheAnswer) {
  // The counterpart of the failing left deck above: now the right deck refuses the rate, and the
  // caller still sees the left deck's S_OK.
  TestDevices::Get().ConfigureDeck(1, L"fail put_Rate");
  CaptureGraph g;
  ComPtr<IBaseFilter> tw = Build(g, TestDevices::DeckDisplayName(1));
  ComPtr<IAMExtTransport> transport;
  ASSERT_EQ(S_OK, tw->QueryInterface(IID_IAMExtTransport, transport.AsVoidOut()));
  EXPECT_EQ(S_OK, transport->put_Rate(1.0));
}

TEST_F(TransportTest, ModeReachesBothDecksAtOnceFromThreadsOfTheirOwn) {
  // Slowing only the right deck serves two checks: the call has to last as long as the slower
  // deck, and the left deck must not be held up by it.
  TestDevices::Get().ConfigureDeck(1, L"delay put_Mode 200");
  CaptureGraph g;
  ComPtr<IBaseFilter> tw = Build(g, TestDevices::DeckDisplayName(1));
  ComPtr<IAMExtTransport> transport;
  ASSERT_EQ(S_OK, tw->QueryInterface(IID_IAMExtTransport, transport.AsVoidOut()));
  TestDevices::Get().ClearLog();
  const DWORD before = GetTickCount();
  EXPECT_EQ(S_OK, transport->put_Mode(ED_MODE_FREEZE));
  // The bound is 10 ms below the configured 200 ms because GetTickCount advances in coarse steps.
  EXPECT_GE(GetTickCount() - before, 190u) << "the call waits for the slow deck";
  const Texts left = DeckCalls(kDecks[0].instance, L"put_Mode"), right = DeckCalls(kDecks[1].instance, L"put_Mode");
  ASSERT_EQ(1u, left.size());
  ASSERT_EQ(1u, right.size());
  // 4298 is the numeric value of ED_MODE_FREEZE as it appears in the log.
  EXPECT_NE(std::wstring::npos, left[0].find(L"put_Mode 4298 "));
  // Together the three comparisons require three different threads: one for each deck, and neither
  // of them the caller's.
  EXPECT_NE(EntryThread(left[0]), EntryThread(right[0]));
  EXPECT_NE(GetCurrentThreadId(), EntryThread(left[0]));
  EXPECT_NE(GetCurrentThreadId(), EntryThread(right[0]));
  // Had the right deck been served first and the left one after it, as the other setters do, the
  // left entry would come about 200 ms later and miss this bound.
  EXPECT_LT(std::abs(EntryTime(left[0]) - EntryTime(right[0])), 50.0) << "both start together";
}

TEST_F(TapeSyncTest, PutModeOnBothDecksNeedsBoth) {
  decks.Make();
  // Once dropped, side 1 yields empty interface pointers, as if the deck were gone. The left deck
  // must then receive nothing either, so that the two tapes do not end up in different modes.
  decks.Drop(1);
  EXPECT_EQ(E_FAIL, PutModeOnBothDecks(decks, ED_MODE_PLAY));
  EXPECT_EQ(0u, Calls(0, L"put_Mode 4296"));
  TapeSync sync(decks, [this] { ++released; });
  // Both flags are set beforehand so that finding them false afterwards proves that put_Mode
  // cleared them, even though it returned E_FAIL.
  sync.continuity[0] = sync.continuity[1] = true;
  TapeTransport transport(nullptr, decks, sync);
  EXPECT_EQ(E_FAIL, transport.put_Mode(ED_MODE_PLAY));
  EXPECT_FALSE(sync.continuity[0]) << "continuity goes even when a deck is missing";
  EXPECT_FALSE(sync.continuity[1]);
}

TEST_F(TapeSyncTest, DeviceTimecodeWaitsForTheDeckToAnswer) {
  // The left deck refuses get_Mode at first and answers later, while the right deck refuses it
  // throughout. The first read must therefore succeed after some retries, and the second must give
  // up.
  ASSERT_EQ(S_OK, TestDevices::Get().ConfigureDeck(0, L"stopped; position 1235; getmodefail 300"));
  ASSERT_EQ(S_OK, TestDevices::Get().ConfigureDeck(1, L"fail get_Mode"));
  decks.Make();
  TapeSync sync(decks, [] {});
  sync.rate = tw::TimecodeRate::Frames25;
  int32_t frames = 0;
  ASSERT_TRUE(sync.ReadDeviceTimecode(0, &frames));
  // The virtual deck's timecode is one frame behind its configured position, so position 1235
  // reads as 1234.
  EXPECT_EQ(1234, frames);
  EXPECT_EQ(1u, Calls(0, L"GetTimecode 4121"));
  const DWORD before = GetTickCount();
  EXPECT_FALSE(sync.ReadDeviceTimecode(1, &frames));
  // A deck that does not answer is given about one second. The timecode is not requested from it
  // at all, as the empty log below shows.
  EXPECT_GE(GetTickCount() - before, 990u);
  EXPECT_EQ(0u, Calls(1, L"GetTimecode"));
}

TEST_F(TapeSyncTest, UndecidedTapesAreSteppedToTheirTargetsAndPlayTogether) {
  // Tape L shows frame 99 and must go to 105; tape R shows 89 and must go to 95.
  ASSERT_EQ(S_OK, TestDevices::Get().ConfigureDeck(0, L"stopped; position 100"));
  ASSERT_EQ(S_OK, TestDevices::Get().ConfigureDeck(1, L"stopped; position 90"));
  decks.Make();
  // The callback only counts. It runs once for each OnTapeAhead, which gives the 2 expected after
  // both tapes have reported.
  TapeSync sync(decks, [this] { ++released; });
  sync.rate = tw::TimecodeRate::Frames25;
  sync.recordingStart[0] = StartRecord(105, 11, 0, 0);
  sync.recordingStart[1] = StartRecord(95, 11, 0, 0);
  EXPECT_TRUE(sync.AreRecordingTimesUndecided()) << "no reference yet";
  sync.OnTapeAhead(0);
  // The first freeze is issued in the background, so the test has to poll for it. The second
  // OnTapeAhead has already frozen its own deck when it returns, and is checked without waiting.
  EXPECT_TRUE(WaitUntil([] { return Calls(0, L"put_Mode 4298") == 1; }, 2000)) << "the tape ahead freezes";
  EXPECT_TRUE(sync.waiting[0]);
  sync.OnTapeAhead(1);
  EXPECT_EQ(1u, Calls(1, L"put_Mode 4298")) << "frozen before the thread starts";
  EXPECT_EQ(2, released);
  // The waiting flags drop when the synchronisation is over, so the counts below are read only
  // after both have cleared.
  ASSERT_TRUE(WaitUntil([&] { return !sync.waiting[0] && !sync.waiting[1]; }, 10000));
  // Each 4304 entry moves a tape by one frame: 105 - 99 = 6 steps on the left and 95 - 89 = 6 on
  // the right. 4296 is ED_MODE_PLAY, expected once on each deck.
  EXPECT_EQ(6u, Calls(0, L"put_Mode 4304"));
  EXPECT_EQ(6u, Calls(1, L"put_Mode 4304"));
  EXPECT_EQ(1u, Calls(0, L"put_Mode 4296"));
  EXPECT_EQ(1u, Calls(1, L"put_Mode 4296"));
  // The reference is now the recording start of both tapes: 6 s against 3 s later is decided.
  sync.recordingStart[0] = StartRecord(300, 11, 0, 6);
  sync.recordingStart[1] = StartRecord(200, 11, 0, 3);
  // Measured from the reference the clocks have moved 6 s and 3 s, a gap of 3 s, which is enough
  // to decide. The 5 s and 3 s used further down leave a gap of 2 s, which is not.
  EXPECT_FALSE(sync.AreRecordingTimesUndecided());
  // The counts of the first round would otherwise be added to those expected below.
  TestDevices::Get().ClearLog();
  sync.OnTapeAhead(0);
  sync.OnTapeAhead(1);  // waits for the left tape's freeze
  EXPECT_EQ(1u, Calls(0, L"put_Mode 4298")) << "the left tape, ahead, stays frozen";
  EXPECT_EQ(0u, Calls(1, L"put_Mode 4298"));
  EXPECT_EQ(1u, Calls(1, L"put_Mode 4296")) << "the right tape, behind, plays";
  EXPECT_TRUE(sync.waiting[0]);
  EXPECT_FALSE(sync.waiting[1]);
  // A running synchronisation would log steps within this half second, so an unchanged count of
  // zero shows that none was started.
  Sleep(500);
  EXPECT_EQ(0u, Calls(0, L"put_Mode 4304")) << "no synchronisation thread";
  // 5 s against 3 s is undecided: the thread again.
  sync.recordingStart[0] = StartRecord(300, 11, 0, 5);
  EXPECT_TRUE(sync.AreRecordingTimesUndecided());
  // The left tape is still waiting from the decided round, so a report from the right one is
  // enough to start the synchronisation.
  sync.OnTapeAhead(1);
  ASSERT_TRUE(WaitUntil([&] { return !sync.waiting[0] && !sync.waiting[1]; }, 10000));
  EXPECT_GE(Calls(0, L"put_Mode 4296"), 1u);
}

TEST_F(TapeSyncTest, ApplicationModeAndStopEndTheThread) {
  // Decks that ignore put_Mode never reach their targets, so the stepping goes on until something
  // ends it. The test does that twice, first through OnApplicationMode and then through Stop.
  ASSERT_EQ(S_OK, TestDevices::Get().ConfigureDeck(0, L"stopped; ignore put_Mode"));
  ASSERT_EQ(S_OK, TestDevices::Get().ConfigureDeck(1, L"stopped; ignore put_Mode"));
  decks.Make();
  TapeSync sync(decks, [] {});
  sync.rate = tw::TimecodeRate::Frames25;
  sync.recordingStart[0] = StartRecord(50, 11, 0, 0);
  sync.recordingStart[1] = StartRecord(50, 11, 0, 0);
  sync.OnTapeAhead(0);
  sync.OnTapeAhead(1);
  ASSERT_TRUE(WaitUntil([&] { return Calls(0, L"put_Mode 4304") > 2; }, 5000)) << "the thread steps";
  // This only asks the thread to end, so the flags are polled afterwards. After Stop they are read
  // directly.
  sync.OnApplicationMode();
  ASSERT_TRUE(WaitUntil([&] { return !sync.waiting[0] && !sync.waiting[1]; }, 2000)) << "it ends at its next check";
  sync.OnTapeAhead(0);
  sync.OnTapeAhead(1);
  // The log is not cleared between the rounds, so the limit of 6 includes the steps of the first
  // one.
  ASSERT_TRUE(WaitUntil([&] { return Calls(0, L"put_Mode 4304") > 6; }, 5000));
  const DWORD before = GetTickCount();
  sync.Stop();
  EXPECT_LT(GetTickCount() - before, 1500u);
  EXPECT_FALSE(sync.waiting[0]);
  // The count is taken after Stop has returned; a thread that was still alive would raise it
  // during the pause.
  const size_t steps = Calls(0, L"put_Mode 4304");
  Sleep(200);
  EXPECT_EQ(steps, Calls(0, L"put_Mode 4304")) << "nothing steps after Stop";
}

}  // namespace
