/*
 * Turns parsed tape fields and picture scans into ring records and finds the record that belongs
 * to a sample's start time. DV frames and auxiliary packets pass through Compare, which looks for
 * recording breaks, while StorePicture computes the times of MPEG-2 samples. Both kinds of record
 * share one set of previous values and one timecode rate, so they have to be stored in stream
 * order.
 */
#include "tape/metadata_store.h"

#include <cstdlib>

namespace tw {

namespace {

// 27 MHz ticks to 100 ns units, exact for non-negative ticks without the overflow of ticks * 10.
int64_t TicksTo100ns(int64_t ticks) { return ticks / 27 * 10 + ticks % 27 * 10 / 27; }

}  // namespace

// A break needs two things at once: the recording time of day moves by more than one second in
// either direction, and breakRule accepts the step in frame count. For example, 12:00:00 followed
// by 12:05:00 while the count goes from 100 to 101 is a break. The previous values are updated
// even when nothing is compared, so the first record after MarkFirstFrame becomes the new
// reference.
template <typename BreakRule>
void MetadataStore::Compare(FrameMetadata& r, BreakRule breakRule) {
  m_rate = NextTimecodeRate(m_rate, r.TimecodeFrames);
  const int32_t frames = TimecodeToFrames(m_rate, RecordTimecode(r));
  const int32_t recordingTime = RecordingTimeOfDay(r);
  if (!m_firstFrame && std::abs(recordingTime - m_previousRecordingTime) > 1 && breakRule(frames, m_previousFrames))
    r.RecordingBreak = 1;
  m_previousRecordingTime = recordingTime;
  m_previousFrames = frames;
  m_firstFrame = false;
}

void MetadataStore::StoreDv(int64_t start, const DvFrameFields& f) {
  FrameMetadata r{};
  r.Key = start;
  r.Day = f.day;
  r.Month = f.month;
  r.Year = f.year;
  r.TimecodeFrames = f.timecode.frames;
  r.TimecodeSeconds = f.timecode.seconds;
  r.TimecodeMinutes = f.timecode.minutes;
  r.TimecodeHours = f.timecode.hours;
  r.RecordingSeconds = f.recordingSeconds;
  r.RecordingMinutes = f.recordingMinutes;
  r.RecordingHours = f.recordingHours;
  // DV: a time jump at exactly the next frame.
  Compare(r, [](int32_t frames, int32_t previous) { return frames == previous + 1; });
  m_dv.Push(r);
}

void MetadataStore::StoreAux(const AuxPacketFields& f) {
  FrameMetadata r{};
  r.Key = int64_t(f.timeStamp);  // 40 bits
  r.TimecodeFrames = f.timecode.frames;
  r.TimecodeSeconds = f.timecode.seconds;
  r.TimecodeMinutes = f.timecode.minutes;
  r.TimecodeHours = f.timecode.hours;
  r.RecordingSeconds = f.recordingSeconds;
  r.RecordingMinutes = f.recordingMinutes;
  r.RecordingHours = f.recordingHours;
  // Auxiliary packets: a time jump while the count advanced by 1 to 4 frames.
  Compare(r, [](int32_t frames, int32_t previous) { return frames > previous && frames < previous + 5; });
  m_aux.Push(r);
}

PictureTiming MetadataStore::StorePicture(const PesScan& scan) {
  // Taken over before the picture test, so a sample with only a sequence header still supplies the
  // frame time for later ones. A stored 0 makes the time unknown again.
  if (scan.frameTime) m_frameTime = *scan.frameTime;
  PictureTiming timing;
  if (!scan.hasPicture) {
    timing.action = m_frameTime ? PictureAction::ClearTimes : PictureAction::Drop;
    return timing;
  }
  if (!m_frameTime) return timing;
  const int64_t t = m_frameTime;
  // Temporal references restart with each GOP, so reference 0 moves the base up to the highest
  // time so far. If the highest reference was 14, that time is base + 15t, and the new picture
  // lands on base + 16t, one frame later.
  if (scan.temporalReference == 0) m_gopBase = m_highestPictureTime;
  const int64_t at = m_gopBase + int64_t(scan.temporalReference) * t + t;
  if (at > m_highestPictureTime) m_highestPictureTime = at;
  timing.action = PictureAction::SetTimes;
  // With 900900 ticks this gives 33366 * 10 + 18 * 10 / 27 = 333666 units.
  timing.start = TicksTo100ns(at);
  timing.stop = TicksTo100ns(at + t);
  // Stores the same converted start that the caller gets, because Lookup compares starts for
  // equality.
  m_pictures.Push({timing.start, scan.pts, scan.temporalReference, scan.codingType});
  return timing;
}

bool MetadataStore::Lookup(bool mpeg2, int64_t start, FrameMetadata* out) const {
  if (!out) return false;
  if (!mpeg2) {
    // Newest first, so of several records with the same start the latest one wins.
    for (size_t k = 0; k < m_dv.Count(); ++k)
      if (m_dv.Newest(k).Key == start) {
        *out = m_dv.Newest(k);
        return true;
      }
    return false;
  }
  const PictureRecord* picture = nullptr;
  for (size_t k = 0; k < m_pictures.Count() && !picture; ++k)
    if (m_pictures.Newest(k).start == start) picture = &m_pictures.Newest(k);
  if (!picture) return false;
  const FrameMetadata* nearest = nullptr;
  uint64_t nearestDistance = 0;
  for (size_t i = 0; i < kAuxRecords; ++i) {
    if (!m_aux.Stored(i)) continue;
    const uint64_t key = uint64_t(m_aux.Slot(i).Key);
    // The smaller value is taken from the larger because the unsigned difference would otherwise
    // wrap to a huge distance.
    const uint64_t distance = key > picture->pts ? key - picture->pts : picture->pts - key;
    if (!nearest || distance < nearestDistance) {
      nearest = &m_aux.Slot(i);
      nearestDistance = distance;
    }
  }
  if (!nearest || nearestDistance > kAuxMatchTicks) return false;
  *out = *nearest;
  // The copy carries the auxiliary time stamp as its key; the caller gets the picture's start
  // instead, as with DV.
  out->Key = picture->start;
  out->RecordingBreak = picture->codingType == kBreakCodingType ? nearest->RecordingBreak : 0;
  return true;
}

}  // namespace tw
