/*
 * Gathers recording date, recording time and timecode from a DV frame's subcode blocks.
 * ParseDvSubcode walks the blocks and hands each pack position to TakePack, which decodes the BCD
 * fields and marks the type in a PackSet, so that later packs of that type are ignored. The fields
 * collect in a local record that is copied out only once the set is complete, so a failed parse
 * leaves the caller's record unchanged.
 */
#include "tape/dv_subcode.h"

namespace tw {

namespace {

constexpr uint8_t kSubcodeBlockId = 0x3F;
constexpr size_t kFirstPackOffset = 6;
constexpr size_t kPackStep = 8;
constexpr size_t kPackSize = 5;

struct PackSet {
  bool date = false, time = false, timecode = false;
  bool Complete() const { return date && time && timecode; }
};

void TakePack(const uint8_t* pc, PackSet& found, DvFrameFields& f) {
  if (pc[2] == 0xFF || pc[3] == 0xFF || pc[4] == 0xFF) return;
  switch (pc[0]) {
    case kPackRecordingDate:
      if (found.date) return;
      found.date = true;
      f.day = Bcd(pc[2], 2);
      f.month = Bcd(pc[3], 1);
      {
        const uint8_t twoDigits = Bcd(pc[4], 4);
        // The pivot is 90: BCD 0x89 becomes 2089, 0x90 becomes 1990.
        f.year = uint16_t(twoDigits < 90 ? 2000 + twoDigits : 1900 + twoDigits);
      }
      return;
    case kPackRecordingTime:
      if (found.time) return;
      found.time = true;
      f.recordingSeconds = Bcd(pc[2], 3);
      f.recordingMinutes = Bcd(pc[3], 3);
      f.recordingHours = Bcd(pc[4], 2);
      return;
    case kPackTimecode:
      if (found.timecode) return;
      found.timecode = true;
      f.timecode.frames = Bcd(pc[1], 2);
      f.timecode.seconds = Bcd(pc[2], 3);
      f.timecode.minutes = Bcd(pc[3], 3);
      f.timecode.hours = Bcd(pc[4], 2);
      return;
    default:
      return;
  }
}

}  // namespace

bool ParseDvSubcode(const uint8_t* data, size_t length, DvFrameFields* out) {
  if (!data || !out) return false;
  DvFrameFields fields;
  PackSet found;
  // Block 0 (a header block in real streams) is never scanned.
  for (size_t block = kDifBlockSize; length >= kDifBlockSize && block <= length - kDifBlockSize;
       block += kDifBlockSize) {
    if (data[block] != kSubcodeBlockId) continue;
    // The last pack position (offset 78) runs into the next block; it counts only inside the data.
    for (size_t at = block + kFirstPackOffset; at < block + kDifBlockSize && at + kPackSize <= length;
         at += kPackStep)
      TakePack(data + at, found, fields);
    // Tested after a whole block and without resetting the set, so the three packs may come from
    // different blocks.
    if (found.Complete()) {
      *out = fields;
      return true;
    }
  }
  return false;
}

}  // namespace tw
