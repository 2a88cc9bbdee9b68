// The Windows glue of the picture module under Wine: GDI+ loading into
// B, G, R, A pictures and describing real media samples.
#include <gtest/gtest.h>

#include <dshow.h>
#include <dvdmedia.h>

#include <string>
#include <vector>

#include "picture/video_picture.h"
#include "media/gdiplus_picture.h"
#include "media/sample_picture.h"

namespace tw {
namespace {

using Bytes = std::vector<uint8_t>;

std::wstring DataPath(const wchar_t* name) {
  wchar_t module[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring path(module, length);
  // Keeps the last separator. With no separator at all, npos + 1 wraps to 0, which leaves an empty
  // path and so a relative result.
  path.resize(path.find_last_of(L"\\/") + 1);
  return path + L"picture_data\\" + name;
}

// GoogleTest builds a new fixture for each test, so the GDI+ session starts before the test body
// and ends after it.
class GdiplusLoading : public ::testing::Test {
 protected:
  GdiplusSession session_;
};

// Gathers the visible pixels row by row, leaving out any padding between rows. It assumes 4 bytes
// per pixel, so it fits only 32-bit pictures.
Bytes PixelsOf(const VideoPicture& p) {
  Bytes out;
  for (int32_t r = 0; r < p.Height; ++r) {
    // The signed, widened offset also holds for a negative stride, where each next row lies lower
    // in memory.
    const uint8_t* row = p.Plane[0] + ptrdiff_t(r) * p.Stride[0];
    out.insert(out.end(), row, row + 4 * p.Width);
  }
  return out;
}

TEST_F(GdiplusLoading, PngWithAlphaGivesBgraBytes) {
  ASSERT_TRUE(session_.Started());
  VideoPicture p{};
  ASSERT_TRUE(LoadPictureFromFile(DataPath(L"alpha.png").c_str(), &p));
  EXPECT_EQ(p.Width, 3);
  EXPECT_EQ(p.Height, 2);
  EXPECT_EQ(p.BitCount, 32);
  // 3 pixels of 4 bytes, with no padding after the row.
  EXPECT_EQ(p.Stride[0], 12);
  EXPECT_EQ(p.FourCC, fourcc::RGBA);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p.Plane[0]) % 16, 0u);
  // R, G, B, A in the file: red, half-transparent green, transparent blue, ...
  EXPECT_EQ(PixelsOf(p), (Bytes{0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 0,
                                30, 20, 10, 255, 255, 255, 255, 64, 50, 100, 200, 1}));
  FreeVideoPicture(&p);
  EXPECT_EQ(p.Plane[0], nullptr);
}

TEST_F(GdiplusLoading, Bmp24GivesOpaqueBgraBytes) {
  VideoPicture p{};
  ASSERT_TRUE(LoadPictureFromFile(DataPath(L"plain.bmp").c_str(), &p));
  EXPECT_EQ(p.Width, 2);
  EXPECT_EQ(p.Height, 2);
  // The 24-bit file carries no alpha, so every fourth byte is expected to be 255. The last pixel,
  // 56, 34, 12, is R 12, G 34, B 56.
  EXPECT_EQ(PixelsOf(p), (Bytes{0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 56, 34, 12, 255}));
  FreeVideoPicture(&p);
}

TEST_F(GdiplusLoading, MissingFilesAndPaths) {
  VideoPicture p{};
  EXPECT_FALSE(LoadPictureFromFile(nullptr, &p));
  EXPECT_FALSE(LoadPictureFromFile(L"", &p));
  EXPECT_FALSE(LoadPictureFromFile(DataPath(L"missing.png").c_str(), &p));
  // The failed loads leave the zeroed picture without a plane, so there is nothing to free.
  EXPECT_EQ(p.Plane[0], nullptr);
  EXPECT_FALSE(LoadPictureFromBitmap(nullptr, &p));
}

// A media sample from the system's memory allocator.
class SampleTest : public ::testing::Test {
 protected:
  // The order matters: the allocator hands out buffers only once its properties are set and it is
  // committed. A failed assertion leaves early, but TearDown still runs, hence its null checks.
  void SetUp() override {
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                              reinterpret_cast<void**>(&allocator_)));
    // One buffer of 921600 bytes, exactly a 640x480 picture at 24 bits, with alignment 1 and no
    // prefix. The size checks in the tests below depend on this.
    ALLOCATOR_PROPERTIES want{1, 640 * 480 * 3, 1, 0}, got{};
    ASSERT_HRESULT_SUCCEEDED(allocator_->SetProperties(&want, &got));
    ASSERT_HRESULT_SUCCEEDED(allocator_->Commit());
    ASSERT_HRESULT_SUCCEEDED(allocator_->GetBuffer(&sample_, nullptr, nullptr, 0));
    size_ = sample_->GetSize();
    ASSERT_HRESULT_SUCCEEDED(sample_->GetPointer(&buffer_));
  }
  // Undoes SetUp in reverse: the sample goes back before its allocator is decommitted and
  // released, and COM closes last.
  void TearDown() override {
    if (sample_) sample_->Release();
    if (allocator_) {
      allocator_->Decommit();
      allocator_->Release();
    }
    CoUninitialize();
  }

  // The returned type only points at the caller's header, so the header must outlive it and the
  // type must not be freed as if it owned the block. A second call with the same header overwrites
  // what the first type describes.
  AM_MEDIA_TYPE VideoInfoType(VIDEOINFOHEADER* vih, LONG width, LONG height, WORD bits, DWORD compression) {
    *vih = VIDEOINFOHEADER{};
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = width;
    vih->bmiHeader.biHeight = height;
    vih->bmiHeader.biBitCount = bits;
    vih->bmiHeader.biCompression = compression;
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Video;
    mt.formattype = FORMAT_VideoInfo;
    mt.cbFormat = sizeof(VIDEOINFOHEADER);
    mt.pbFormat = reinterpret_cast<BYTE*>(vih);
    return mt;
  }

  IMemAllocator* allocator_ = nullptr;
  IMediaSample* sample_ = nullptr;
  BYTE* buffer_ = nullptr;
  long size_ = 0;
};

