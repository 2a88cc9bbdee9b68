/*
 * Converts timecodes to frame counts, derives the counting rate from the frame numbers seen, and
 * turns recording dates into seconds. The functions hold no state: the caller keeps the rate and
 * passes it back in. RecordingTimeToSeconds checks the fields before it calls DaysFromCivil, which
 * does no checking of its own.
 */
#include "tape/tape_time.h"

namespace tw {

int32_t TimecodeToFrames(TimecodeRate rate, const Timecode& tc) {
  switch (rate) {
    case TimecodeRate::Frames25:
      return ((int32_t(tc.hours) * 60 + tc.minutes) * 60 + tc.seconds) * 25 + tc.frames;
    case TimecodeRate::DropFrame30: {
      const int32_t minutes = int32_t(tc.hours) * 60 + tc.minutes;
      const int32_t seconds = minutes * 60 + tc.seconds;
      // 00:00:59 frame 29 gives 1799 and 00:01:00 frame 2 gives 2 + 1800 - 2 = 1800, so the count
      // runs on without a gap over the skipped numbers.
      return tc.frames + 30 * seconds - 2 * minutes + 2 * (minutes / 10);
    }
    case TimecodeRate::Unknown:
      break;
  }
  return 0;
}

TimecodeRate NextTimecodeRate(TimecodeRate rate, uint8_t frames) {
  if (frames > 24) return TimecodeRate::DropFrame30;
  return rate == TimecodeRate::Unknown ? TimecodeRate::Frames25 : rate;
}

Timecode DecodeDeviceTimecode(uint32_t bcd) {
  auto digits = [&](int shift) { return uint8_t(((bcd >> (shift + 4)) & 0x0F) * 10 + ((bcd >> shift) & 0x0F)); };
  return {digits(24), digits(16), digits(8), digits(0)};
}

int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // Years counted from March, so that the leap day ends a year; 400-year eras of 146097 days.
  year -= month <= 2;
  // Division truncates toward zero; subtracting 399 first makes it round down for negative years,
  // so yearOfEra stays within 0 to 399.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t shiftedMonth = month > 2 ? int64_t(month) - 3 : int64_t(month) + 9;
  // The fraction yields the days before the month, counted from March: 0 for March, 31 for April,
  // 61 for May.
  const int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + int64_t(day) - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 is the day number of 1970-01-01 in this count, so that date gives 0.
  return era * 146097 + dayOfEra - 719468;
}

namespace {

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(unsigned year, unsigned month) {
  static constexpr uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<int64_t> RecordingTimeToSeconds(const FrameMetadata& m) {
  // Has to come before the day check, because DaysInMonth uses the month unchecked as an index
  // into its table.
  if (m.Month < 1 || m.Month > 12) return std::nullopt;
  if (m.Day < 1 || m.Day > DaysInMonth(m.Year, m.Month)) return std::nullopt;
  if (m.RecordingHours > 23 || m.RecordingMinutes > 59 || m.RecordingSeconds > 59) return std::nullopt;
  const int64_t days = DaysFromCivil(m.Year, m.Month, m.Day);
  return ((days * 24 + m.RecordingHours) * 60 + m.RecordingMinutes) * 60 + m.RecordingSeconds;
}

}  // namespace tw
