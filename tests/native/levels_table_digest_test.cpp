// The levels tables must come out the same in every build (the Windows build
// uses SSE2 maths, not x87): a digest over many settings is pinned here and
// checked by the native and the Windows test programs alike.
#include <gtest/gtest.h>

#include <cstdint>

#include "picture/levels_table.h"

namespace tw {
namespace {

uint64_t DigestOfTables() {
  const int32_t levels[] = {-128, -64, -32, -10, 0, 10, 32, 64, 127, 128};
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  LevelsTable table;
  for (int32_t gamma = 1; gamma <= 30; ++gamma)
    for (int32_t white : levels)
      for (int32_t black : levels) {
        BuildLevelsTable({gamma, white, black}, &table);
        for (int i = 0; i < kChannelMax; ++i) {
          hash ^= uint64_t(uint32_t(table.Curve()[i]));
          hash *= 1099511628211ull;
        }
      }
  return hash;
}

TEST(LevelsTableDigest, SameTablesInEveryBuild) {
  EXPECT_EQ(DigestOfTables(), 0xb1696a7ddfb53375ull) << std::hex << DigestOfTables();
}

}  // namespace
}  // namespace tw
