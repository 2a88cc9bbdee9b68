// The virtual tape decks and the DV stand-ins, driven the way the capture chain drives them: frames
// with their subcode through the Metadata Reader and the DV decoder, the transport moving the tape,
// scripted answers, the DV splitter's audio and the HDV deck's transport stream.
#include <gtest/gtest.h>

#include <edevdefs.h>

#include "chain_environment.h"
#include "deck_graph.h"
#include "shared/eff_config.h"
#include "shared/mdr_config.h"
#include "shared/tw_guids.h"
#include "tests/fixtures/devices/test_devices.h"

namespace {

using twdev::kDecks;

// Scripts and the call log belong to the one TestDevices object, not to a test, so they are reset
// before each test and the scripts again after it. Without the cleared log, tests that count
// entries would also count those of earlier tests.
struct DeckFixture : ::testing::Test {
  void SetUp() override {
    TestDevices::Get().ResetConfiguration();
    TestDevices::Get().ClearLog();
  }
  void TearDown() override { TestDevices::Get().ResetConfiguration(); }
};

// Deck -> Metadata Reader -> DV decoder -> sink (and, for interleaved decks, the splitter first).
struct DeckGraph {
  ComPtr<IGraphBuilder> graph;
  ComPtr<IMediaControl> control;
  ComPtr<IBaseFilter> deck, splitter, reader, decoder;
  ComPtr<twtest::RecordingSinkFilter> sink = ComPtr<twtest::RecordingSinkFilter>::Adopt(twtest::RecordingSinkFilter::Create());
  ComPtr<twtest::RecordingSinkFilter> audioSink =
      ComPtr<twtest::RecordingSinkFilter>::Adopt(twtest::RecordingSinkFilter::Create());

  // Creates the filters and puts them into the graph unconnected, so a test can still add a filter
  // or join the pins itself before anything is negotiated. A null splitter is what later tells
  // Connect that the deck delivers plain DV video.
  explicit DeckGraph(int deckIndex, bool withSplitter = false) {
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.AsVoidOut());
    graph->QueryInterface(IID_IMediaControl, control.AsVoidOut());
    deck = CreateFilter(kDecks[deckIndex].clsid);
    reader = CreateFilter(CLSID_MDR);
    decoder = CreateFilter(twdev::kDvDecoderClsid);
    if (withSplitter) splitter = CreateFilter(twdev::kDvSplitterClsid);
    graph->AddFilter(deck.Get(), L"Deck");
    if (splitter) graph->AddFilter(splitter.Get(), L"Splitter");
    graph->AddFilter(reader.Get(), L"Reader");
    graph->AddFilter(decoder.Get(), L"Decoder");
    graph->AddFilter(sink.Get(), L"Sink");
    if (splitter) graph->AddFilter(audioSink.Get(), L"Audio sink");
  }
  ~DeckGraph() {
    if (control) control->Stop();
    ComPtr<IEnumFilters> filters;
    // The filters are collected first and removed afterwards, because removing one changes the
    // graph and puts a running enumerator out of step.
    std::vector<ComPtr<IBaseFilter>> all;
    if (graph && SUCCEEDED(graph->EnumFilters(filters.ReleaseAndGetAddressOf()))) {
      ComPtr<IBaseFilter> f;
      while (filters->Next(1, f.ReleaseAndGetAddressOf(), nullptr) == S_OK) all.push_back(f);
    }
    for (auto& f : all) graph->RemoveFilter(f.Get());
  }
  // Joins the chain from the deck downwards and returns the first failure. ConnectDirect lets the
  // two pins agree on a type themselves and inserts no converter, so a mismatch between neighbours
  // shows as an error instead of being hidden by an extra filter.
  HRESULT Connect() {
    ComPtr<IPin> video = FirstPin(deck.Get(), PINDIR_OUTPUT);
    if (splitter) {
      HRESULT hr = graph->ConnectDirect(video.Get(), FirstPin(splitter.Get(), PINDIR_INPUT).Get(), nullptr);
      if (FAILED(hr)) return hr;
      // From here on the splitter's video output stands in for the deck's pin, so the joins below
      // are the same for both kinds of deck.
      video = NamedPin(splitter.Get(), L"DV Vid Out");
      hr = graph->ConnectDirect(NamedPin(splitter.Get(), L"AudOut00").Get(), audioSink->Pin(), nullptr);
      if (FAILED(hr)) return hr;
    }
    HRESULT hr = graph->ConnectDirect(video.Get(), FirstPin(reader.Get(), PINDIR_INPUT).Get(), nullptr);
    if (FAILED(hr)) return hr;
    hr = graph->ConnectDirect(FirstPin(reader.Get(), PINDIR_OUTPUT).Get(), FirstPin(decoder.Get(), PINDIR_INPUT).Get(),
                              nullptr);
    if (FAILED(hr)) return hr;
    return graph->ConnectDirect(FirstPin(decoder.Get(), PINDIR_OUTPUT).Get(), sink->Pin(), nullptr);
  }
  ComPtr<IAMExtTransport> Transport() {
    ComPtr<IAMExtTransport> t;
    deck->QueryInterface(IID_IAMExtTransport, t.AsVoidOut());
    return t;
  }
  // Asks the reader for the metadata stored under a sample's start time. On failure the caller
  // sees the error in hr, E_NOINTERFACE when the reader lacks the interface.
  FrameMetadata Metadata(REFERENCE_TIME start, HRESULT* hr) {
    ComPtr<IMDRConfig> config;
    reader->QueryInterface(IID_IMDRConfig, config.AsVoidOut());
    FrameMetadata m{};
    *hr = config ? config->GetMetadata(start, &m) : E_NOINTERFACE;
    return m;
  }
};

