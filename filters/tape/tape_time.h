// Time arithmetic of tapes: BCD fields, timecodes as frame counts, recording date and time as a
// seconds count. Pure functions, no Windows header.
#pragma once

#include <cstdint>
#include <optional>

#include "shared/frame_metadata.h"

namespace tw {

// How timecodes count frames: unknown, 29.97 fps drop-frame, or 25 fps.
enum class TimecodeRate : uint32_t { Unknown = 0, DropFrame30 = 1, Frames25 = 2 };

// A BCD byte whose tens digit has `tensBits` bits: ((b >> 4) masked) * 10 + (b & 0x0F). Garbage
// nibbles give values above the field's range; callers that need a valid value check it.
constexpr uint8_t Bcd(uint8_t b, int tensBits) {
  return uint8_t(((b >> 4) & ((1u << tensBits) - 1)) * 10 + (b & 0x0F));
}

struct Timecode {
  uint8_t hours = 0, minutes = 0, seconds = 0, frames = 0;
};

// Frame count of a timecode. 25 fps: ((h * 60 + m) * 60 + s) * 25 + f. Drop-frame: two frame
// numbers are skipped every minute except every tenth. Unknown: 0. Byte-sized fields keep the
// count far inside 32 bits.
int32_t TimecodeToFrames(TimecodeRate rate, const Timecode& tc);

// The rate after seeing one more timecode: frames above 24 mean drop-frame for good, otherwise an
// unknown rate becomes 25 fps.
TimecodeRate NextTimecodeRate(TimecodeRate rate, uint8_t frames);

// The timecode a deck reports as 0xHHMMSSFF in BCD nibbles.
Timecode DecodeDeviceTimecode(uint32_t bcd);

// Timecode of a record.
inline Timecode RecordTimecode(const FrameMetadata& m) {
  return {m.TimecodeHours, m.TimecodeMinutes, m.TimecodeSeconds, m.TimecodeFrames};
}

// Time of day of a record's recording time in seconds (h * 3600 + m * 60 + s), as the break rule
// compares it; no date.
inline int32_t RecordingTimeOfDay(const FrameMetadata& m) {
  return int32_t(m.RecordingHours) * 3600 + int32_t(m.RecordingMinutes) * 60 + m.RecordingSeconds;
}

// Days from 1970-01-01 of a valid proleptic Gregorian date (any year of 16 bits).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);

// Seconds since 1970-01-01 00:00:00 of a record's recording date and time, so that differences
// are true differences across months and years. A date or time that is not one (month 0 or 13,
// day 31 in April, 25 o'clock: garbage from a tape) gives no recording time.
std::optional<int64_t> RecordingTimeToSeconds(const FrameMetadata& m);

}  // namespace tw
