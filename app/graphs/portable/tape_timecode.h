// The tape position of a timecode reader's sample: dwFrames holds BCD digits 0xHHMMSSFF, hour tens in
// the top nibble down to frame units in the lowest; the frame digits are not used.
#pragma once

#include <cstdint>
#include <string>

namespace twgraphs {

inline constexpr uint32_t kNoTimecode = 0xFFFFFFFF;

// Whole seconds as 100-ns units (the frame digits ignored); each nibble counts as a decimal digit.
int64_t TimecodePosition(uint32_t bcd);
// "01:23:45"; empty for kNoTimecode.
std::wstring TimecodeText(uint32_t bcd);

}  // namespace twgraphs