// Bytes in a row of the decoded picture: 720 pixels of 2 bytes each.
constexpr long kPalStride = 720 * 2;

TEST_F(DeckFixture, PlayingDeckFramesCarryTheirTimecodeAndBreakThroughReaderAndDecoder) {
  ASSERT_EQ(S_OK, TestDevices::Get().ConfigureDeck(0, L"position 20; breaks 0,25"));
  DeckGraph g(0);
  ASSERT_EQ(S_OK, g.Connect());
  ASSERT_TRUE(SUCCEEDED(g.control->Run()));
  ASSERT_TRUE(g.sink->WaitForSamples(10, 5000));
  g.control->Stop();
  const std::vector<twtest::RecordedSample> got = g.sink->Samples();
  // The ten samples are tape frames 20 to 29, with a new recording from frame 25. Frame 24 decodes
  // as 24, frame 25 as 100000 and frame 29 as 100004. The timecode ignores the break and counts
  // on: frame 24 is 0 s 24, frame 25 is 1 s 0.
  for (size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const long tapeFrame = 20 + static_cast<long>(i);
    ASSERT_EQ(720u * 576u * 2u, got[i].bytes.size());
    EXPECT_EQ(tapeFrame < 25 ? tapeFrame : 100000 + tapeFrame - 25, DecodedNumber(got[i].bytes, kPalStride, 0, false));
    ASSERT_TRUE(got[i].hasStart) << "the decoder keeps the sample times";
    HRESULT hr = E_FAIL;
    // The lookup key is the start time seen at the sink, behind the decoder, so this fails if the
    // decoder alters the times.
    const FrameMetadata m = g.Metadata(got[i].start, &hr);
    ASSERT_EQ(S_OK, hr) << "the reader knows the frame by the time the decoder passed on";
    EXPECT_EQ(tapeFrame % 25, m.TimecodeFrames);
    EXPECT_EQ(tapeFrame / 25, m.TimecodeSeconds);
    // The break is flagged on the first frame of the new recording alone, while the recording hour
    // stays at 12 for the frames after it.
    EXPECT_EQ(tapeFrame == 25 ? 1 : 0, m.RecordingBreak);
    EXPECT_EQ(tapeFrame < 25 ? 11 : 12, m.RecordingHours);
    EXPECT_EQ(2007, m.Year);
  }
}

