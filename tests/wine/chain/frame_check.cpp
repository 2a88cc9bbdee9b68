/*
 * Measures how much of a picture region shows a given camera colour. A test takes the media type
 * and the eye regions, then passes both to ColourShare with the sample's bytes. Regions count rows
 * from the top, whatever the order in memory.
 */
#include "frame_check.h"

#include <cstdlib>

namespace {

const GUID kSubtypeHDYC = {0x43594448, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// Each component may be off by 3 either way: 100 matches 97 to 103.
bool Near(int a, int b) { return std::abs(a - b) <= 3; }

}  // namespace

const BITMAPINFOHEADER* PictureHeader(const AM_MEDIA_TYPE& type) {
  if (!type.pbFormat) return nullptr;
  // The size is checked before the cast so that a short format block is not read past its end.
  if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER))
    return &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
  if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
    return &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
  return nullptr;
}

double ColourShare(const std::vector<BYTE>& bytes, const AM_MEDIA_TYPE& type, const RECT& region,
                   const twdev::Colour& c) {
  const BITMAPINFOHEADER* header = PictureHeader(type);
  if (!header) return 0;
  const BITMAPINFOHEADER& h = *header;
  bool rgb = type.subtype == MEDIASUBTYPE_RGB24 || type.subtype == MEDIASUBTYPE_RGB32;
  bool uyvy = type.subtype == MEDIASUBTYPE_UYVY || type.subtype == kSubtypeHDYC;
  int bytesPerPixel = h.biBitCount / 8;
  LONG width = h.biWidth, rows = std::labs(h.biHeight);
  // Rows are padded to four bytes: 642 pixels at 24 bits take 1926 bytes, rounded up to 1928.
  long stride = ((width * h.biBitCount + 31) & ~31) / 8;
  // RGB with a positive height stores the bottom row first; other formats are read from the top.
  bool bottomUp = rgb && h.biHeight > 0;
  long total = 0, matching = 0;
  for (LONG y = region.top; y < region.bottom && y < rows; ++y) {
    LONG memoryRow = bottomUp ? rows - 1 - y : y;
    // Rows that do not fit in the buffer are left out of the total.
    if ((memoryRow + 1) * stride > static_cast<long>(bytes.size())) continue;
    const BYTE* row = bytes.data() + memoryRow * stride;
    for (LONG x = region.left; x < region.right && x < width; ++x) {
      ++total;
      bool ok;
      if (rgb) {
        const BYTE* p = row + x * bytesPerPixel;
        ok = Near(p[0], c.b) && Near(p[1], c.g) && Near(p[2], c.r);
      } else {
        // Two pixels share four bytes and one colour pair: x = 5 uses the group at byte 8.
        const BYTE* m = row + (x & ~1) * 2;
        int y0 = uyvy ? m[1 + (x & 1) * 2] : m[(x & 1) * 2];
        int u = uyvy ? m[0] : m[1];
        int v = uyvy ? m[2] : m[3];
        ok = Near(y0, c.y) && Near(u, c.u) && Near(v, c.v);
      }
      if (ok) ++matching;
    }
  }
  return total ? static_cast<double>(matching) / static_cast<double>(total) : 0;
}

void EyeRegions(int layout, LONG width, LONG height, RECT* left, RECT* right) {
  RECT whole = {0, 0, width, height};
  RECT leftHalf = {0, 0, width / 2, height}, rightHalf = {width / 2, 0, width, height};
  RECT upper = {0, 0, width, height / 2}, lower = {0, height / 2, width, height};
  switch (layout) {
    case 0: *left = rightHalf, *right = leftHalf; break;
    case 1: *left = leftHalf, *right = rightHalf; break;
    case 2: *left = lower, *right = upper; break;
    case 3: *left = upper, *right = lower; break;
    default: *left = whole, *right = whole; break;
  }
}
