// Timings of the eye composition paths at 1920x1080 per eye. Every benchmark
// also times a memcpy of the bytes it writes, in the same run, and reports its
// own time as a ratio to it ("x_memcpy"), the processor time of all threads per
// frame beside the wall time ("cpu_ms", "frame_ms"), and the heap allocations
// it made per frame ("allocs"). The "_Sliced" benchmarks share the rows of the
// heavy kernels with three worker threads, as the capture filter does while it
// streams (under Windows its own pool). TWINLOOM_KERNELS=sse2 runs the SSE2
// kernels on a machine that has wider ones.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include "filters/capture/slice_pool.h"
#include "mini_benchmark.h"
#else
#include <time.h>

#include <benchmark/benchmark.h>

#include "thread_slicer.h"
#endif

#include "formats/format_rules.h"
#include "formats/picture_numbers.h"
#include "picture/blend.h"
#include "picture/compose.h"
#include "picture/kernel_level.h"
#include "picture/levels.h"
#include "picture/levels_table.h"
#include "picture/overlay.h"
#include "picture/row_slices.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

// Counts every allocation; the matching deletes follow.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// The standard array form of new forwards here, so array allocations count too. A size of zero
// asks malloc for one byte, because malloc may answer zero with null and new must not.
void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace tw;
using Clock = std::chrono::steady_clock;

// Processor time of the whole process (every thread), in seconds.
double ProcessSeconds() {
#if defined(_WIN32)
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  // A FILETIME holds a 64-bit count of 100 ns units in two halves, so the joined value times 1e-7
  // is seconds: 10,000,000 units give 1.0.
  auto seconds = [](const FILETIME& t) { return double(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) * 1e-7; };
  return seconds(kernel) + seconds(user);
#else
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
#endif
}

constexpr int kWorkers = 3;

// The slicer of the "_Sliced" benchmarks, started once.
RowSlicer* Slicer() {
#if defined(_WIN32)
  // Made by the first caller and never deleted, so no destructor runs at exit. main asks for the
  // slicer before it runs the benchmarks, which keeps the start-up of the threads out of the
  // timings.
  static CSlicePool* pool = [] {
    CSlicePool* p = new CSlicePool;
    p->Start(kWorkers);
    return p;
  }();
  return pool;
#else
  static test::ThreadSlicer* pool = new test::ThreadSlicer(kWorkers);
  return pool;
#endif
}

constexpr int32_t kEyeWidth = 1920;
constexpr int32_t kEyeHeight = 1080;

// One picture over an aligned buffer of its own.
struct Picture {
  // pic points into bytes, so a copied Picture would still refer to the first one's buffer; hand
  // on pic instead and keep the Picture alive. The 64 spare bytes cover the at most 15 lost to
  // alignment and leave at least 49 after the pixels.
  Picture(uint32_t fourCC, int32_t bitCount, int32_t width, int32_t height, bool bottomUp)
      : bytes(size_t(width) * height * (bitCount / 8) + 64) {
    const int32_t stride = width * bitCount / 8;
    // Moves up to the next multiple of 16: an address ending in hex 8 gives (16 - 8) % 16 = 8, and
    // the outer % 16 keeps an aligned one at 0.
    uint8_t* base = bytes.data() + (16 - reinterpret_cast<uintptr_t>(bytes.data()) % 16) % 16;
    pic = VideoPicture{};
    pic.Width = width;
    pic.Height = height;
    pic.BitCount = bitCount;
    pic.PixelStep[0] = bitCount / 8;
    pic.FourCC = fourCC;
    // A bottom-up picture starts at its last row in memory and steps backwards: 1920x1080 at 32
    // bits has Plane[0] at base + 7680 * 1079 and a stride of -7680.
    pic.Plane[0] = bottomUp ? base + size_t(stride) * (height - 1) : base;
    pic.Stride[0] = bottomUp ? -stride : stride;
    std::mt19937 rng(1);
    for (auto& b : bytes) b = uint8_t(rng());
  }
  std::vector<uint8_t> bytes;
  VideoPicture pic;
};