TEST_F(DeckFixture, TransportModesMoveTheTape) {
  ASSERT_EQ(S_OK, TestDevices::Get().ConfigureDeck(0, L"stopped; position 100"));
  DeckGraph g(0);
  ASSERT_EQ(S_OK, g.Connect());
  ComPtr<IAMExtTransport> transport = g.Transport();
  ASSERT_TRUE(transport);
  ComPtr<IAMTimecodeReader> timecode;
  ASSERT_EQ(S_OK, g.deck->QueryInterface(IID_IAMTimecodeReader, timecode.AsVoidOut()));
  ComPtr<IAMExtDevice> device;
  EXPECT_EQ(S_OK, g.deck->QueryInterface(IID_IAMExtDevice, device.AsVoidOut()));
  ASSERT_TRUE(SUCCEEDED(g.control->Run()));
  // At 25 frames a second a moving tape would have delivered about five frames in this time.
  Sleep(200);
  EXPECT_EQ(0u, g.sink->SampleCount()) << "a stopped tape shows nothing";
  // Each step delivers one frame and leaves the tape frozen: the three steps show tape frames 100,
  // 101 and 102.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(S_OK, transport->put_Mode(ED_MODE_STEP_FWD));
  ASSERT_TRUE(g.sink->WaitForSamples(3, 5000));
  LONG mode = 0;
  EXPECT_EQ(S_OK, transport->get_Mode(&mode));
  EXPECT_EQ(ED_MODE_FREEZE, mode);
  TIMECODE_SAMPLE sample{};
  sample.dwFlags = ED_DEVCAP_TIMECODE_READ;
  ASSERT_EQ(S_OK, timecode->GetTimecode(&sample));
  // The timecode is binary coded decimal with a byte each for hours, minutes, seconds and frames.
  // Frame 102 is 4 * 25 + 2, hence 04 and 02.
  EXPECT_EQ(0x00000402u, sample.timecode.dwFrames) << "tape frame 102 is 00:00:04:02";
  const std::vector<twtest::RecordedSample> stepped = g.sink->Samples();
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(100 + static_cast<long>(i), DecodedNumber(stepped[i].bytes, kPalStride, 0, false));

  ASSERT_EQ(S_OK, transport->put_Mode(ED_MODE_PLAY));
  ASSERT_TRUE(g.sink->WaitForSamples(10, 5000));
  ASSERT_EQ(S_OK, transport->put_Mode(ED_MODE_FREEZE));
  // Gives a frame already on its way time to arrive, so that the count taken next is final.
  Sleep(100);
  const size_t frozen = g.sink->SampleCount();
  Sleep(200);
  EXPECT_EQ(frozen, g.sink->SampleCount()) << "a frozen tape shows nothing new";
  const auto calls = DeckCalls(kDecks[0].instance, L"put_Mode");
  // Three steps, play and freeze make five calls. Index 3 is therefore the play call, which the
  // log writes as the number 4296, the value of ED_MODE_PLAY.
  ASSERT_EQ(5u, calls.size());
  EXPECT_NE(std::wstring::npos, calls[3].find(L"put_Mode 4296 tid="));
  // The logged thread is the test's own, so the deck handles the call directly on the caller's
  // thread.
  EXPECT_EQ(GetCurrentThreadId(), EntryThread(calls[3]));
}

TEST_F(DeckFixture, ScriptedDelaysAndFailures) {
  ASSERT_EQ(S_OK, TestDevices::Get().ConfigureDeck(1, L"stopped; delay put_Mode 200; fail put_Rate; getmodefail 300"));
  // No graph is needed here: the deck answers transport calls as a lone filter.
  ComPtr<IBaseFilter> deck = CreateFilter(kDecks[1].clsid);
  ComPtr<IAMExtTransport> transport;
  ASSERT_EQ(S_OK, deck->QueryInterface(IID_IAMExtTransport, transport.AsVoidOut()));
  const DWORD before = GetTickCount();
  EXPECT_EQ(S_OK, transport->put_Mode(ED_MODE_PLAY));
  // The limit is a little under the scripted 200 ms because GetTickCount moves in steps of roughly
  // 10 to 16 ms.
  EXPECT_GE(GetTickCount() - before, 190u);
  EXPECT_EQ(E_FAIL, transport->put_Rate(1.0));
  LONG mode = 0;
  EXPECT_EQ(E_FAIL, transport->get_Mode(&mode));
  // get_Mode has to fail at first and recover without further calls to put_Mode. The mode it then
  // reports is the one set before, so the failing reads did not lose it.
  EXPECT_TRUE(WaitUntil([&] { return transport->get_Mode(&mode) == S_OK; }, 2000));
  EXPECT_EQ(ED_MODE_PLAY, mode);
  EXPECT_EQ(E_INVALIDARG, TestDevices::Get().ConfigureDeck(1, L"no such entry"));
}

