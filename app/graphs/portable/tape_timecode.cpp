/*
 * Turns BCD tape timecode into a position or a text by picking out its nibbles. 0x01234500 is 3600
 * + 1380 + 45 = 5025 seconds, so 50250000000 units, and reads "01:23:45".
 */
#include "tape_timecode.h"

namespace twgraphs {
namespace {

int Nibble(uint32_t bcd, int shift) { return static_cast<int>((bcd >> shift) & 0xF); }

}  // namespace

int64_t TimecodePosition(uint32_t bcd) {
  int64_t seconds = Nibble(bcd, 28) * 36000 + Nibble(bcd, 24) * 3600 + Nibble(bcd, 20) * 600 +
                    Nibble(bcd, 16) * 60 + Nibble(bcd, 12) * 10 + Nibble(bcd, 8);
  return seconds * 10000000;
}

std::wstring TimecodeText(uint32_t bcd) {
  if (bcd == kNoTimecode) return L"";
  std::wstring text;
  for (int shift = 28; shift >= 8; shift -= 4) {
    text += std::to_wstring(Nibble(bcd, shift));
    if (shift == 24 || shift == 16) text += L":";
  }
  return text;
}

}  // namespace twgraphs
