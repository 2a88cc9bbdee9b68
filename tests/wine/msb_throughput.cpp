// Throughput of the Media Sample Buffer for 1920x1080 UYVY frames, lending its buffers and
// copying into the downstream's, as frames per second and as a ratio to a plain memcpy of
// the same bytes measured in the same run. Run under Wine; prints one line per mode.
#include <cstdio>
#include <cstring>
#include <vector>

#include "aux_graph.h"
#include "shared/tw_guids.h"

namespace twtest {
namespace {

const LONG kWidth = 1920, kHeight = 1080;
const int kFrames = 200;

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(to.QuadPart - from.QuadPart) / double(f.QuadPart);
}

double MemcpyFramesPerSecond(size_t bytes) {
    std::vector<BYTE> from(bytes, 0x80), to(bytes);
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < kFrames; ++i) {
        from[i % bytes] = static_cast<BYTE>(i);
        std::memcpy(to.data(), from.data(), bytes);
    }
    QueryPerformanceCounter(&t1);
    volatile BYTE keep = to[kFrames % bytes];
    (void)keep;
    return kFrames / Seconds(t0, t1);
}

// Frames per second from the first push to the end of stream at the sink; 0 on failure.
double BufferFramesPerSecond(bool lend) {
    const CMediaType type = MakeVideoType(MEDIASUBTYPE_UYVY, kWidth, kHeight, 16, MAKEFOURCC('U', 'Y', 'V', 'Y'));
    PushSourceConfig source = SourceOf(type);
    source.buffers = 4;
    source.fill = [](BYTE*, long, const FrameInfo&) {};  // the source's own cost stays out
    RecordingSinkConfig sink;
    sink.recordBytes = false;
    sink.insistOnOwnAllocator = !lend;
    FilterGraph3 g(CLSID_MSB, source, sink);
    if (FAILED(g.Connect()) || FAILED(g.control->Run())) return 0;
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < kFrames; ++i) {
        if (g.source->Pin()->PushFrame() != S_OK) return 0;
    }
    g.source->Pin()->DeliverEndOfStream();
    if (!g.sink->WaitForEndOfStream(1, 120000)) return 0;
    QueryPerformanceCounter(&t1);
    if (g.sink->SampleCount() != static_cast<size_t>(kFrames)) return 0;
    return kFrames / Seconds(t0, t1);
}

}  // namespace
}  // namespace twtest

int main() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const size_t bytes = size_t(twtest::kWidth) * twtest::kHeight * 2;
    const double memcpyFps = twtest::MemcpyFramesPerSecond(bytes);
    std::printf("memcpy of %u bytes: %.1f frames/s\n", static_cast<unsigned>(bytes), memcpyFps);
    int status = 0;
    for (bool lend : {true, false}) {
        const double fps = twtest::BufferFramesPerSecond(lend);
        if (fps <= 0) status = 1;
        std::printf("%s: %.1f frames/s, ratio to memcpy %.2f\n", lend ? "lending" : "copying", fps, fps / memcpyFps);
    }
    CoUninitialize();
    return status;
}
