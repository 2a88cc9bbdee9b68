// The multi-view format block's reader and its media-type text.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "portable/stereo_video_format.h"

namespace {

using twgraphs::StereoVideoFormat;

// The four characters read as a little-endian number: the low byte 0x59 is 'Y' and the high byte
// 0x32 is '2'.
constexpr uint32_t kYUY2 = 0x32595559;

// A block of the layout with the fields the text reads.
std::vector<uint8_t> Block(int32_t ax, int32_t ay, uint32_t views, int32_t w, int32_t h, uint16_t bits, uint32_t fourCC,
                           size_t size = twgraphs::kStereoVideoFormatMinSize) {
  // The buffer holds at least 160 bytes while it is filled, so the last write, which ends at byte
  // 140, fits even when the caller asks for an empty block. Bytes that no field covers keep 0xCD,
  // so a field read at a wrong offset shows up as a wrong number.
  std::vector<uint8_t> b(size < 160 ? 160 : size, 0xCD);
  auto put = [&](size_t at, const void* p, size_t n) { std::memcpy(b.data() + at, p, n); };
  put(56, &ax, 4);
  put(60, &ay, 4);
  put(112, &views, 4);
  uint32_t planes = 1;
  put(116, &planes, 4);
  put(124, &w, 4);
  put(128, &h, 4);
  put(134, &bits, 2);
  put(136, &fourCC, 4);
  // Cutting comes last: a short block holds the same leading bytes as a full one and differs only
  // in where it ends.
  b.resize(size);
  return b;
}

// A refused block turns into a text that no case expects, so the comparison fails with a readable
// message and an empty result is never dereferenced.
std::wstring TextOf(const std::vector<uint8_t>& block) {
  auto f = twgraphs::ReadStereoVideoFormat(block.data(), block.size());
  return f ? twgraphs::StereoVideoFormatText(*f) : L"(no format)";
}

struct TextCase {
  const char* name;
  int32_t ax, ay;
  uint32_t fourCC;
  const wchar_t* text;
};

// GoogleTest finds this overload by argument lookup; without it a failing case would be printed as
// the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name << " " << c.ax << ":" << c.ay; }

class StereoFormatText : public ::testing::TestWithParam<TextCase> {};

TEST_P(StereoFormatText, ReadsTheViewHeaderAfterTheCounts) {
  const TextCase& c = GetParam();
  EXPECT_EQ(TextOf(Block(c.ax, c.ay, 2, 1920, 1080, 16, c.fourCC)), c.text);
}

// 1920:1080 shares the divisor 120 and becomes 16:9. The pair -4:2 stays as it is although 2
// divides both parts, and a fourCC of 0 gives the text RGB.
INSTANTIATE_TEST_SUITE_P(
    Aspects, StereoFormatText,
    ::testing::Values(TextCase{"Reduced", 1920, 1080, kYUY2, L"YUY2, 16 bpp, 2 x 1920 x 1080, 16:9"},
                      TextCase{"AlreadyReduced", 4, 3, kYUY2, L"YUY2, 16 bpp, 2 x 1920 x 1080, 4:3"},
                      TextCase{"Zero", 0, 0, kYUY2, L"YUY2, 16 bpp, 2 x 1920 x 1080, 0:0"},
                      TextCase{"LastDivisor101", 202, 101, kYUY2, L"YUY2, 16 bpp, 2 x 1920 x 1080, 2:1"},
                      TextCase{"NegativeUnreduced", -4, 2, kYUY2, L"YUY2, 16 bpp, 2 x 1920 x 1080, -4:2"},
                      TextCase{"Rgb", 16, 9, 0, L"RGB, 16 bpp, 2 x 1920 x 1080, 16:9"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(StereoFormatBlock, ShortOrMissingBlocksAreNotRead) {
  EXPECT_FALSE(twgraphs::ReadStereoVideoFormat(nullptr, 160));
  // 159 is one byte short of the smallest block accepted below.
  for (size_t size : {size_t(0), size_t(112), size_t(120), size_t(159)}) {
    // Each block in an allocation of its exact size: a read past it is caught by the sanitizer.
    std::vector<uint8_t> b = Block(16, 9, 2, 640, 480, 16, kYUY2, size);
    EXPECT_FALSE(twgraphs::ReadStereoVideoFormat(b.data(), b.size())) << size << " bytes";
  }
  std::vector<uint8_t> exact = Block(16, 9, 3, 640, -480, 24, 0, 160);
  auto f = twgraphs::ReadStereoVideoFormat(exact.data(), exact.size());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->viewCount, 3u);
  // A negative height comes through with its sign; the reader does not turn it into a size.
  EXPECT_EQ(f->height, -480);
  EXPECT_EQ(f->bitCount, 24);
}

// Divisors are tried up to 101 at most: 10201:101 becomes 101:1, while 206:103 stays although 103
// divides both parts. A zero part leaves 1:0 as it is.
TEST(StereoFormatBlock, AspectReductionStopsAtTheSmallerPart) {
  struct {
    int32_t x, y, rx, ry;
  } cases[] = {{1920, 1080, 16, 9}, {1280, 720, 16, 9}, {720, 576, 5, 4}, {103 * 2, 103, 206, 103},
               {101 * 101, 101, 101, 1}, {7, 7, 1, 1}, {1, 0, 1, 0}, {2147483647, 2, 2147483647, 2}};
  for (auto c : cases) {
    // The function changes its arguments in place, so it gets copies and the messages can still
    // show the original pair.
    int32_t x = c.x, y = c.y;
    twgraphs::ReduceAspectRatio(&x, &y);
    EXPECT_EQ(x, c.rx) << c.x << ":" << c.y;
    EXPECT_EQ(y, c.ry) << c.x << ":" << c.y;
  }
}

}  // namespace
