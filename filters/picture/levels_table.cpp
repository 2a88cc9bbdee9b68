/*
 * Computes the levels curve and lets it be replaced while kernels read it, without a lock on the
 * reading side. A rebuild writes the table that is not current and then switches the index; a
 * reader counts itself in on the current table and keeps it only if the index has not moved.
 */
#include "picture/levels_table.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace tw {

void BuildLevelsTable(const LevelsSettings& settings, LevelsTable* table) {
  const int32_t gamma = std::max<int32_t>(settings.Gamma, 1);
  const int32_t white = std::clamp<int32_t>(settings.Whitelevel, -kChannelMax, kChannelMax);
  const int32_t black = std::clamp<int32_t>(settings.Blacklevel, -kChannelMax, kChannelMax);
  const double exponent = 10.0 / gamma;
  // With Blacklevel 16, Whitelevel 20 and Gamma 10 this is 876: entry 64 maps to 0 and entry 940
  // to 1020.
  const double denominator = double(kChannelMax - 4 * white - 4 * black);
  int32_t* low = table->Entries;
  int32_t* curve = table->Entries + kChannelMax;
  int32_t* high = table->Entries + 2 * kChannelMax;
  for (int i = 0; i < kChannelMax; ++i) {
    low[i] = 0;
    high[i] = kChannelMax;
    const double p = std::pow(i / double(kChannelMax), exponent);
    const double numerator = kChannelMax * p - 4.0 * black;
    double c;
    if (denominator == 0)
      c = numerator > 0 ? kChannelMax : 0;
    else
      c = numerator * kChannelMax / denominator;
    if (!(c >= 0)) c = 0;  // also a NaN
    if (c > kChannelMax) c = kChannelMax;
    curve[i] = int32_t(c + 0.5);
  }
  // Indexes below 0 need their own entry, because a negative Blacklevel can lift curve[0] above 0:
  // -10 with Whitelevel 0 gives 38.
  table->Compact[0] = 0;
  for (int i = 0; i < kChannelMax; ++i) table->Compact[i + 1] = int16_t(curve[i]);
  table->Compact[kChannelMax + 1] = kChannelMax;
  table->Identity = true;
  for (int i = 0; i < kChannelMax; ++i) table->Identity &= curve[i] == i;
}

LevelsTablePair::LevelsTablePair() : readers_{0, 0}, current_(0) {
  BuildLevelsTable(LevelsSettings{}, &tables_[0]);
  BuildLevelsTable(LevelsSettings{}, &tables_[1]);
}

void LevelsTablePair::Rebuild(const LevelsSettings& settings) {
  const int spare = 1 - current_.load();
  // A reader may still hold the spare from before the last switch; wait for it.
  while (readers_[spare].load() != 0) std::this_thread::yield();
  BuildLevelsTable(settings, &tables_[spare]);
  current_.store(spare);
}

LevelsTablePair::Reader::Reader(const LevelsTablePair& pair) : pair_(pair) {
  for (;;) {
    const int index = pair.current_.load();
    pair.readers_[index].fetch_add(1);
    // If the index moved between the load and the count, a rebuild may have seen no readers and be
    // filling this table already, so the count is taken back and the loop tries again.
    if (pair.current_.load() == index) {
      index_ = index;
      table_ = &pair.tables_[index];
      return;
    }
    pair.readers_[index].fetch_sub(1);
  }
}

LevelsTablePair::Reader::~Reader() { pair_.readers_[index_].fetch_sub(1); }

}  // namespace tw
