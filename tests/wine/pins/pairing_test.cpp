// Pairing through a real graph: two fixture sources pushed from the test thread, the capture
// filter, recording sinks. Frames are checked byte for byte and by their times.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "stereo_graph.h"

namespace twtest {
namespace {

// A start of 0 means "no times" to the pairing: every timed case starts here.
constexpr REFERENCE_TIME kBase = 4000000;
constexpr REFERENCE_TIME kDuration = 400000;

// Eye 16 x 4 UYVY: 32 bytes a row; side by side the frame has 64-byte rows.
constexpr long kEyeRowBytes = 32;
constexpr long kRows = 4;

// The two halves of a side-by-side (left first) frame hold these source frames.
::testing::AssertionResult HalvesHold(const std::vector<BYTE>& frame, long leftFrame, long rightFrame, BYTE leftEye = 0) {
    const BYTE rightEye = static_cast<BYTE>(1 - leftEye);
    ::testing::AssertionResult left = EyeAreaHolds(frame, 2 * kEyeRowBytes, 0, kEyeRowBytes, kRows, leftEye, leftFrame);
    if (!left) return left;
    return EyeAreaHolds(frame, 2 * kEyeRowBytes, kEyeRowBytes, kEyeRowBytes, kRows, rightEye, rightFrame);
}

struct Push {
    int side;
    REFERENCE_TIME start;  // from kBase
};

struct ExpectedFrame {
    REFERENCE_TIME start;  // from kBase; stop is start + kDuration
    long leftFrame;        // source frame numbers in the two halves
    long rightFrame;
};

struct PairingCase {
    const char* name;
    std::vector<Push> pushes;
    std::vector<ExpectedFrame> frames;
    int dropped1;
    int dropped2;
};

// Printed in test names and failure messages.
void PrintTo(const PairingCase& c, std::ostream* os) { *os << c.name; }

class TimestampPairing : public ::testing::TestWithParam<PairingCase> {};

TEST_P(TimestampPairing, FramesTimesAndDrops) {
    const PairingCase& c = GetParam();
    PushSourceConfig sides[2];
    for (const Push& p : c.pushes) sides[p.side].starts.push_back(kBase + p.start);
    StereoGraphConfig config;
    StereoGraph g(config, sides[0], sides[1]);
    ASSERT_EQ(g.Build(), S_OK);
    ASSERT_EQ(g.Run(), S_OK);
    for (const Push& p : c.pushes) ASSERT_EQ(g.Push(p.side), S_OK);
    ASSERT_TRUE(g.sinks[0]->WaitForSamples(c.frames.size(), 5000));
    Sleep(50);  // nothing more arrives
    std::vector<RecordedSample> frames = g.sinks[0]->Samples();
    ASSERT_EQ(frames.size(), c.frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const RecordedSample& f = frames[i];
        const ExpectedFrame& e = c.frames[i];
        EXPECT_TRUE(f.hasStop);
        EXPECT_EQ(f.start, kBase + e.start);
        EXPECT_EQ(f.stop, kBase + e.start + kDuration);
        EXPECT_TRUE(f.syncPoint);
        EXPECT_FALSE(f.discontinuity);
        ASSERT_EQ(f.bytes.size(), size_t(2 * kEyeRowBytes * kRows));
        // SideBySideLF: the left eye fills the left half.
        EXPECT_TRUE(HalvesHold(f.bytes, e.leftFrame, e.rightFrame));
    }
    EXPECT_EQ(g.tw.Property(TWProperty_FramesProcessed), int(c.frames.size()));
    EXPECT_EQ(g.tw.Property(TWProperty_FramesDropped1), c.dropped1);
    EXPECT_EQ(g.tw.Property(TWProperty_FramesDropped2), c.dropped2);
}

INSTANTIATE_TEST_SUITE_P(
    Duration400000, TimestampPairing,
    ::testing::Values(
        PairingCase{"PairHasTheLeftTimes", {{0, 0}, {1, 150000}}, {{0, 0, 0}}, 0, 0},
        PairingCase{"RightFirst", {{1, 0}, {0, 100000}}, {{100000, 0, 0}}, 0, 0},
        // Right 250000 later: the left eye is dropped, the next left one completes the frame.
        PairingCase{"LateRightDropsLeft", {{0, 0}, {1, 250000}, {0, 400000}}, {{400000, 1, 0}}, 1, 0},
        // Right 250000 earlier: it is dropped, the next right one completes the frame.
        PairingCase{"OldRightDropped", {{0, 0}, {1, -250000}, {1, 50000}}, {{0, 0, 1}}, 0, 1},
        PairingCase{"SecondLeftDropped", {{0, 0}, {0, 400000}, {1, 100000}}, {{0, 0, 0}}, 1, 0},
        PairingCase{"TwoFrames", {{0, 0}, {1, 0}, {1, 400000}, {0, 400000}}, {{0, 0, 0}, {400000, 1, 1}}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct UntimedCase {
    const char* name;
    REFERENCE_TIME framerate;        // configured
    REFERENCE_TIME avgTimePerFrame;  // of the input type
    REFERENCE_TIME frameTime;        // expected on the frames
};

// Printed in test names and failure messages.
void PrintTo(const UntimedCase& c, std::ostream* os) { *os << c.name; }

class UntimedFrames : public ::testing::TestWithParam<UntimedCase> {};

// Untimed samples are stamped from the left-sample counter.
TEST_P(UntimedFrames, StampedFromTheCounter) {
    const UntimedCase& c = GetParam();
    StereoGraphConfig config;
    config.frameTime = c.framerate;
    PushSourceConfig side = UntimedSource();
    side.mediaTypes.push_back(EyeType(config.colorspace, config.width, config.height, c.avgTimePerFrame));
    StereoGraph g(config, side, side);
    ASSERT_EQ(g.Build(), S_OK);
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_TRUE(g.PushPairs(5));
    std::vector<RecordedSample> frames = g.WaitForFrames(5);
    ASSERT_EQ(frames.size(), 5u);
    for (int n = 0; n < 5; ++n) {
        EXPECT_TRUE(frames[n].hasStop);
        EXPECT_EQ(frames[n].start, n * c.frameTime);
        EXPECT_EQ(frames[n].stop, (n + 1) * c.frameTime);
        EXPECT_TRUE(HalvesHold(frames[n].bytes, n, n));
    }
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, UntimedFrames,
                         ::testing::Values(UntimedCase{"FromTheInputType", 0, 333667, 333667},
                                           UntimedCase{"FromTheSettings", 400000, 333667, 400000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UntimedFrames, NoFrameTimeNoTimes) {
    StereoGraphConfig config;
    config.frameTime = 0;
    PushSourceConfig side = UntimedSource();
    side.mediaTypes.push_back(EyeType(config.colorspace, config.width, config.height, 0));
    StereoGraph g(config, side, side);
    ASSERT_EQ(g.Build(), S_OK);
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_TRUE(g.PushPairs(1));
    ASSERT_TRUE(g.sinks[0]->WaitForSamples(1, 5000));
    EXPECT_FALSE(g.sinks[0]->Samples()[0].hasStart);
}

TEST(StopMidFrame, StartsFresh) {
    StereoGraphConfig config;
    StereoGraph g(config, UntimedSource(), UntimedSource());
    ASSERT_EQ(g.Build(), S_OK);
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_EQ(g.Push(0), S_OK);  // one eye of a frame
    ASSERT_EQ(g.Stop(), S_OK);
    EXPECT_EQ(g.sinks[0]->SampleCount(), 0u);
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_TRUE(g.PushPairs(1));
    ASSERT_TRUE(g.sinks[0]->WaitForSamples(1, 5000));
    RecordedSample f = g.sinks[0]->Samples()[0];
    // The left-sample counter restarted with the run; the frame holds the new left sample.
    EXPECT_EQ(f.start, 0);
    EXPECT_EQ(f.stop, kDuration);
    EXPECT_TRUE(HalvesHold(f.bytes, 0, 0));
    EXPECT_EQ(g.tw.Property(TWProperty_FramesProcessed), 1);
}

TEST(ControlStream, SamplesPassUnchanged) {
    StereoGraphConfig config;
    PushSourceConfig left;
    left.streamId = AM_STREAM_CONTROL;
    StereoGraph g(config, left);
    ASSERT_EQ(g.Build(), S_OK);
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_EQ(g.Push(0), S_OK);
    ASSERT_TRUE(g.sinks[0]->WaitForSamples(1, 5000));
    RecordedSample s = g.sinks[0]->Samples()[0];
    EXPECT_TRUE(EyeAreaHolds(s.bytes, kEyeRowBytes, 0, kEyeRowBytes, kRows, 0, 0));
    EXPECT_EQ(s.start, kDuration * 0 + 0);  // the source's own times
    EXPECT_EQ(g.tw.Property(TWProperty_FramesProcessed), 0);
}

struct DualCase {
    const char* name;
    bool swap;
    int eyeOnOutput1;
};

// Printed in test names and failure messages.
void PrintTo(const DualCase& c, std::ostream* os) { *os << c.name; }

class DualStream : public ::testing::TestWithParam<DualCase> {};

TEST_P(DualStream, OneSamplePerOutputPerPair) {
    StereoGraphConfig config;
    config.layout = TWLayout_DualStream;
    config.outputs = 2;
    if (GetParam().swap) config.options |= TWOption_SwapEyes;
    StereoGraph g(config, UntimedSource(), UntimedSource());
    ASSERT_EQ(g.Build(), S_OK);
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_TRUE(g.PushPairs(3));
    for (int out = 0; out < 2; ++out) {
        SCOPED_TRACE(out);
        ASSERT_TRUE(g.sinks[out]->WaitForSamples(3, 5000));
        std::vector<RecordedSample> frames = g.sinks[out]->Samples();
        ASSERT_EQ(frames.size(), 3u);
        const BYTE eye = static_cast<BYTE>(out == 0 ? GetParam().eyeOnOutput1 : 1 - GetParam().eyeOnOutput1);
        for (int n = 0; n < 3; ++n) {
            EXPECT_TRUE(EyeAreaHolds(frames[n].bytes, kEyeRowBytes, 0, kEyeRowBytes, kRows, eye, n));
            EXPECT_EQ(frames[n].start, n * kDuration);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Swap, DualStream,
                         ::testing::Values(DualCase{"LeftOnOutput1", false, 0}, DualCase{"SwappedRightOnOutput1", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// With "~Output 2" unconnected, the stream events reach "Output 1" from each input.
TEST(DualStream, StreamEventsReachTheConnectedOutput) {
    StereoGraphConfig config;
    config.layout = TWLayout_DualStream;
    config.outputs = 1;
    StereoGraph g(config, UntimedSource(), UntimedSource());
    ASSERT_EQ(g.Build(), S_OK);
    ASSERT_EQ(g.Run(), S_OK);
    // A flush drops what the output queue holds, segments included: flush both sides first.
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(g.sources[s]->Pin()->DeliverBeginFlush(), S_OK);
        EXPECT_EQ(g.sources[s]->Pin()->DeliverEndFlush(), S_OK);
    }
    for (int s = 0; s < 2; ++s) EXPECT_EQ(g.sources[s]->Pin()->DeliverNewSegment(0, kDuration * 10, 1.0), S_OK);
    // "Output 1" is not left flushing: the next pair arrives, with the left eye.
    ASSERT_TRUE(g.PushPairs(1));
    ASSERT_TRUE(g.sinks[0]->WaitForSamples(1, 5000));
    EXPECT_TRUE(EyeAreaHolds(g.sinks[0]->Samples()[0].bytes, kEyeRowBytes, 0, kEyeRowBytes, kRows, 0, 0));
    for (int s = 0; s < 2; ++s) EXPECT_EQ(g.sources[s]->Pin()->DeliverEndOfStream(), S_OK);
    ASSERT_TRUE(g.sinks[0]->WaitForEndOfStream(2, 5000));

    int flushes = 0, endFlushes = 0, segments = 0;
    for (const SinkEvent& e : g.sinks[0]->Events()) {
        flushes += e.kind == SinkEventKind::BeginFlush;
        endFlushes += e.kind == SinkEventKind::EndFlush;
        segments += e.kind == SinkEventKind::NewSegment;
    }
    EXPECT_EQ(flushes, 2);
    EXPECT_EQ(endFlushes, 2);
    EXPECT_EQ(segments, 2);
}

TEST(Statistics, SampleTimesAndReset) {
    PushSourceConfig left, right;
    left.starts = {kBase};
    right.starts = {kBase + 150000};
    StereoGraphConfig config;
    StereoGraph g(config, left, right);
    ASSERT_EQ(g.Build(), S_OK);
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_EQ(g.Push(0), S_OK);
    ASSERT_EQ(g.Push(0), S_OK);  // second left: dropped
    ASSERT_EQ(g.Push(1), S_OK);
    ASSERT_TRUE(g.sinks[0]->WaitForSamples(1, 5000));
    EXPECT_EQ(g.tw.Property(TWProperty_FramesProcessed), 1);
    EXPECT_EQ(g.tw.Property(TWProperty_FramesDropped1), 1);
    EXPECT_EQ(g.tw.Property(TWProperty_Timestamp1), int(kBase / 1000));
    EXPECT_EQ(g.tw.Property(TWProperty_Timestamp2), int((kBase + 150000) / 1000));
    EXPECT_EQ(g.tw.Property(TWProperty_TimestampDifference), -150);
    EXPECT_EQ(g.tw.config->Command(TWCommand_ResetStatistics, nullptr), S_OK);
    EXPECT_EQ(g.tw.Property(TWProperty_FramesProcessed), 0);
    EXPECT_EQ(g.tw.Property(TWProperty_FramesDropped1), 0);
    EXPECT_EQ(g.tw.Property(TWProperty_FramesDropped2), 0);
}

TEST(SampleChecks, ShortInputSampleIsDroppedNotRead) {
    PushSourceConfig left, right;
    left.starts = {kBase, kBase};
    left.dataLength = kEyeRowBytes * kRows / 2;  // half a picture
    right.starts = {kBase};
    StereoGraphConfig config;
    StereoGraph g(config, left, right);
    ASSERT_EQ(g.Build(), S_OK);
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_EQ(g.Push(0), S_OK);
    EXPECT_EQ(g.tw.Property(TWProperty_FramesDropped1), 1);
    g.sources[0]->Config().dataLength = 0;
    ASSERT_EQ(g.Push(1), S_OK);
    ASSERT_EQ(g.Push(0), S_OK);
    ASSERT_TRUE(g.sinks[0]->WaitForSamples(1, 5000));
    RecordedSample f = g.sinks[0]->Samples()[0];
    EXPECT_TRUE(HalvesHold(f.bytes, 1, 0));
}

// A downstream type narrower than the frame (the width is not checked at connection) gets a
// buffer too small for the frame: no eye is written into it, each is dropped and counted.
TEST(SampleChecks, OutputBufferTooSmallIsNotWritten) {
    CMediaType narrow = EyeType(TWColorspace_UYVY, 8, kRows);
    StereoGraphConfig config;
    config.outputType = &narrow;
    StereoGraph g(config, UntimedSource(), UntimedSource());
    ASSERT_EQ(g.Build(), S_OK);
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_TRUE(g.PushPairs(2));
    Sleep(50);
    EXPECT_EQ(g.sinks[0]->SampleCount(), 0u);
    EXPECT_EQ(g.tw.Property(TWProperty_FramesDropped1), 2);
    EXPECT_EQ(g.tw.Property(TWProperty_FramesDropped2), 2);
}

TEST(ArrivalPairing, PairsSamplesThatArriveTogether) {
    StereoGraphConfig config;
    config.options = 0;  // pair by arrival
    StereoGraph g(config);
    ASSERT_EQ(g.Build(), S_OK);
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_TRUE(g.PushPairs(3));
    std::vector<RecordedSample> frames = g.WaitForFrames(3);
    ASSERT_EQ(frames.size(), 3u);
    for (long n = 0; n < 3; ++n) {
        EXPECT_TRUE(HalvesHold(frames[n].bytes, n, n));
        EXPECT_EQ(frames[n].start, n * kDuration);  // the left sample's own times
    }
    EXPECT_EQ(g.tw.Property(TWProperty_FramesDropped1) + g.tw.Property(TWProperty_FramesDropped2), 0);
}

TEST(SampleChecks, DataLengthIsTheImageWithRowPadding) {
    // RGB24 eyes of 5 x 2: side by side 10 pixels, 30 bytes a row padded to 32.
    StereoGraphConfig config;
    config.colorspace = TWColorspace_RGB24;
    config.width = 5;
    config.height = 2;
    StereoGraph g(config, UntimedSource(), UntimedSource());
    ASSERT_EQ(g.Build(), S_OK);
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_TRUE(g.PushPairs(1));
    ASSERT_TRUE(g.sinks[0]->WaitForSamples(1, 5000));
    RecordedSample f = g.sinks[0]->Samples()[0];
    EXPECT_EQ(f.bytes.size(), 64u);
    EXPECT_EQ(f.size, 64);
}

TEST(SampleChecks, SwapChangedMidFrameKeepsThePlacementOfTheFrame) {
    StereoGraphConfig config;
    StereoGraph g(config, UntimedSource(), UntimedSource());
    ASSERT_EQ(g.Build(), S_OK);
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_EQ(g.Push(0), S_OK);
    ASSERT_EQ(g.tw.config->SetProperty(TWProperty_Options, config.options | TWOption_SwapEyes), S_OK);
    ASSERT_EQ(g.Push(1), S_OK);
    ASSERT_EQ(g.Push(0), S_OK);
    ASSERT_EQ(g.Push(1), S_OK);
    ASSERT_TRUE(g.sinks[0]->WaitForSamples(2, 5000));
    std::vector<RecordedSample> frames = g.sinks[0]->Samples();
    // The first frame keeps the placement it began with; the next one is swapped.
    EXPECT_TRUE(HalvesHold(frames[0].bytes, 0, 0));
    EXPECT_TRUE(HalvesHold(frames[1].bytes, 1, 1, 1));
}

// The eye as a VIDEOINFOHEADER2 type with the given picture aspect ratio and interlace flags.
CMediaType EyeType2(DWORD aspectX, DWORD aspectY, DWORD interlace) {
    CMediaType mt = EyeType(TWColorspace_UYVY, 16, 4);
    ToVideoInfo2(mt, aspectX, aspectY, interlace);
    return mt;
}

TEST(FormatChange, AspectAlwaysFollowedInterlaceOnlyOnce) {
    const DWORD interlaced = AMINTERLACE_IsInterlaced;
    // Types the left samples carry, by frame: none, interlace only, interlace only again, aspect.
    static const CMediaType changes[4] = {CMediaType(), EyeType2(4, 3, interlaced), EyeType2(4, 3, 0),
                                          EyeType2(16, 9, 0)};
    StereoGraphConfig config;
    PushSourceConfig left, right;
    left.timeStamps = right.timeStamps = TimeStamps::Untimed;
    left.mediaTypes.push_back(EyeType2(4, 3, 0));
    right.mediaTypes.push_back(EyeType2(4, 3, 0));
    left.beforeDeliver = [](IMediaSample* sample, const FrameInfo& info) {
        if (info.frameNumber > 0 && info.frameNumber < 4) sample->SetMediaType(const_cast<CMediaType*>(&changes[info.frameNumber]));
    };
    StereoGraph g(config, left, right);
    ASSERT_EQ(g.Build(), S_OK);
    ASSERT_EQ(*g.sinks[0]->Pin()->ConnectionType().FormatType(), FORMAT_VideoInfo2);
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_TRUE(g.PushPairs(5));
    std::vector<RecordedSample> frames = g.WaitForFrames(5);
    const bool followed[5] = {false, true, false, true, false};
    for (int n = 0; n < 5; ++n) EXPECT_EQ(frames[n].mediaType.has_value(), followed[n]) << "frame " << n;
    if (frames[1].mediaType) {
        const auto* vih2 = reinterpret_cast<const VIDEOINFOHEADER2*>(frames[1].mediaType->Format());
        EXPECT_EQ(vih2->dwInterlaceFlags, interlaced);
        EXPECT_EQ(vih2->dwPictAspectRatioX, 8u);  // 4:3 side by side
        EXPECT_EQ(vih2->dwPictAspectRatioY, 3u);
    }
    if (frames[3].mediaType) {
        const auto* vih2 = reinterpret_cast<const VIDEOINFOHEADER2*>(frames[3].mediaType->Format());
        EXPECT_EQ(vih2->dwInterlaceFlags, 0u);
        EXPECT_EQ(vih2->dwPictAspectRatioX, 32u);  // 16:9 side by side
        EXPECT_EQ(vih2->dwPictAspectRatioY, 9u);
    }
}

TEST(StreamControl, DiscardedSamplesReturnAtOnce) {
    StereoGraphConfig config;
    StereoGraph g(config, UntimedSource(), UntimedSource());
    ASSERT_EQ(g.Build(), S_OK);
    ComPtr<IAMStreamControl> control;
    ASSERT_EQ(g.tw.Pin(L"Input 1")->QueryInterface(IID_IAMStreamControl, control.AsVoidOut()), S_OK);
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_EQ(control->StopAt(nullptr, FALSE, 0), S_OK);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(g.Push(0), S_OK);
    EXPECT_EQ(g.tw.Property(TWProperty_FramesDropped1), 0);
    ASSERT_EQ(g.Push(1), S_OK);
    Sleep(50);
    EXPECT_EQ(g.sinks[0]->SampleCount(), 0u);
}

TEST(Streaming, SamplesRefusedWhileOutput1Unconnected) {
    StereoGraphConfig config;
    config.outputs = 0;
    StereoGraph g(config);
    ASSERT_EQ(g.Build(), S_OK);
    // The filter cannot pause without "Output 1"; its inputs refuse samples.
    EXPECT_EQ(g.tw.filter->Pause(), VFW_E_NOT_CONNECTED);
    IMemInputPin* input = nullptr;
    ASSERT_EQ(g.tw.Pin(L"Input 1")->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input)), S_OK);
    EXPECT_EQ(input->ReceiveCanBlock(), S_OK);
    input->Release();
}

}  // namespace
}  // namespace twtest