// Runs `frame` once per iteration, each time after a memcpy of `bytes` bytes
// between two buffers of that size; both are timed, and the ratio of their sums
// is reported, so that both ran under the same conditions.
template <typename Frame>
void Measure(benchmark::State& state, size_t bytes, Frame&& frame) {
  std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
  // One copy and one frame run unmeasured first, so first-touch page faults and one-time set-up
  // fall outside the sums, and allocations made only by the first frame are not in the count read
  // next.
  std::memcpy(to.data(), from.data(), bytes);
  frame();
  const long allocationsBefore = g_allocations.load();
  long iterations = 0;
  double memcpySeconds = 0, frameSeconds = 0, processorSeconds = 0;
  for (auto _ : state) {
    // Under Google Benchmark this keeps the memcpy out of the library's own time; the small
    // Windows header ignores it, so there the printed time per iteration includes the copy and
    // frame_ms is the figure to read.
    state.PauseTiming();
    const auto start = Clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    // Makes the compiler treat the copied bytes as read, so that it cannot drop the copy as unused
    // work.
    benchmark::ClobberMemory();
    const auto middle = Clock::now();
    const double processorBefore = ProcessSeconds();
    state.ResumeTiming();
    frame();
    benchmark::ClobberMemory();
    const auto end = Clock::now();
    processorSeconds += ProcessSeconds() - processorBefore;
    memcpySeconds += std::chrono::duration<double>(middle - start).count();
    frameSeconds += std::chrono::duration<double>(end - middle).count();
    ++iterations;
  }
  benchmark::DoNotOptimize(to.data());
  const long allocations = g_allocations.load() - allocationsBefore;
  if (iterations > 0) {
    state.counters["x_memcpy"] = frameSeconds / memcpySeconds;
    state.counters["frame_ms"] = frameSeconds / iterations * 1e3;
    state.counters["memcpy_ms"] = memcpySeconds / iterations * 1e3;
    // Processor time adds up over threads: four threads busy for 2 ms each give a cpu_ms of 8
    // beside a frame_ms of about 2.
    state.counters["cpu_ms"] = processorSeconds / iterations * 1e3;
    state.counters["allocs"] = double(allocations) / iterations;
  }
  state.SetBytesProcessed(int64_t(iterations) * int64_t(bytes));
}

// TW_COMPOSE fills this by position, so the order of the fields is part of every benchmark line:
// after space and layout, "false, false, false, 64, 12, true" means no flips, no deinterlacing,
// sharpness 64, gamma 12 and the ITU conversion, unsliced. A new field belongs at the end.
struct Setup {
  Colorspace space;
  StereoLayout layout;
  bool flipH = false, flipV = false, deinterlace = false;
  int32_t sharpness = 0, gamma = 10;
  bool itu = false;
  bool sliced = false;
};

