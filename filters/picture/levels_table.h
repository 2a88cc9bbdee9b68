// The levels curve shared by the 4:2:2 kernels, and a pair of tables that lets
// the curve be rebuilt while a kernel runs.
#pragma once

#include <atomic>
#include <cstdint>

namespace tw {

// Channels are carried at four times the 8-bit scale: 0..1020 stands for 0..255.
constexpr int32_t kChannelMax = 1020;

// Three blocks of 1020 entries: a low guard of 0, the curve, a high guard of 1020.
// Compact holds the curve as 16-bit values for indexes -1..1020 (entry i + 1),
// which is all the kernels need once they clamp their indexes.
struct LevelsTable {
  int32_t Entries[3 * kChannelMax];
  int16_t Compact[kChannelMax + 2];
  bool Identity;  // the curve is entry i = i (a lookup is then only a clamp)

  const int32_t* Curve() const { return Entries + kChannelMax; }
  // The curve at any index: below 0 gives 0, from 1020 on gives 1020.
  int32_t Lookup(int32_t index) const {
    if (index < -1) index = -1;
    if (index > kChannelMax) index = kChannelMax;
    return Compact[index + 1];
  }
};

struct LevelsSettings {
  int32_t Gamma = 10;      // tenths
  int32_t Whitelevel = 0;
  int32_t Blacklevel = 0;
};

// Fills the table from the settings. Gamma below 1 counts as 1, Whitelevel and
// Blacklevel are held within -1020..1020, and a zero denominator gives a step at
// the black point, so every entry is a number within 0..1020.
void BuildLevelsTable(const LevelsSettings& settings, LevelsTable* table);

// Two tables: a rebuild fills the one no kernel reads and then publishes it.
// Rebuilds must be serialised by the caller (the filter lock); readers take
// one table per picture through Reader and never see a table being filled.
class LevelsTablePair {
 public:
  LevelsTablePair();
  LevelsTablePair(const LevelsTablePair&) = delete;
  LevelsTablePair& operator=(const LevelsTablePair&) = delete;

  void Rebuild(const LevelsSettings& settings);

  // Holds the current table for as long as it lives.
  class Reader {
   public:
    explicit Reader(const LevelsTablePair& pair);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    const LevelsTable& Table() const { return *table_; }

   private:
    const LevelsTablePair& pair_;
    const LevelsTable* table_;
    int index_;
  };

 private:
  LevelsTable tables_[2];
  mutable std::atomic<int> readers_[2];
  std::atomic<int> current_;
};

}  // namespace tw
