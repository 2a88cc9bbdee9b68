// Small helpers for the picture tests: pictures in buffers that end exactly at
// the end of their allocation, filled with known or random bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "picture/kernel_level.h"
#include "picture/video_picture.h"

namespace tw::test {

// Runs check() once for every kernel level this machine runs, the kernels
// forced to that level, so that each variant is compared with the reference.
template <typename Check>
void ForEachKernelLevel(const Check& check) {
  for (KernelLevel level : SupportedKernelLevels()) {
    ScopedKernelLevel forced(level);
    SCOPED_TRACE(std::string("kernels ") + KernelLevelName(level));
    check();
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// A block whose last byte is the last byte of its heap allocation, so that a
// read or write past it is caught by AddressSanitizer.
class TightBuffer {
 public:
  explicit TightBuffer(size_t size) : size_(size), data_(new uint8_t[size]) { std::memset(data_.get(), 0, size); }
  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }

 private:
  size_t size_;
  std::unique_ptr<uint8_t[]> data_;
};

// A packed picture (one plane) over its own tight buffer. rowBytes of 0 means
// PixelStep * Width; a bottom-up picture starts at the last row in memory.
struct PackedPicture {
  PackedPicture(uint32_t fourCC, int32_t bitCount, int32_t width, int32_t height, int32_t rowBytes = 0,
                bool bottomUp = false)
      : buffer(size_t(rowBytes ? rowBytes : width * bitCount / 8) * size_t(height)) {
    const int32_t stride = rowBytes ? rowBytes : width * bitCount / 8;
    pic = VideoPicture{};
    pic.Width = width;
    pic.Height = height;
    pic.BitCount = bitCount;
    pic.PixelStep[0] = bitCount / 8;
    pic.PixelStep[1] = pic.PixelStep[2] = 1;
    pic.FourCC = fourCC;
    pic.Plane[0] = bottomUp ? buffer.data() + size_t(stride) * size_t(height - 1) : buffer.data();
    pic.Stride[0] = bottomUp ? -stride : stride;
  }
  uint8_t* Row(int32_t r) { return pic.Plane[0] + ptrdiff_t(r) * pic.Stride[0]; }
  uint8_t* At(int32_t x, int32_t r) { return Row(r) + ptrdiff_t(x) * pic.PixelStep[0]; }
  void Fill(std::mt19937& rng) {
    for (size_t i = 0; i < buffer.size(); ++i) buffer.data()[i] = uint8_t(rng());
  }
  std::vector<uint8_t> Bytes() const { return {buffer.data(), buffer.data() + buffer.size()}; }

  TightBuffer buffer;
  VideoPicture pic;
};

// Row r of the picture as a byte vector of PixelStep * Width bytes.
inline std::vector<uint8_t> RowBytes(const VideoPicture& p, int32_t r) {
  const uint8_t* row = p.Plane[0] + ptrdiff_t(r) * p.Stride[0];
  return {row, row + size_t(p.PixelStep[0]) * size_t(p.Width)};
}

}  // namespace tw::test
