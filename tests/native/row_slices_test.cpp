// Sharing the kernels' rows among threads changes no byte, and small jobs stay on one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "picture/blend.h"
#include "picture/compose.h"
#include "picture/levels.h"
#include "picture/row_slices.h"
#include "picture_test_support.h"
#include "thread_slicer.h"

namespace tw {
namespace {

// Records the slices it was asked for and runs them on this thread.
class CountingSlicer final : public RowSlicer {
 public:
  explicit CountingSlicer(int32_t width) : width_(width) {}
  int32_t MaxSlices() const override { return width_; }
  void RunSlices(int32_t count, const SliceTask& task) override {
    lastCount = count;
    for (int32_t i = count - 1; i >= 0; --i) task.Run(task.Context, i, count);  // any order will do
  }
  int32_t lastCount = 0;

 private:
  int32_t width_;
};

TEST(RowSlices, SmallJobsStayOnTheCallingThread) {
  CountingSlicer slicer(4);
  struct Case {
    int32_t rows;
    size_t rowBytes;
    int32_t slices;
  };
  const Case cases[] = {
      {1080, 3840, 16},  // a 1920x1080 4:2:2 eye: four slices for each of four threads
      {480, 1280, 4},    // 640x480: slices of at least 128 KB
      {120, 1280, 1},    // 150 KB: not worth a second thread
      {40, 1 << 20, 2},  // few rows: at least 16 a slice
      {15, 1 << 20, 1},
      {0, 3840, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SliceCount(&slicer, c.rows, c.rowBytes), c.slices) << c.rows << " rows of " << c.rowBytes;
  }
  EXPECT_EQ(SliceCount(nullptr, 1080, 3840), 1);
  CountingSlicer alone(1);  // no thread to share with
  EXPECT_EQ(SliceCount(&alone, 1080, 3840), 1);
}

TEST(RowSlices, EveryRowOnceInContiguousRanges) {
  for (int32_t width : {2, 3, 4}) {
    CountingSlicer slicer(width);
    for (int32_t rows : {33, 64, 1081}) {
      std::vector<int> seen(size_t(rows), 0);
      ForRowSlices(&slicer, rows, 1 << 20, [&](int32_t first, int32_t last) {
        ASSERT_LT(first, last);
        for (int32_t r = first; r < last; ++r) ++seen[size_t(r)];
      });
      EXPECT_EQ(slicer.lastCount, std::min(width * kSlicesPerThread, rows / kMinSliceRows));
      EXPECT_EQ(std::vector<int>(size_t(rows), 1), seen) << rows << " rows over " << width;
    }
  }
}

// Levels, sharpening and blends of a picture large enough to be sliced, with
// and without the threads, at every kernel level.
TEST(RowSlices, SlicedKernelsWriteTheSameBytes) {
  test::ThreadSlicer threads(3);
  test::ForEachKernelLevel([&] {
    std::mt19937 rng(5);
    constexpr int32_t kWidth = 646, kHeight = 410;
    ASSERT_EQ(SliceCount(&threads, kHeight, kWidth * 2), 4);  // 530 KB
    LevelsTable table;
    BuildLevelsTable({14, 10, -6}, &table);
    test::PackedPicture src(fourcc::UYVY, 16, kWidth, kHeight);
    src.Fill(rng);
    for (int32_t sharpness : {0, 48}) {
      test::PackedPicture one(fourcc::UYVY, 16, kWidth, kHeight), many(fourcc::UYVY, 16, kWidth, kHeight);
      const LevelsOptions options{PixelOrder::UYVY, false, sharpness};
      if (sharpness) {
        ASSERT_TRUE(SharpenAndApplyLevels(table, options, src.pic, one.pic));
        ASSERT_TRUE(SharpenAndApplyLevels(table, options, src.pic, many.pic, &threads));
      } else {
        ASSERT_TRUE(ApplyLevels(table, options, src.pic, one.pic));
        ASSERT_TRUE(ApplyLevels(table, options, src.pic, many.pic, &threads));
      }
      EXPECT_EQ(one.Bytes(), many.Bytes()) << "sharpness " << sharpness;
    }
    // Levels with both flips, into the left half of a side-by-side frame.
    EyeComposition c;
    c.Layout = StereoLayout::SideBySideLF;
    c.Processing.Gamma = 13;
    c.Processing.FlipHorizontally = c.Processing.FlipVertically = true;
    test::PackedPicture frameOne(fourcc::UYVY, 16, 2 * kWidth, kHeight), frameMany(fourcc::UYVY, 16, 2 * kWidth, kHeight);
    VideoPicture s1 = src.pic, s2 = src.pic, d1 = frameOne.pic, d2 = frameMany.pic;
    ASSERT_TRUE(ComposeEyePicture(0, c, table, &s1, &d1));
    ASSERT_TRUE(ComposeEyePicture(0, c, table, &s2, &d2, &threads));
    EXPECT_EQ(frameOne.Bytes(), frameMany.Bytes());
    // A full overlay over UYVY and RGB32.
    test::PackedPicture overlay(fourcc::RGBA, 32, kWidth, kHeight);
    overlay.Fill(rng);
    for (uint32_t fourCC : {fourcc::UYVY, fourcc::RGB}) {
      const int32_t bits = fourCC == fourcc::RGB ? 32 : 16;
      test::PackedPicture one(fourCC, bits, kWidth + 6, kHeight + 3), many(fourCC, bits, kWidth + 6, kHeight + 3);
      one.Fill(rng);
      std::memcpy(many.buffer.data(), one.buffer.data(), one.buffer.size());
      ASSERT_TRUE(BlendPicture(overlay.pic, one.pic, 2, 1));
      ASSERT_TRUE(BlendPicture(overlay.pic, many.pic, 2, 1, &threads));
      EXPECT_EQ(one.Bytes(), many.Bytes()) << "blend over " << bits << " bits";
    }
  });
}

}  // namespace
}  // namespace tw
