// Both sources at 60 frames a second with jittered times for a few thousand frames, while another
// thread changes flips and processing and the graph is paused and run again.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "stereo_graph.h"

namespace twtest {
namespace {

constexpr long kFrames = 2400;
constexpr LONG kEyeWidth = 64;
constexpr LONG kEyeHeight = 16;
constexpr REFERENCE_TIME kDuration = 166666;

// Every macropixel of an eye alike: U = eye tag, Y0 = V = Y1 = frame number. Flips and the level
// paths keep an eye uniform, so a torn or mixed eye shows at any setting.
void FillUniformEye(BYTE eye, BYTE* data, long size, const FrameInfo& info) {
    const BYTE f = static_cast<BYTE>(info.frameNumber & 0xFF);
    for (long i = 0; i + 3 < size; i += 4) {
        data[i] = StereoEyeTag(eye);
        data[i + 1] = data[i + 2] = data[i + 3] = f;
    }
}

struct FrameCheck {
    bool uniform = false;  // both halves each one macropixel repeated
    bool exact = false;    // both halves hold the unprocessed pattern
    BYTE leftFrame = 0, rightFrame = 0;
};

FrameCheck CheckFrame(const std::vector<BYTE>& bytes) {
    FrameCheck c;
    const long rowBytes = 2 * kEyeWidth * 2, half = kEyeWidth * 2;
    if (bytes.size() != size_t(rowBytes * kEyeHeight)) return c;
    const BYTE* first[2] = {&bytes[0], &bytes[half]};
    for (long row = 0; row < kEyeHeight; ++row) {
        for (long x = 0; x < half; x += 4) {
            for (int eye = 0; eye < 2; ++eye) {
                if (std::memcmp(&bytes[row * rowBytes + eye * half + x], first[eye], 4) != 0) return c;
            }
        }
    }
    c.uniform = true;
    auto exactEye = [](const BYTE* mp, BYTE eye) { return mp[0] == StereoEyeTag(eye) && mp[1] == mp[2] && mp[2] == mp[3]; };
    c.exact = exactEye(first[0], 0) && exactEye(first[1], 1);
    c.leftFrame = first[0][2];
    c.rightFrame = first[1][2];
    return c;
}

TEST(Stress, PausedAndRunWhileSettingsChange) {
    StereoGraphConfig config;
    config.width = kEyeWidth;
    config.height = kEyeHeight;
    config.frameTime = kDuration;
    PushSourceConfig sides[2];
    for (int s = 0; s < 2; ++s) {
        PushSourceConfig& c = sides[s];
        c.mediaTypes.push_back(EyeType(config.colorspace, kEyeWidth, kEyeHeight, kDuration));
        c.timeStamps = TimeStamps::Jittered;
        c.frameDuration = kDuration;
        c.jitter = s == 0 ? 20000 : 35000;  // the sides disagree by up to a third of a frame
        c.timeOffset = 10 * kDuration;  // a start of 0 would count as untimed
        c.streamingThread = true;
        c.paceMs = 16;
        c.frameCount = kFrames;
        const BYTE eye = static_cast<BYTE>(s);
        c.fill = [eye](BYTE* data, long size, const FrameInfo& info) { FillUniformEye(eye, data, size, info); };
        c.pattern = Pattern::Eye;
    }
    StereoGraph g(config, sides[0], sides[1]);
    ASSERT_EQ(g.Build(), S_OK);

    std::atomic<bool> done{false};
    std::thread changer([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        int step = 0;
        while (!done) {
            ++step;
            g.tw.config->SetFlips(step & 1, (step >> 1) & 1, (step >> 2) & 1, (step >> 3) & 1);
            if (step % 3 == 0) {
                g.tw.config->SetProcessing(10 + step % 7, 0, step % 5, step % 4, step & 1);
            } else {
                g.tw.config->SetProcessing(10, 0, 0, 0, 0);
            }
            Sleep(7);
        }
        CoUninitialize();
    });

    ASSERT_EQ(g.Run(), S_OK);
    size_t lastCount = 0;
    for (int cycle = 0; cycle < 12; ++cycle) {
        Sleep(2000);
        EXPECT_EQ(g.Pause(), S_OK);
        Sleep(100);
        EXPECT_EQ(g.Run(), S_OK);
        // Pairing goes on after every run.
        EXPECT_TRUE(g.sinks[0]->WaitForSamples(lastCount + 10, 5000)) << "cycle " << cycle;
        lastCount = g.sinks[0]->SampleCount();
    }
    EXPECT_TRUE(g.sinks[0]->WaitForEndOfStream(2, 120000));
    done = true;
    changer.join();
    EXPECT_EQ(g.Stop(), S_OK);

    std::vector<RecordedSample> frames = g.sinks[0]->Samples();
    int exact = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        FrameCheck c = CheckFrame(frames[i].bytes);
        ASSERT_TRUE(c.uniform) << "frame " << i << " holds a torn or mixed eye";
        if (c.exact) {
            ++exact;
            ASSERT_EQ(c.leftFrame, c.rightFrame) << "frame " << i << " pairs different source frames";
        }
    }
    const int processed = g.tw.Property(TWProperty_FramesProcessed);
    EXPECT_EQ(processed, int(frames.size()));
    const int dropped = g.tw.Property(TWProperty_FramesDropped1) + g.tw.Property(TWProperty_FramesDropped2);
    // Most frames pair; every source frame is either in a frame or counted as dropped.
    EXPECT_GT(processed, kFrames * 9 / 10);
    EXPECT_LE(processed + dropped / 2, kFrames);
    EXPECT_GT(exact, 0);
    RecordProperty("frames", processed);
    RecordProperty("dropped", dropped);
    printf("frames %d dropped %d exact %d\n", processed, dropped, exact);
}

}  // namespace
}  // namespace twtest