// The first four sizes belong to the decoder's four display settings, 1000 to 1003, from full size
// down to an eighth. Both 576-line and 480-line heights occur: 360x240 is half of 720x480, 180x144
// a quarter of 720x576. 640x480 fits none, so the decoder must be left alone.
TEST_F(DeckFixture, ReaderSizesTheDecoderFromTheEnforceFormatFilter) {
  const struct {
    int width, height;
    const wchar_t* expected;  // put_IPDisplay entry, or nullptr for none
  } cases[] = {{720, 576, L"Virtual DV Decoder put_IPDisplay 1000"},
               {360, 240, L"Virtual DV Decoder put_IPDisplay 1001"},
               {180, 144, L"Virtual DV Decoder put_IPDisplay 1002"},
               {88, 60, L"Virtual DV Decoder put_IPDisplay 1003"},
               {640, 480, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // Without this the later cases would also find the entries of the earlier ones and miss the
    // count of one.
    TestDevices::Get().ClearLog();
    DeckGraph g(0);
    ComPtr<IBaseFilter> eff = CreateFilter(CLSID_EFF);
    ComPtr<IEFFConfig> format;
    ASSERT_EQ(S_OK, eff->QueryInterface(IID_IEFFConfig, format.AsVoidOut()));
    ASSERT_EQ(S_OK, format->SetFormat(c.width, c.height, 16, MAKEFOURCC('Y', 'U', 'Y', '2')));
    // The format filter is in the graph but stays unconnected. It goes in before the pins are
    // joined, since the graph is never run and the decoder must have been set by the time the last
    // join returns.
    ASSERT_EQ(S_OK, g.graph->AddFilter(eff.Get(), L"Enforce"));
    ASSERT_EQ(S_OK, g.graph->ConnectDirect(FirstPin(g.deck.Get(), PINDIR_OUTPUT).Get(),
                                           FirstPin(g.reader.Get(), PINDIR_INPUT).Get(), nullptr));
    ASSERT_EQ(S_OK, g.graph->ConnectDirect(FirstPin(g.reader.Get(), PINDIR_OUTPUT).Get(),
                                           FirstPin(g.decoder.Get(), PINDIR_INPUT).Get(), nullptr));
    const auto calls = TestDevices::Get().LogEntries(L"Virtual DV Decoder put_IPDisplay");
    if (c.expected) {
      ASSERT_EQ(1u, calls.size());
      EXPECT_EQ(c.expected, calls[0]);
    } else {
      EXPECT_TRUE(calls.empty());
    }
  }
}

TEST_F(DeckFixture, SplitterGivesDvVideoAndPcmAudioWithTheFrameTimes) {
  ASSERT_EQ(S_OK, TestDevices::Get().ConfigureDeck(0, L"interleaved"));
  DeckGraph g(0, true);
  ASSERT_EQ(S_OK, g.Connect());
  AM_MEDIA_TYPE audio{};
  ASSERT_EQ(S_OK, g.audioSink->Pin()->ConnectionMediaType(&audio));
  EXPECT_TRUE(IsEqualGUID(audio.majortype, MEDIATYPE_Audio));
  EXPECT_TRUE(IsEqualGUID(audio.subtype, MEDIASUBTYPE_PCM));
  // ConnectionMediaType fills in a copy whose format block belongs to the caller.
  FreeMediaType(audio);
  ASSERT_TRUE(SUCCEEDED(g.control->Run()));
  ASSERT_TRUE(g.sink->WaitForSamples(5, 5000));
  ASSERT_TRUE(g.audioSink->WaitForSamples(5, 5000));
  g.control->Stop();
  const auto video = g.sink->Samples();
  const auto sound = g.audioSink->Samples();
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(static_cast<long>(i), DecodedNumber(video[i].bytes, kPalStride, 0, false)) << i;
    // Equal start times show that picture and sound of one tape frame stay together through
    // separate branches.
    EXPECT_EQ(video[i].start, sound[i].start) << i;
    // One frame's worth of sound: 1920 samples of 4 bytes, which at 25 frames a second makes 48000
    // samples a second.
    EXPECT_EQ(1920u * 4u, sound[i].bytes.size());
  }
}