// Composes both eyes of one frame into the output of eye 0's target.
void ComposeFrame(benchmark::State& state, const Setup& s) {
  const bool rgb = !IsPacked422Colorspace(ColorspaceNumber(s.space));
  const uint32_t fourCC = rgb ? fourcc::RGB : s.space == Colorspace::YUY2 ? fourcc::YUY2 : fourcc::UYVY;
  const int32_t bits = s.space == Colorspace::RGB32 ? 32 : s.space == Colorspace::RGB24 ? 24 : 16;
  const int32_t eyeHeight = s.deinterlace ? kEyeHeight / 2 : kEyeHeight;
  const bool sbs = s.layout == StereoLayout::SideBySideLF || s.layout == StereoLayout::SideBySideRF;
  const bool ou = s.layout == StereoLayout::OverUnderLT || s.layout == StereoLayout::OverUnderRT;
  // The output holds both eyes only for side-by-side (3840 wide) and over-under (twice the eye
  // height) layouts; otherwise it is one eye in size, and out2 takes the eye that TargetOutput
  // sends to a second output. Deinterlacing halves the output rows of an eye, 1080 to 540, while
  // the sources stay full height.
  Picture left(fourCC, bits, kEyeWidth, kEyeHeight, rgb), right(fourCC, bits, kEyeWidth, kEyeHeight, rgb);
  Picture out(fourCC, bits, sbs ? 2 * kEyeWidth : kEyeWidth, ou ? 2 * eyeHeight : eyeHeight, rgb);
  Picture out2(fourCC, bits, kEyeWidth, eyeHeight, rgb);
  LevelsTablePair tables;
  tables.Rebuild({s.gamma, 0, 0});
  EyeComposition c;
  c.Layout = s.layout;
  c.Processing.Space = s.space;
  c.Processing.FlipHorizontally = s.flipH;
  c.Processing.FlipVertically = s.flipV;
  c.Processing.Deinterlace = s.deinterlace;
  c.Processing.Sharpness = s.sharpness;
  c.Processing.Gamma = s.gamma;
  c.Processing.ConvertToITU = s.itu;
  // The last factor stands for the two eyes: UYVY at full height gives 1920 * 1080 * 2 * 2 =
  // 8,294,400 bytes.
  const size_t written = size_t(kEyeWidth) * eyeHeight * (bits / 8) * 2;
  Measure(state, written, [&] {
    for (int eye = 0; eye < 2; ++eye) {
      LevelsTablePair::Reader reader(tables);
      // Copies of the descriptors share the pixels but shield the originals, so nothing the call
      // writes into a descriptor carries over to the next eye or frame.
      VideoPicture source = eye ? right.pic : left.pic;
      VideoPicture destination = TargetOutput(s.layout, false, eye) ? out2.pic : out.pic;
      if (!ComposeEyePicture(eye, c, reader.Table(), &source, &destination, s.sliced ? Slicer() : nullptr))
        state.SkipWithError("compose failed");
    }
  });
}

void BlendFullEye(benchmark::State& state, Colorspace space, bool sliced) {
  const bool rgb = space == Colorspace::RGB32;
  Picture eye(rgb ? fourcc::RGB : fourcc::UYVY, rgb ? 32 : 16, kEyeWidth, kEyeHeight, rgb);
  Picture overlay(fourcc::RGBA, 32, kEyeWidth, kEyeHeight, false);
  std::mt19937 rng(2);
  // 64 + 0..191 keeps this byte within 64..255, never zero. The loop counts from the start of
  // bytes, not from the aligned base, so it hits the fourth byte of each pixel only while the
  // alignment offset is a multiple of 4.
  for (size_t i = 3; i < overlay.bytes.size(); i += 4) overlay.bytes[i] = uint8_t(64 + rng() % 192);  // all visible
  const size_t written = size_t(kEyeWidth) * kEyeHeight * (rgb ? 4 : 2);
  RowSlicer* slicer = sliced ? Slicer() : nullptr;
  // The eye picture is not restored between iterations, so each blend lands on the result of the
  // one before.
  Measure(state, written, [&] { BlendPicture(overlay.pic, eye.pic, 0, 0, slicer); });
}

// Both eyes' overlays drawn into a side-by-side UYVY frame (two 1920x1080 eyes) as the capture
// filter draws them, centred with a depth shift; the memcpy is of the whole frame.
void OverlayBothEyes(benchmark::State& state, int32_t imageWidth, int32_t imageHeight, bool sliced) {
  Picture frame(fourcc::UYVY, 16, 2 * kEyeWidth, kEyeHeight, false);
  Picture image(fourcc::RGBA, 32, imageWidth, imageHeight, false);
  std::mt19937 rng(3);
  for (size_t i = 3; i < image.bytes.size(); i += 4) image.bytes[i] = uint8_t(rng() % 256);  // some clear pixels
  OverlayPlacement placement;
  placement.Position = 5;
  placement.Depth = 1;
  placement.CameraWidth = kEyeWidth;
  placement.CameraHeight = kEyeHeight;
  RowSlicer* slicer = sliced ? Slicer() : nullptr;
  // The copy covers the full frame whatever the image size, so the logo's x_memcpy weighs 480 *
  // 270 = 129,600 pixels per eye, a sixteenth of the eye, against a copy of everything.
  Measure(state, size_t(2) * kEyeWidth * kEyeHeight * 2, [&] {
    for (int eye = 0; eye < 2; ++eye) {
      // PlaceEye gets this by address, so each eye has to start again from the whole frame.
      VideoPicture area = frame.pic;
      PlaceEye(StereoLayout::SideBySideLF, false, eye, &area);
      if (!DrawOverlayPicture(placement, eye, image.pic, area, slicer)) state.SkipWithError("overlay failed");
    }
  });
}

