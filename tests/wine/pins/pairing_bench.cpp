// Throughput of the capture filter under Wine: 1920 x 1080 UYVY pairs pushed as fast as the sink
// takes them, against the picture core composing the same two eyes in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "picture/compose.h"
#include "stereo_graph.h"

using namespace twtest;

namespace {

constexpr LONG kWidth = 1920;
constexpr LONG kHeight = 1080;
long kFrames = 300;
bool gUntimed = false;
bool gWakeOnSample = false;

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Processor time of every thread of the process, in seconds.
double ProcessSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto seconds = [](const FILETIME& t) { return double(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) * 1e-7; };
    return seconds(kernel) + seconds(user);
}

// Processor time per frame of the best run of each.
double gCoreProcessor = 0, gFilterProcessor = 0;

// The core's own time per frame: both eyes composed into one side-by-side frame by plain copy,
// taking the eyes in turn from two buffers per side as the sources' allocators hand them out.
double CoreSecondsPerFrame() {
    const int32_t eyeStride = kWidth * 2;
    std::vector<uint8_t> eyes[4];
    for (auto& e : eyes) e.assign(size_t(eyeStride) * kHeight, 0x40);
    std::vector<uint8_t> frame(size_t(eyeStride) * 2 * kHeight);
    tw::LevelsTable table;
    tw::BuildLevelsTable({}, &table);
    tw::EyeComposition composition;
    composition.Layout = tw::StereoLayout::SideBySideLF;
    const double processor = ProcessSeconds();
    auto start = std::chrono::steady_clock::now();
    for (long n = 0; n < kFrames; ++n) {
        for (int eye = 0; eye < 2; ++eye) {
            uint8_t* eyeData = eyes[2 * eye + n % 2].data();
            tw::VideoPicture source = {kWidth, kHeight, 16, {2, 1, 1}, tw::fourcc::UYVY, {eyeData}, {eyeStride}, 0};
            tw::VideoPicture destination = {2 * kWidth, kHeight, 16, {2, 1, 1}, tw::fourcc::UYVY, {frame.data()},
                                            {2 * eyeStride}, 0};
            if (!tw::ComposeEyePicture(eye, composition, table, &source, &destination)) return -1;
        }
    }
    const double seconds = Seconds(start, std::chrono::steady_clock::now()) / kFrames;
    gCoreProcessor = (ProcessSeconds() - processor) / kFrames;
    return seconds;
}

double FilterSecondsPerFrame() {
    StereoGraphConfig config;
    config.width = kWidth;
    config.height = kHeight;
    config.frameTime = 333667;
    PushSourceConfig side;
    side.streamingThread = true;
    side.frameCount = kFrames;
    side.frameDuration = 333667;
    side.timeOffset = 10 * 333667;
    if (gUntimed) side.timeStamps = TimeStamps::Untimed;
    side.fill = [](BYTE*, long, const FrameInfo&) {};  // the source's own work stays out of the measure
    RecordingSinkConfig sink;
    sink.recordBytes = false;
    sink.wakeOnSample = gWakeOnSample;  // else the waiting thread wakes for the end of stream only
    StereoGraph g(config, side, side, sink);
    if (FAILED(g.Build())) return -1;
    const double processor = ProcessSeconds();
    auto start = std::chrono::steady_clock::now();
    if (FAILED(g.Run())) return -1;
    if (!g.sinks[0]->WaitForEndOfStream(2, 120000)) return -1;
    auto stop = std::chrono::steady_clock::now();
    const double used = ProcessSeconds() - processor;
    const size_t frames = g.sinks[0]->SampleCount();
    g.Stop();
    if (frames == 0) return -1;
    std::printf("filter: %zu frames, %d dropped\n", frames,
                g.tw.Property(TWProperty_FramesDropped1) + g.tw.Property(TWProperty_FramesDropped2));
    gFilterProcessor = used / frames;
    return Seconds(start, stop) / frames;
}

}  // namespace

// Arguments: [frames] [untimed] [one-cpu] [wake-each-sample] (the sink wakes the waiting main thread
// for every sample, as it did before). With one-cpu every thread shares one processor, which
// takes the cost of moving the frame between the caches of the two streaming threads out.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "untimed") {
            gUntimed = true;
        } else if (arg == "wake-each-sample") {
            gWakeOnSample = true;
        } else if (arg == "one-cpu") {
            SetProcessAffinityMask(GetCurrentProcess(), 1);
        } else {
            kFrames = std::atol(argv[i]);
        }
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // The best of a few runs of each: the machine's other work only ever adds time.
    double core = 1e9, filter = 1e9;
    double coreProcessor = 0, filterProcessor = 0;
    bool failed = false;
    for (int run = 0; run < 5; ++run) {
        const double seconds = CoreSecondsPerFrame();
        failed |= seconds <= 0;
        if (seconds > 0 && seconds < core) core = seconds, coreProcessor = gCoreProcessor;
    }
    for (int run = 0; run < 3; ++run) {
        const double seconds = FilterSecondsPerFrame();
        failed |= seconds <= 0;
        if (seconds > 0 && seconds < filter) filter = seconds, filterProcessor = gFilterProcessor;
    }
    CoUninitialize();
    if (failed) {
        std::printf("benchmark failed\n");
        return 1;
    }
    std::printf("picture core: %.3f ms per frame (processor %.3f ms)\n", core * 1e3, coreProcessor * 1e3);
    std::printf("filter:       %.3f ms per frame (processor %.3f ms), %.1f frames per second\n", filter * 1e3,
                filterProcessor * 1e3, 1.0 / filter);
    std::printf("ratio filter / core: %.3f (pins and pairing add %.1f %%)\n", filter / core, (filter / core - 1) * 100);
    return 0;
}
