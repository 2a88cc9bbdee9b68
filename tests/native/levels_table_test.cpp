/*
 * Checks the curve that BuildLevelsTable makes from gamma, white level and black level, first at
 * chosen entries, then at its guard areas and with settings far out of range. The last test covers
 * LevelsTablePair, where a Reader object pins one table for as long as it lives while Rebuild
 * publishes another. It does so first in a fixed order on one thread, then with a writer and a
 * reader thread running together.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "picture/levels_table.h"

namespace tw {
namespace {

struct TableCase {
  LevelsSettings settings;
  std::vector<std::pair<int, int>> entries;  // curve index, value
};

// The expected values fit gamma first, levels second, on a 0 to 1020 scale where one level step
// counts 4. For {15, 10, 10} at index 255: 0.25 to the power 1/1.5 is 0.397, times 1020 is 404.8;
// less the black point 40 and times 1020 / 940 that is 395.8, so 396.
TEST(LevelsTable, CurveEntries) {
  const TableCase cases[] = {
      {{20, 0, 0}, {{1, 32}, {255, 510}, {256, 511}, {510, 721}}},
      {{1, 0, 0}, {{255, 0}, {510, 1}, {1019, 1010}}},
      {{30, 0, 0}, {{1, 101}, {255, 643}}},
      {{10, 0, 32}, {{0, 0}, {64, 0}, {128, 0}, {129, 1}, {130, 2}, {500, 425}, {1019, 1019}}},
      {{10, 64, 0}, {{382, 510}, {762, 1017}, {763, 1019}, {764, 1020}, {1019, 1020}}},
      {{15, 10, 10}, {{40, 84}, {41, 86}, {255, 396}, {510, 654}, {979, 1020}}},
      {{10, 128, 128}, {{0, 1020}, {511, 255}, {512, 0}, {1019, 0}}},  // negative denominator
      {{10, -128, -128}, {{1, 256}, {255, 383}, {510, 510}, {1019, 764}}},
      {{10, 0, -128}, {{0, 341}, {510, 680}, {1019, 1019}}},
  };
  for (const TableCase& c : cases) {
    LevelsTable table;
    BuildLevelsTable(c.settings, &table);
    for (auto [index, value] : c.entries)
      EXPECT_EQ(table.Curve()[index], value)
          << "G" << c.settings.Gamma << " W" << c.settings.Whitelevel << " B" << c.settings.Blacklevel << " [" << index << "]";
  }
}

// The table is three stretches of kChannelMax entries: zeros, the curve, then the maximum. Lookup
// may therefore take indexes outside the curve. Index 1020 is already past the last curve entry,
// and -100000 and 100000 lie beyond the guards too, yet still give the end values.
TEST(LevelsTable, NeutralCurveAndGuards) {
  LevelsTable table;
  BuildLevelsTable({}, &table);
  for (int i = 0; i < kChannelMax; ++i) ASSERT_EQ(table.Curve()[i], i);
  for (int i = 0; i < kChannelMax; ++i) {
    ASSERT_EQ(table.Entries[i], 0);
    ASSERT_EQ(table.Entries[2 * kChannelMax + i], kChannelMax);
  }
  const std::pair<int, int> lookups[] = {{-100000, 0}, {-1020, 0}, {-1, 0}, {0, 0}, {1019, 1019},
                                         {1020, 1020}, {2039, 1020}, {100000, 1020}};
  for (auto [index, value] : lookups) EXPECT_EQ(table.Lookup(index), value) << index;
}

TEST(LevelsTable, OutOfRangeSettingsStayWithinTheChannelRange) {
  const LevelsSettings cases[] = {
      {0, 0, 0}, {-5, 0, 0}, {-2147483647 - 1, 0, 0}, {2147483647, 0, 0}, {10, 127, 128},
      {10, 128, 127}, {10, 255, 0}, {10, 0, 255}, {10, 300, -45}, {10, 100000, 200},
      {10, -1000, 1000}, {10, 2147483647, 2147483647}, {10, -2147483647 - 1, 0}, {1, 200, 55},
  };
  for (const LevelsSettings& s : cases) {
    LevelsTable table;
    BuildLevelsTable(s, &table);
    for (int i = 0; i < kChannelMax; ++i) {
      ASSERT_GE(table.Curve()[i], 0) << s.Gamma << " " << s.Whitelevel << " " << s.Blacklevel;
      ASSERT_LE(table.Curve()[i], kChannelMax);
      // Compact repeats the curve one slot further on, so curve entry i sits at i + 1.
      ASSERT_EQ(table.Compact[i + 1], table.Curve()[i]);
    }
  }
  // Zero denominator (W + B = 255): a step at the black point.
  LevelsTable step;
  // White 127 takes 508 off the top and black 128 takes 512 off the bottom, leaving a span of 1020
  // - 1020 = 0. Index 512 is the step itself, so the entries on either side of it are checked.
  BuildLevelsTable({10, 127, 128}, &step);
  EXPECT_EQ(step.Curve()[511], 0);
  EXPECT_EQ(step.Curve()[513], 1020);
  // Gamma below 1 counts as 1.
  LevelsTable zero, one;
  BuildLevelsTable({0, 0, 0}, &zero);
  BuildLevelsTable({1, 0, 0}, &one);
  EXPECT_EQ(std::vector<int32_t>(zero.Entries, zero.Entries + 3 * kChannelMax),
            std::vector<int32_t>(one.Entries, one.Entries + 3 * kChannelMax));
}

TEST(LevelsTablePair, ReadersKeepAConsistentTableWhileItIsRebuilt) {
  LevelsTablePair pair;
  {
    LevelsTablePair::Reader reader(pair);
    EXPECT_EQ(reader.Table().Curve()[255], 255);
  }
  pair.Rebuild({20, 0, 0});
  {
    LevelsTablePair::Reader reader(pair);
    // Gamma 20 is a square root: 255 / 1020 = 0.25 becomes 0.5, so 510.
    EXPECT_EQ(reader.Table().Curve()[255], 510);
    // A reader holding the current table is not disturbed by a rebuild.
    pair.Rebuild({10, 0, 32});
    EXPECT_EQ(reader.Table().Curve()[255], 510);
    LevelsTablePair::Reader newer(pair);
    // Black level 32 puts the black point at 128, so 0 here shows that the new reader got the
    // latest table while the older reader still holds the previous one.
    EXPECT_EQ(newer.Table().Curve()[128], 0);
  }

  // Writers and readers at once: every table a reader sees is one whole curve.
  pair.Rebuild({10, 0, 0});
  std::atomic<bool> stop{false};
  // The reader thread counts bad curves, and the total is checked once both threads have ended.
  std::atomic<int> torn{0};
  std::thread writer([&] {
    for (int n = 0; n < 300; ++n) pair.Rebuild({n % 2 ? 20 : 10, 0, 0});
    stop = true;
  });
  std::thread readerThread([&] {
    while (!stop) {
      LevelsTablePair::Reader reader(pair);
      const int32_t* curve = reader.Table().Curve();
      // The same table is read 50 times under one Reader, which gives the writer time to overwrite
      // it if the pinning fails. A mixture such as 1, 510, 510 matches neither curve and is
      // counted.
      for (int k = 0; k < 50; ++k) {
        const bool neutral = curve[1] == 1 && curve[255] == 255 && curve[510] == 510;
        const bool gamma20 = curve[1] == 32 && curve[255] == 510 && curve[510] == 721;
        if (!neutral && !gamma20) ++torn;
      }
    }
  });
  // The writer sets stop after its last rebuild, so joining it first means the reader's loop is
  // about to end.
  writer.join();
  readerThread.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace tw