// Drop-frame counting skips the numbers 00 and 01 at the start of each minute except every tenth.
// Frame 1799 is 59 * 30 + 29, and frame 1800 is therefore labelled one minute and 2 frames.
TEST_F(DeckFixture, NtscDeckCountsDropFrameTimecode) {
  ASSERT_EQ(S_OK, TestDevices::Get().ConfigureDeck(1, L"ntsc; position 1798"));
  DeckGraph g(1);
  ASSERT_EQ(S_OK, g.Connect());
  ASSERT_TRUE(SUCCEEDED(g.control->Run()));
  ASSERT_TRUE(g.sink->WaitForSamples(4, 5000));
  g.control->Stop();
  const auto got = g.sink->Samples();
  ASSERT_EQ(720u * 480u * 2u, got[0].bytes.size());
  // Tape frames 1798..1801: 00:00:59;28, ;29, then 00:01:00;02 and ;03.
  const uint8_t frames[] = {28, 29, 2, 3};
  for (size_t i = 0; i < 4; ++i) {
    HRESULT hr = E_FAIL;
    const FrameMetadata m = g.Metadata(got[i].start, &hr);
    ASSERT_EQ(S_OK, hr) << i;
    EXPECT_EQ(frames[i], m.TimecodeFrames) << i;
    // The jump from 29 to 2 is ordinary counting and must not be reported as a new recording.
    EXPECT_EQ(0, m.RecordingBreak) << i;
  }
}

TEST_F(DeckFixture, HdvDeckOffersATransportStreamAndTheTransport) {
  ComPtr<IBaseFilter> deck = CreateFilter(kDecks[2].clsid);
  ASSERT_TRUE(deck);
  ComPtr<IEnumMediaTypes> types;
  // The temporary pin pointer lives until the end of this statement, and the enumerator is then
  // held by its own reference.
  ASSERT_EQ(S_OK, FirstPin(deck.Get(), PINDIR_OUTPUT)->EnumMediaTypes(types.ReleaseAndGetAddressOf()));
  AM_MEDIA_TYPE* type = nullptr;
  ASSERT_EQ(S_OK, types->Next(1, &type, nullptr));
  EXPECT_TRUE(IsEqualGUID(type->subtype, MEDIASUBTYPE_MPEG2_TRANSPORT));
  // Next allocates the type structure and its format block; this frees both.
  DeleteMediaType(type);
  ComPtr<IAMExtTransport> transport;
  EXPECT_EQ(S_OK, deck->QueryInterface(IID_IAMExtTransport, transport.AsVoidOut()));
  ComPtr<IAMTimecodeReader> timecode;
  EXPECT_EQ(S_OK, deck->QueryInterface(IID_IAMTimecodeReader, timecode.AsVoidOut()));
}

TEST_F(DeckFixture, DecksAreListedInTheVideoInputCategory) {
  // A display name is the category's prefix followed by the deck's instance name. The capture
  // chain tests select their decks by these strings.
  for (int d = 0; d < twdev::kDeckCount; ++d)
    EXPECT_EQ(std::wstring(twdev::kVideoInputMonikerPrefix) + kDecks[d].instance, TestDevices::DeckDisplayName(d));
}

}  // namespace
