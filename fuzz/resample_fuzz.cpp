// Resampling at any sizes: every read stays inside the source and every write
// inside the destination, each in an allocation of its exact size. A plane
// alone (ResamplePlane) or a whole picture in each format (ResamplePicture),
// apart or in place.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/resample.h"

namespace {

void FuzzPlane(const uint8_t* data, size_t size) {
  const int32_t sw = 1 + data[0] % 80, sh = 1 + data[1] % 80;
  const int32_t dw = 1 + data[2] % 80, dh = 1 + data[3] % 80;
  const int32_t sourceStep = 1 + data[4] % 4, destinationStep = 1 + data[5] % 4;
  const bool inPlace = data[6] & 1;
  const bool bottomUp = data[6] & 2;
  const int32_t sourceStride = sw * sourceStep, destinationStride = dw * destinationStep;
  std::vector<uint8_t> source(size_t(sourceStride) * sh);
  const size_t rest = size - 7;
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t((rest ? data[7 + i % rest] : 0) ^ i);
  const uint8_t* from = bottomUp ? source.data() + size_t(sourceStride) * (sh - 1) : source.data();
  const int32_t fromStride = bottomUp ? -sourceStride : sourceStride;
  if (inPlace && dw <= sw && dh <= sh && destinationStep == sourceStep && !bottomUp) {
    tw::ResamplePlane(source.data(), destinationStep, sourceStride, dw, dh, source.data(), sourceStep, sourceStride, sw,
                      sh);
    return;
  }
  std::vector<uint8_t> destination(size_t(destinationStride) * dh);
  tw::ResamplePlane(destination.data(), destinationStep, destinationStride, dw, dh, from, sourceStep, fromStride, sw,
                    sh);
}

struct Format {
  uint32_t fourCC;
  int32_t bitCount;
  int planes;     // 1 packed, 3 planar
  bool halfRows;  // 4:2:0 chroma
};

constexpr Format kFormats[] = {
    {0, 24, 1, false},  // RGB
    {0, 32, 1, false},  // RGB32
    {tw::fourcc::RGBA, 32, 1, false},
    {tw::fourcc::YUY2, 16, 1, false},
    {tw::fourcc::UYVY, 16, 1, false},
    {tw::fourcc::HDYC, 16, 1, false},
    {tw::fourcc::I420, 12, 3, true},
    {tw::fourcc::YV12, 12, 3, true},
    {tw::fourcc::P422, 16, 3, false},
};

// A picture of the format over planes that are each an allocation of their exact size: packed rows of
// PixelStep * Width bytes, chroma planes of (Width + 1) / 2 samples a row.
struct Picture {
  Picture(const Format& f, int32_t width, int32_t height, bool bottomUp, const uint8_t* fill, size_t fillSize) {
    pic = tw::VideoPicture{};
    pic.Width = width;
    pic.Height = height;
    pic.BitCount = f.bitCount;
    pic.FourCC = f.fourCC;
    const int32_t step = f.planes == 1 ? f.bitCount / 8 : 1;
    pic.PixelStep[0] = step;
    pic.PixelStep[1] = pic.PixelStep[2] = 1;
    for (int k = 0; k < f.planes; ++k) {
      const int32_t w = k == 0 ? width * step : (width + 1) / 2;
      const int32_t h = k == 0 || !f.halfRows ? height : (height + 1) / 2;
      planes[k].resize(size_t(w) * size_t(h));
      for (size_t i = 0; i < planes[k].size(); ++i) planes[k][i] = uint8_t((fillSize ? fill[i % fillSize] : 0) ^ i);
      pic.Plane[k] = bottomUp ? planes[k].data() + size_t(w) * size_t(h - 1) : planes[k].data();
      pic.Stride[k] = bottomUp ? -w : w;
    }
  }
  std::vector<uint8_t> planes[3];
  tw::VideoPicture pic;
};

void FuzzPicture(const uint8_t* data, size_t size) {
  const Format& f = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
  const int32_t sw = 1 + data[1] % 40, sh = 1 + data[2] % 40;
  const int32_t dw = 1 + data[3] % 40, dh = 1 + data[4] % 40;
  const bool inPlace = data[5] & 1, bottomUp = data[5] & 2;
  Picture source(f, sw, sh, bottomUp, data + 6, size - 6);
  if (inPlace && f.planes == 1) {
    // Over the source's own buffer and stride, as an overlay is halved for deinterlacing.
    tw::VideoPicture destination = source.pic;
    destination.Width = dw <= sw ? dw : sw;
    destination.Height = dh <= sh ? dh : sh;
    tw::ResamplePicture(destination, source.pic);
    return;
  }
  Picture destination(f, dw, dh, !bottomUp, nullptr, 0);
  tw::ResamplePicture(destination.pic, source.pic);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  if (data[7] & 0x80)
    FuzzPicture(data, size);
  else
    FuzzPlane(data, size);
  return 0;
}