TEST_F(SampleTest, DescribesBottomUpRgbFromTheSample) {
  VIDEOINFOHEADER vih;
  AM_MEDIA_TYPE mt = VideoInfoType(&vih, 640, 480, 24, BI_RGB);
  VideoPicture p{};
  ASSERT_TRUE(DescribeSamplePicture(&p, &mt, sample_));
  // A positive biHeight means bottom-up RGB: the top row is the last in memory, at 1920 * 479 =
  // 919680, and the stride of 640 * 3 bytes is negative to walk back from it.
  EXPECT_EQ(p.Stride[0], -1920);
  EXPECT_EQ(p.Plane[0], buffer_ + 1920 * 479);
  EXPECT_EQ(p.Width, 640);
}

TEST_F(SampleTest, DescribesVideoInfo2WithSourceRect) {
  VIDEOINFOHEADER2 vih2{};
  // The source rectangle narrows the picture to 320 pixels, while the stride still follows
  // biWidth: 640 * 2 = 1280 bytes.
  vih2.rcSource = {0, 0, 320, 240};
  vih2.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  vih2.bmiHeader.biWidth = 640;
  vih2.bmiHeader.biHeight = 240;
  vih2.bmiHeader.biBitCount = 16;
  vih2.bmiHeader.biCompression = MAKEFOURCC('U', 'Y', 'V', 'Y');
  AM_MEDIA_TYPE mt{};
  mt.formattype = FORMAT_VideoInfo2;
  mt.cbFormat = sizeof(vih2);
  mt.pbFormat = reinterpret_cast<BYTE*>(&vih2);
  VideoPicture p{};
  ASSERT_TRUE(DescribeSamplePicture(&p, &mt, sample_));
  EXPECT_EQ(p.Width, 320);
  EXPECT_EQ(p.Stride[0], 1280);
  // Unlike RGB, UYVY is top-down even with a positive biHeight, so the first row is at the start
  // of the buffer.
  EXPECT_EQ(p.Plane[0], buffer_);
  EXPECT_EQ(p.FourCC, fourcc::UYVY);
}

TEST_F(SampleTest, RefusesShortFormatsOtherTypesAndSmallSamples) {
  VIDEOINFOHEADER vih;
  AM_MEDIA_TYPE mt = VideoInfoType(&vih, 640, 480, 24, BI_RGB);
  VideoPicture p{};
  // One byte short of the header. Each case below restores the field broken before it, so that a
  // single fault causes each refusal.
  mt.cbFormat = sizeof(VIDEOINFOHEADER) - 1;
  EXPECT_FALSE(DescribeSamplePicture(&p, &mt, sample_));
  mt.cbFormat = sizeof(VIDEOINFOHEADER);
  mt.formattype = FORMAT_WaveFormatEx;
  EXPECT_FALSE(DescribeSamplePicture(&p, &mt, sample_));
  mt.formattype = FORMAT_VideoInfo;
  mt.pbFormat = nullptr;
  EXPECT_FALSE(DescribeSamplePicture(&p, &mt, sample_));
  // A picture larger than the sample's buffer.
  AM_MEDIA_TYPE big = VideoInfoType(&vih, 640, 481, 24, BI_RGB);
  // 481 rows of 1920 bytes need 923520 bytes, one row more than the buffer's 921600.
  EXPECT_FALSE(DescribeSamplePicture(&p, &big, sample_));
  EXPECT_FALSE(DescribeSamplePicture(&p, &big, nullptr));
}

}  // namespace
}  // namespace tw
