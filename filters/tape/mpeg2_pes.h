// What one MPEG-2 video sample in PES packets says about picture timing, and what one HDV
// auxiliary packet (private stream 2) says about the recording. Work on (pointer, length) only
// and never read outside that range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tape/tape_time.h"

namespace tw {

// Frame time in 27 MHz ticks of a sequence header's frame_rate_code 1..8; code 0 gives 0 (not
// known). Codes 9..15 are reserved: no frame time.
std::optional<uint32_t> FrameTimeOfRateCode(uint8_t code);

struct PesScan {
  std::optional<uint32_t> frameTime;  // from the last sequence header with a usable rate code
  bool hasPicture = false;            // the last picture header's fields follow
  uint32_t temporalReference = 0;     // 10 bits
  uint32_t codingType = 0;            // 3 bits: 1 I, 2 P, 3 B
  uint64_t pts = 0;                   // 90 kHz ticks; 0 when the sample begins with no PTS
};

// Scans for start codes 00 00 01: a sequence header (0xB3) needs 12 bytes, a picture header
// (0x00) 8. The PTS is read when the sample begins with a PES header whose flags announce one
// and whose header is long enough to hold it.
PesScan ScanMpeg2Sample(const uint8_t* data, size_t length);

// Writes a 33-bit PTS as the five bytes of a PES header (marker bits set); for tests and fixtures.
void WritePts(uint8_t* five, uint64_t pts);

struct AuxPacketFields {
  uint64_t timeStamp = 0;  // 40 bits, 90 kHz
  Timecode timecode;
  uint8_t recordingHours = 0, recordingMinutes = 0, recordingSeconds = 0;
};

// An auxiliary packet of more than 120 bytes: 00 00 01 BF with a length of at least 115 (high
// byte 0). Anything else is no packet.
std::optional<AuxPacketFields> ParseAuxPacket(const uint8_t* data, size_t length);

}  // namespace tw
