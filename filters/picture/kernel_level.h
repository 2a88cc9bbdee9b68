// Which instruction set the pixel kernels use. SSE2 is the baseline every
// supported processor runs; wider kernels are chosen once per process from
// what the processor and the system offer.
#pragma once

#include <vector>

namespace tw {

enum class KernelLevel { SSE2 = 0, AVX2 = 1 };

const char* KernelLevelName(KernelLevel level);

// Whether this processor and system can run the level's kernels (AVX2 also
// needs the system to keep the 256-bit registers across thread switches).
bool IsKernelLevelSupported(KernelLevel level);

// Every level this machine runs, lowest first.
std::vector<KernelLevel> SupportedKernelLevels();

// The level the kernels use: the best supported one, chosen on first use. The
// environment variable TWINLOOM_KERNELS ("sse2" or "avx2") caps it,
// so that a slower variant can be tried on a machine that runs a faster one.
KernelLevel ActiveKernelLevel();

namespace test {
// Makes the kernels use `level` (which must be supported) until the object ends.
class ScopedKernelLevel {
 public:
  explicit ScopedKernelLevel(KernelLevel level);
  ~ScopedKernelLevel();
  ScopedKernelLevel(const ScopedKernelLevel&) = delete;
  ScopedKernelLevel& operator=(const ScopedKernelLevel&) = delete;

 private:
  KernelLevel previous_;
};
}  // namespace test

}  // namespace tw
