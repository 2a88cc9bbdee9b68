// Synthetic tape streams for tests, benchmarks and fixtures: DV (dvsd) frames whose DIF subcode
// carries a timecode, a recording date and a recording time, MPEG-2 video samples in PES packets
// and HDV auxiliary packets. Laid out as real streams are; never shipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tape/tape_time.h"

namespace tw::test {

// Frame sizes: 10 (525/60) or 12 (625/50) DIF sequences of 150 blocks of 80 bytes.
constexpr size_t kDvFrameBytesNtsc = 120000;
constexpr size_t kDvFrameBytesPal = 144000;
// Bytes a frame can carry for a test, in block 6 of its first sequence.
constexpr size_t kDvPayloadBytes = 72;

// The timecode of a frame count: the inverse of TimecodeToFrames (25 fps or drop-frame).
Timecode FramesToTimecode(TimecodeRate rate, int32_t frames);

// Two decimal digits as BCD.
constexpr uint8_t ToBcd(unsigned value) { return uint8_t(((value / 10) % 10) << 4 | (value % 10)); }

struct DvFrameContent {
  Timecode timecode;
  uint8_t day = 1, month = 1;
  uint16_t year = 2007;
  uint8_t recordingHours = 0, recordingMinutes = 0, recordingSeconds = 0;
  bool withTimecode = true, withDate = true, withTime = true;
};

// Writes a whole frame of `bytes` (a multiple of 80): header, subcode, VAUX, audio and video
// blocks; the three packs sit in the first subcode block of every sequence, with the high bits
// a real stream sets (colour frame, reserved bits, weekday) that readers must mask off.
void WriteDvFrame(uint8_t* out, size_t bytes, const DvFrameContent& content);
std::vector<uint8_t> MakeDvFrame(size_t bytes, const DvFrameContent& content);

// Test data in block 6 of the first sequence (up to kDvPayloadBytes).
void WriteDvPayload(uint8_t* frame, size_t bytes, const void* payload, size_t n);
bool ReadDvPayload(const uint8_t* frame, size_t bytes, void* payload, size_t n);

// One subcode block (80 bytes): block id 3F 07 00, then six sync blocks of ID, FF and a 5-byte
// pack; unused packs are all 0xFF.
std::vector<uint8_t> MakeSubcodeBlock(const std::vector<std::vector<uint8_t>>& packs);

struct PesPicture {
  bool withPts = true;
  uint64_t pts = 90000;
  bool withSequenceHeader = true;
  uint8_t frameRateCode = 3;
  bool withPicture = true;
  uint32_t temporalReference = 0;
  uint32_t codingType = 1;
};
// A PES packet of MPEG-2 video: PES header (with or without PTS), sequence header, GOP header,
// picture header, then `payload` bytes of slice data.
std::vector<uint8_t> MakePesSample(const PesPicture& p, size_t payload = 0);

struct AuxPacket {
  uint64_t timeStamp = 90000;
  Timecode timecode;
  uint8_t recordingHours = 0, recordingMinutes = 0, recordingSeconds = 0;
};
// A private stream 2 packet of 128 bytes as an HDV deck sends with each frame.
std::vector<uint8_t> MakeAuxPacket(const AuxPacket& a);

}  // namespace tw::test