void Overlay_UYVY_SideBySide_Logo(benchmark::State& state) { OverlayBothEyes(state, 480, 270, false); }
void Overlay_UYVY_SideBySide_FullEye(benchmark::State& state) { OverlayBothEyes(state, kEyeWidth, kEyeHeight, false); }
void Overlay_UYVY_SideBySide_FullEye_Sliced(benchmark::State& state) {
  OverlayBothEyes(state, kEyeWidth, kEyeHeight, true);
}
BENCHMARK(Overlay_UYVY_SideBySide_Logo)->Unit(benchmark::kMillisecond);
BENCHMARK(Overlay_UYVY_SideBySide_FullEye)->Unit(benchmark::kMillisecond);
BENCHMARK(Overlay_UYVY_SideBySide_FullEye_Sliced)->Unit(benchmark::kMillisecond);

// Handles one eye per iteration where the Levels_ benchmarks compose two, so compare x_memcpy,
// whose copy is sized to match, rather than frame_ms.
void LevelsReference(benchmark::State& state) {
  Picture source(fourcc::UYVY, 16, kEyeWidth, kEyeHeight, false), dest(fourcc::UYVY, 16, kEyeWidth, kEyeHeight, false);
  LevelsTable table;
  BuildLevelsTable({12, 0, 0}, &table);
  Measure(state, size_t(kEyeWidth) * kEyeHeight * 2,
          [&] { reference::ApplyLevels(table, {PixelOrder::UYVY, true, 0}, source.pic, dest.pic); });
}

void SharpenReference(benchmark::State& state) {
  Picture source(fourcc::UYVY, 16, kEyeWidth, kEyeHeight, false), dest(fourcc::UYVY, 16, kEyeWidth, kEyeHeight, false);
  LevelsTable table;
  BuildLevelsTable({12, 0, 0}, &table);
  Measure(state, size_t(kEyeWidth) * kEyeHeight * 2,
          [&] { reference::SharpenAndApplyLevels(table, {PixelOrder::UYVY, true, 64}, source.pic, dest.pic); });
}

// Does without Measure, so it reports only the plain loop time and none of the counters. The gamma
// runs through 10..29 and wraps, so no two successive rebuilds get the same values.
void BuildTable(benchmark::State& state) {
  LevelsTablePair tables;
  int n = 0;
  for (auto _ : state) tables.Rebuild({10 + (n++ % 20), 3, 4});
}

// Defines the benchmark function and registers it under the same name. The trailing ->Unit(...)
// leaves the semicolon to the caller, and as BENCHMARK names its variable by line, each use needs
// a line of its own.
#define TW_COMPOSE(name, ...) \
  void name(benchmark::State& state) { ComposeFrame(state, Setup{__VA_ARGS__}); } \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)

