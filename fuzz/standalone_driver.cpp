// Runs a fuzz entry without libFuzzer: over a few fixed inputs and a fixed
// sequence of pseudo-random ones, so that every test run exercises it under
// the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main() {
  std::mt19937 rng(20240501);
  std::vector<std::vector<uint8_t>> inputs = {{}, {0}, {1, 2, 3, 4, 5, 6, 7, 8}};
  // Format blocks with plausible headers: sizes, bit counts and FourCCs that matter.
  const uint32_t fourCCs[] = {0, 3, 0x32595559, 0x59565955, 0x30323449, 0x32315659, 0x3231564E, 0x41424752};
  const int32_t sides[] = {0, 1, 2, 3, 640, 641, 721, 16384, 16385, -480, -1, 2147483647, -2147483647 - 1};
  const uint16_t bits[] = {0, 1, 8, 12, 16, 24, 32, 48, 65535};
  for (int n = 0; n < 4000; ++n) {
    std::vector<uint8_t> in(5 + 112);
    for (auto& b : in) b = uint8_t(rng());
    const size_t bmi = 5 + ((in[0] & 1) ? 72 : 48);
    const int32_t width = sides[rng() % 13], height = sides[rng() % 13], right = sides[rng() % 13] & 0x3FFF;
    const uint16_t bitCount = bits[rng() % 9];
    const uint32_t fourCC = fourCCs[rng() % 8];
    auto put = [&](size_t at, const void* p, size_t len) {
      for (size_t i = 0; i < len; ++i) in[at + i] = static_cast<const uint8_t*>(p)[i];
    };
    if (rng() % 4) put(5 + 8, &right, 4);
    put(bmi + 4, &width, 4);
    put(bmi + 8, &height, 4);
    put(bmi + 14, &bitCount, 2);
    put(bmi + 16, &fourCC, 4);
    if (rng() % 8 == 0) in.resize(rng() % in.size());
    inputs.push_back(std::move(in));
  }
  // Plain random bytes at every length up to a few format blocks, for the record and value decoders.
  for (size_t length = 0; length <= 320; ++length) {
    for (int k = 0; k < 4; ++k) {
      std::vector<uint8_t> in(length);
      for (auto& b : in) b = uint8_t(rng());
      inputs.push_back(std::move(in));
    }
  }
  for (const auto& in : inputs) LLVMFuzzerTestOneInput(in.data(), in.size());
  std::printf("%zu inputs\n", inputs.size());
  return 0;
}
