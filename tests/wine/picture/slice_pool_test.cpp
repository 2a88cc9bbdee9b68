// The capture filter's pool of slice threads: the workers take slices while it
// is started, every slice runs once, and a busy or stopped pool runs them all
// on the calling thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <random>
#include <set>
#include <vector>

#include "filters/capture/slice_pool.h"
#include "picture/levels.h"
#include "picture_test_support.h"

namespace {

// Runs `fn(index, count)` as the pool's task.
template <typename Fn>
void RunJob(CSlicePool& pool, int32_t count, const Fn& fn) {
  const tw::SliceTask task{[](const void* context, int32_t index, int32_t n) { (*static_cast<const Fn*>(context))(index, n); },
                           &fn};
  pool.RunSlices(count, task);
}

// The thread of each slice of one job of `count` slices.
std::vector<DWORD> SliceThreads(CSlicePool& pool, int32_t count) {
  std::vector<DWORD> threads(size_t(count), 0);
  RunJob(pool, count, [&](int32_t index, int32_t) { threads[size_t(index)] = GetCurrentThreadId(); });
  return threads;
}

// Slices that each wait, up to a few seconds, until `together` of them run at once: with the
// workers started, that many threads then hold one slice each.
std::set<DWORD> ThreadsTogether(CSlicePool& pool, int32_t together) {
  volatile LONG arrived = 0;
  std::vector<DWORD> threads(size_t(together), 0);
  RunJob(pool, together, [&](int32_t index, int32_t) {
    threads[size_t(index)] = GetCurrentThreadId();
    InterlockedIncrement(&arrived);
    const DWORD start = GetTickCount();
    while (arrived < together && GetTickCount() - start < 5000) Sleep(0);
  });
  return {threads.begin(), threads.end()};
}

TEST(SlicePool, SlicesRunOnTheWorkersWhileStarted) {
  CSlicePool pool;
  EXPECT_EQ(pool.MaxSlices(), 1);
  EXPECT_EQ(SliceThreads(pool, 3), std::vector<DWORD>(3, GetCurrentThreadId())) << "not started";

  pool.Start(3);
  ASSERT_EQ(pool.Workers(), 3);
  EXPECT_EQ(pool.MaxSlices(), 4);
  for (int round = 0; round < 5; ++round) {
    const std::set<DWORD> threads = ThreadsTogether(pool, 4);
    ASSERT_EQ(threads.size(), 4u) << "round " << round;
    EXPECT_EQ(threads.count(GetCurrentThreadId()), 1u) << "the calling thread takes slices too";
  }
  // Many short jobs of more slices than threads: each slice once.
  for (int round = 0; round < 200; ++round) {
    std::vector<LONG> runs(16, 0);
    RunJob(pool, 16, [&](int32_t index, int32_t count) {
      if (count == 16) InterlockedIncrement(&runs[size_t(index)]);
    });
    ASSERT_EQ(runs, std::vector<LONG>(16, 1)) << "round " << round;
  }

  pool.Stop();
  EXPECT_EQ(pool.MaxSlices(), 1);
  EXPECT_EQ(SliceThreads(pool, 2), std::vector<DWORD>(2, GetCurrentThreadId())) << "stopped";
  pool.Start(1);  // and again
  EXPECT_EQ(pool.MaxSlices(), 2);
  EXPECT_EQ(ThreadsTogether(pool, 2).size(), 2u);
}

TEST(SlicePool, AJobStartedWhileTheWorkersAreBusyRunsHere) {
  CSlicePool pool;
  pool.Start(2);
  std::vector<DWORD> inner;
  DWORD starter = 0;
  RunJob(pool, 3, [&](int32_t index, int32_t) {
    if (index != 0) return;
    // From inside a job of the pool, on whichever thread runs this slice.
    starter = GetCurrentThreadId();
    inner = SliceThreads(pool, 3);
  });
  EXPECT_EQ(inner, std::vector<DWORD>(3, starter));
}

TEST(SlicePool, LevelsThroughThePoolWriteTheSameBytes) {
  CSlicePool pool;
  pool.Start(3);
  tw::test::ForEachKernelLevel([&] {
    std::mt19937 rng(8);
    tw::LevelsTable table;
    tw::BuildLevelsTable({16, 4, 9}, &table);
    tw::test::PackedPicture src(tw::fourcc::YUY2, 16, 720, 576), one(tw::fourcc::YUY2, 16, 720, 576),
        many(tw::fourcc::YUY2, 16, 720, 576);
    src.Fill(rng);
    ASSERT_GT(tw::SliceCount(&pool, 576, 1440), 1);
    const tw::LevelsOptions options{tw::PixelOrder::YUY2, true, 30};
    ASSERT_TRUE(tw::SharpenAndApplyLevels(table, options, src.pic, one.pic));
    ASSERT_TRUE(tw::SharpenAndApplyLevels(table, options, src.pic, many.pic, &pool));
    EXPECT_EQ(one.Bytes(), many.Bytes());
  });
}

}  // namespace