using L = StereoLayout;
using C = Colorspace;
TW_COMPOSE(Place_UYVY_SideBySide, C::UYVY, L::SideBySideLF);
TW_COMPOSE(Place_UYVY_OverUnder, C::UYVY, L::OverUnderLT);
TW_COMPOSE(Place_UYVY_DualStream, C::UYVY, L::DualStream);
TW_COMPOSE(Place_RGB32_SideBySide, C::RGB32, L::SideBySideLF);
TW_COMPOSE(Place_RGB32_OverUnder, C::RGB32, L::OverUnderRT);
TW_COMPOSE(Place_RGB32_DualStream, C::RGB32, L::DualStream);
TW_COMPOSE(Flip_UYVY_SideBySide_Horizontal, C::UYVY, L::SideBySideLF, true, false);
TW_COMPOSE(Flip_UYVY_SideBySide_Vertical, C::UYVY, L::SideBySideLF, false, true);
TW_COMPOSE(Flip_UYVY_SideBySide_Both, C::UYVY, L::SideBySideLF, true, true);
TW_COMPOSE(Flip_RGB32_OverUnder_Both, C::RGB32, L::OverUnderLT, true, true);
TW_COMPOSE(Deinterlace_UYVY_SideBySide, C::UYVY, L::SideBySideLF, false, false, true);
TW_COMPOSE(Deinterlace_RGB32_OverUnder, C::RGB32, L::OverUnderLT, false, false, true);
TW_COMPOSE(Levels_UYVY_SideBySide, C::UYVY, L::SideBySideLF, false, false, false, 0, 12, true);
TW_COMPOSE(Levels_YUY2_OverUnder, C::YUY2, L::OverUnderLT, false, false, false, 0, 12, false);
TW_COMPOSE(Levels_UYVY_SideBySide_FlipBoth, C::UYVY, L::SideBySideLF, true, true, false, 0, 12, true);
TW_COMPOSE(Sharpen_UYVY_SideBySide, C::UYVY, L::SideBySideLF, false, false, false, 64, 12, true);
TW_COMPOSE(Sharpen_YUY2_DualStream, C::YUY2, L::DualStream, false, false, false, 64, 10, false);
TW_COMPOSE(Sharpen_UYVY_SideBySide_FlipBoth, C::UYVY, L::SideBySideLF, true, true, false, 64, 12, true);

// These repeat the settings of the unsliced runs above with the last field set, so each pair
// differs only in the slicer.
TW_COMPOSE(Levels_UYVY_SideBySide_Sliced, C::UYVY, L::SideBySideLF, false, false, false, 0, 12, true, true);
TW_COMPOSE(Levels_YUY2_OverUnder_Sliced, C::YUY2, L::OverUnderLT, false, false, false, 0, 12, false, true);
TW_COMPOSE(Levels_UYVY_SideBySide_FlipBoth_Sliced, C::UYVY, L::SideBySideLF, true, true, false, 0, 12, true, true);
TW_COMPOSE(Sharpen_UYVY_SideBySide_Sliced, C::UYVY, L::SideBySideLF, false, false, false, 64, 12, true, true);
TW_COMPOSE(Sharpen_YUY2_DualStream_Sliced, C::YUY2, L::DualStream, false, false, false, 64, 10, false, true);
TW_COMPOSE(Sharpen_UYVY_SideBySide_FlipBoth_Sliced, C::UYVY, L::SideBySideLF, true, true, false, 64, 12, true, true);

void Blend_UYVY_FullEye(benchmark::State& state) { BlendFullEye(state, Colorspace::UYVY, false); }
void Blend_RGB32_FullEye(benchmark::State& state) { BlendFullEye(state, Colorspace::RGB32, false); }
void Blend_UYVY_FullEye_Sliced(benchmark::State& state) { BlendFullEye(state, Colorspace::UYVY, true); }
void Blend_RGB32_FullEye_Sliced(benchmark::State& state) { BlendFullEye(state, Colorspace::RGB32, true); }
BENCHMARK(Blend_UYVY_FullEye)->Unit(benchmark::kMillisecond);
BENCHMARK(Blend_RGB32_FullEye)->Unit(benchmark::kMillisecond);
BENCHMARK(Blend_UYVY_FullEye_Sliced)->Unit(benchmark::kMillisecond);
BENCHMARK(Blend_RGB32_FullEye_Sliced)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelsReference)->Unit(benchmark::kMillisecond);
BENCHMARK(SharpenReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildTable)->Unit(benchmark::kMicrosecond);

}  // namespace

// Initialize comes first because it takes in the command line that RunSpecifiedBenchmarks later
// acts on. The context lines record the kernel level and slice count, without which two sets of
// results cannot be compared.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("kernels", KernelLevelName(ActiveKernelLevel()));
  benchmark::AddCustomContext("slices", std::to_string(Slicer()->MaxSlices()));
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
