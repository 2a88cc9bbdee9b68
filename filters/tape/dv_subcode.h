// Timecode, recording date and recording time of one DV (dvsd) frame, read from the subcode packs
// of its DIF blocks. Works on (pointer, length) only and never reads outside that range.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tape/tape_time.h"

namespace tw {

constexpr size_t kDifBlockSize = 80;

// Pack types of the subcode.
constexpr uint8_t kPackTimecode = 0x13;
constexpr uint8_t kPackRecordingDate = 0x62;
constexpr uint8_t kPackRecordingTime = 0x63;

struct DvFrameFields {
  uint8_t day = 0, month = 0;
  uint16_t year = 0;         // four digits: two-digit years below 90 are 20xx, else 19xx
  Timecode timecode;
  uint8_t recordingHours = 0, recordingMinutes = 0, recordingSeconds = 0;
};

// Walks the whole DIF blocks from the second one on; in each subcode block (first byte 0x3F) a
// pack of five bytes starts every 8 bytes from offset 6 and counts when it lies inside the data
// and its bytes 2 to 4 are not 0xFF. The first counting pack of each type is taken. True once a
// subcode block completes the set of all three; false when the data ends first.
bool ParseDvSubcode(const uint8_t* data, size_t length, DvFrameFields* out);

}  // namespace tw
