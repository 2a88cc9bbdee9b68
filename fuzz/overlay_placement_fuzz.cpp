// Overlay settings from the registry or a caller and images of any size, drawn into an eye whose
// buffer ends exactly at the end of its allocation: nothing is written outside it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "picture/overlay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 32) return 0;
  int32_t v[7];
  std::memcpy(v, data, sizeof(v));
  tw::OverlayPlacement p;
  p.Position = uint32_t(v[0]) % 12;
  p.Left = v[1];
  p.Top = v[2];
  p.Border = v[3];
  p.Depth = v[4];
  p.CameraWidth = v[5];
  p.CameraHeight = v[6];
  const int eye = data[28] & 1;
  const bool yuv = data[29] & 1;
  const int32_t eyeWidth = 1 + data[30] % 40, eyeHeight = 1 + data[31] % 20;
  const int32_t imageWidth = 1 + (size > 32 ? data[32] % 64 : 3), imageHeight = 1 + (size > 33 ? data[33] % 32 : 2);

  std::vector<uint8_t> image(size_t(imageWidth) * imageHeight * 4);
  for (size_t i = 0; i < image.size(); ++i) image[i] = data[i % size];
  tw::VideoPicture picture = {};
  picture.Width = imageWidth;
  picture.Height = imageHeight;
  picture.BitCount = 32;
  picture.PixelStep[0] = 4;
  picture.FourCC = tw::fourcc::RGBA;
  picture.Plane[0] = image.data();
  picture.Stride[0] = imageWidth * 4;

  const int32_t step = yuv ? 2 : 4;
  std::vector<uint8_t> eyeBytes(size_t(eyeWidth) * eyeHeight * step);
  tw::VideoPicture area = {};
  area.Width = eyeWidth;
  area.Height = eyeHeight;
  area.BitCount = step * 8;
  area.PixelStep[0] = step;
  area.FourCC = yuv ? tw::fourcc::UYVY : tw::fourcc::RGB;
  area.Plane[0] = eyeBytes.data();
  area.Stride[0] = eyeWidth * step;
  tw::DrawOverlayPicture(p, eye, picture, area);
  return 0;
}
