// Cost of reading tape metadata: one DV frame (PAL and NTSC sizes, real DIF layout) through the
// subcode parse and the reader's ring, and one MPEG-2 PES packet of a typical HDV picture size
// through the start-code scan and the picture timing. Each also reports its time as a ratio to a
// memcpy of the same bytes measured in the same run ("x_memcpy"): the parse reads only the
// subcode blocks, the scan reads every byte.
#include <chrono>
#include <cstring>
#include <vector>

#if defined(_WIN32)
#include "mini_benchmark.h"
#else
#include <benchmark/benchmark.h>
#endif

#include "tape/dv_subcode.h"
#include "tape/metadata_store.h"
#include "tape/mpeg2_pes.h"
#include "tape_streams.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Work>
void Measure(benchmark::State& state, size_t bytes, Work&& work) {
  std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
  double memcpySeconds = 0, workSeconds = 0;
  long iterations = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
    const auto middle = Clock::now();
    work();
    benchmark::ClobberMemory();
    const auto end = Clock::now();
    memcpySeconds += std::chrono::duration<double>(middle - start).count();
    workSeconds += std::chrono::duration<double>(end - middle).count();
    ++iterations;
  }
  benchmark::DoNotOptimize(to.data());
  if (iterations > 0) {
    state.counters["x_memcpy"] = workSeconds / memcpySeconds;
    state.counters["us_per_item"] = workSeconds / iterations * 1e6;
  }
}

void DvFrame(benchmark::State& state, size_t bytes, bool packs = true) {
  tw::test::DvFrameContent content;
  content.timecode = {1, 2, 3, 4};
  content.withTimecode = content.withDate = content.withTime = packs;
  std::vector<uint8_t> frame = tw::test::MakeDvFrame(bytes, content);
  tw::MetadataStore store;
  int64_t key = 0;
  Measure(state, bytes, [&] {
    tw::DvFrameFields f;
    if (tw::ParseDvSubcode(frame.data(), frame.size(), &f)) store.StoreDv(key += 400000, f);
    benchmark::DoNotOptimize(f);
  });
}

void DvFramePal(benchmark::State& state) { DvFrame(state, tw::test::kDvFrameBytesPal); }
void DvFrameNtsc(benchmark::State& state) { DvFrame(state, tw::test::kDvFrameBytesNtsc); }
// The worst case: no packs, so every block of the frame is looked at.
void DvFramePalWithoutPacks(benchmark::State& state) { DvFrame(state, tw::test::kDvFrameBytesPal, false); }

// An HDV I picture of about 100 kB (25 Mbit/s at 25 fps) in one PES packet.
void PesPacket(benchmark::State& state) {
  tw::test::PesPicture picture;
  const std::vector<uint8_t> sample = tw::test::MakePesSample(picture, 100000);
  tw::MetadataStore store;
  Measure(state, sample.size(), [&] {
    const tw::PesScan scan = tw::ScanMpeg2Sample(sample.data(), sample.size());
    benchmark::DoNotOptimize(store.StorePicture(scan));
  });
}

}  // namespace

BENCHMARK(DvFramePal)->Unit(benchmark::kMicrosecond);
BENCHMARK(DvFrameNtsc)->Unit(benchmark::kMicrosecond);
BENCHMARK(DvFramePalWithoutPacks)->Unit(benchmark::kMicrosecond);
BENCHMARK(PesPacket)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
