/*
 * Detects once what the processor and system support, derives the best kernel level from it, and
 * lets an environment variable lower that choice. The result is kept in one process-wide atomic
 * that is filled on the first request and read by later ones. A scoped override replaces the
 * atomic's value and puts the earlier level back when it ends.
 */
#include "picture/kernel_level.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace tw {
namespace {

struct Features {
  bool Avx2 = false;
};

#if defined(__i386__) || defined(__x86_64__)
// The system's enabled register state (XCR0); only valid with OSXSAVE.
uint64_t EnabledRegisterState() {
  uint32_t low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return uint64_t(high) << 32 | low;
}

Features Detect() {
  Features f;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
  // The order of the tests matters: xgetbv faults unless OSXSAVE is set, so the short-circuit must
  // reach it last. Both bits of 0x6 are required, as the system has to save the XMM and the upper
  // YMM state.
  const bool avx = (c & bit_AVX) && (c & bit_OSXSAVE) && (EnabledRegisterState() & 0x6) == 0x6;
  unsigned maxLeaf = __get_cpuid_max(0, nullptr);
  // Leaf 7 may be queried only if the processor reports it; otherwise the returned bits mean
  // nothing.
  if (avx && maxLeaf >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    f.Avx2 = (b & bit_AVX2) != 0;
  }
  return f;
}
#else
Features Detect() { return {}; }
#endif

const Features& Processor() {
  static const Features features = Detect();
  return features;
}

KernelLevel BestLevel() {
  return Processor().Avx2 ? KernelLevel::AVX2 : KernelLevel::SSE2;
}

KernelLevel ChosenLevel() {
  KernelLevel level = BestLevel();
  if (const char* cap = std::getenv("TWINLOOM_KERNELS")) {
    // The cap can only lower the level: "avx2" on an SSE2 machine changes nothing, nor does an
    // unknown name.
    for (KernelLevel l : {KernelLevel::SSE2, KernelLevel::AVX2})
      if (std::strcmp(cap, KernelLevelName(l)) == 0 && int(l) < int(level)) level = l;
  }
  return level;
}

// -1 until first use; a test may set it.
std::atomic<int> g_active{-1};

}  // namespace

const char* KernelLevelName(KernelLevel level) {
  switch (level) {
    case KernelLevel::SSE2: return "sse2";
    case KernelLevel::AVX2: return "avx2";
  }
  return "?";
}

bool IsKernelLevelSupported(KernelLevel level) { return int(level) <= int(BestLevel()); }

std::vector<KernelLevel> SupportedKernelLevels() {
  std::vector<KernelLevel> levels;
  for (KernelLevel l : {KernelLevel::SSE2, KernelLevel::AVX2})
    if (IsKernelLevelSupported(l)) levels.push_back(l);
  return levels;
}

KernelLevel ActiveKernelLevel() {
  int level = g_active.load(std::memory_order_relaxed);
  if (level < 0) {
    int expected = -1;
    // If several threads arrive together, one exchange succeeds and the rest keep its value; the
    // load afterwards gives them all the stored level.
    g_active.compare_exchange_strong(expected, int(ChosenLevel()));
    level = g_active.load(std::memory_order_relaxed);
  }
  return KernelLevel(level);
}

namespace test {
// Asking for the active level first forces the initial choice, so `previous_` holds a real level
// and never the -1 marker.
ScopedKernelLevel::ScopedKernelLevel(KernelLevel level) : previous_(ActiveKernelLevel()) {
  g_active.store(int(IsKernelLevelSupported(level) ? level : BestLevel()));
}
ScopedKernelLevel::~ScopedKernelLevel() { g_active.store(int(previous_)); }
}  // namespace test

}  // namespace tw
