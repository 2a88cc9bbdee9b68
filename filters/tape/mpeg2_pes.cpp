/*
 * Reads picture timing from MPEG-2 samples and recording data from auxiliary packets, and packs a
 * PTS into header bytes. ScanMpeg2Sample hops from start code to start code and lets later headers
 * overwrite earlier ones, then reads the PTS separately from the front of the sample.
 * ParseAuxPacket checks size and prefix first and then reads fixed offsets. Nothing is kept
 * between calls.
 */
#include "tape/mpeg2_pes.h"

#include <cstring>

namespace tw {

namespace {

constexpr uint8_t kSequenceHeader = 0xB3;
constexpr uint8_t kPictureHeader = 0x00;
constexpr size_t kSequenceHeaderBytes = 12;
constexpr size_t kPictureHeaderBytes = 8;
// PES header: 6 bytes, 2 bytes of flags, the header data length, then the PTS in 5 bytes.
constexpr size_t kPtsOffset = 9;
constexpr size_t kPtsBytes = 5;

// Reads three bytes from i without a check; callers test the length first.
bool StartCodeAt(const uint8_t* d, size_t i) { return d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1; }

}  // namespace

std::optional<uint32_t> FrameTimeOfRateCode(uint8_t code) {
  // Each entry is 27,000,000 divided by the frame rate, for example 27,000,000 * 1001 / 30000 =
  // 900900 for code 4.
  static constexpr uint32_t kTicks[9] = {0, 1126125, 1125000, 1080000, 900900, 900000, 540000, 450450, 450000};
  if (code < 9) return kTicks[code];
  return std::nullopt;
}

PesScan ScanMpeg2Sample(const uint8_t* data, size_t length) {
  PesScan scan;
  if (!data) return scan;
  // Start codes whose fourth byte lies inside the data: i + 3 < length. The scan jumps from one
  // 0x01 byte (the third of a start code) to the next.
  for (size_t i = 0; i + 4 <= length;) {
    // The loop condition keeps the count at 1 or more, and the search stops before the last byte,
    // so that data[i + 3] exists for every hit.
    const void* one = std::memchr(data + i + 2, 0x01, length - i - 3);
    if (!one) break;
    i = size_t(static_cast<const uint8_t*>(one) - data) - 2;
    if (data[i] == 0 && data[i + 1] == 0) {
      const uint8_t code = data[i + 3];
      if (code == kSequenceHeader && i + kSequenceHeaderBytes <= length) {
        if (auto t = FrameTimeOfRateCode(data[i + 7] & 0x0F)) scan.frameTime = t;
      } else if (code == kPictureHeader && i + kPictureHeaderBytes <= length) {
        scan.hasPicture = true;
        // Ten bits across two bytes: 0x01 0x48 gives (1 << 2) | 1 = 5, and the next three bits
        // give coding type 1.
        scan.temporalReference = (uint32_t(data[i + 4]) << 2) | (data[i + 5] >> 6);
        scan.codingType = (data[i + 5] >> 3) & 7;
      }
    }
    // The next search then starts just behind the 0x01 found, so the scan always advances.
    ++i;
  }
  if (length >= kPtsOffset + kPtsBytes && StartCodeAt(data, 0) && (data[7] & 0x80) && data[8] >= kPtsBytes) {
    const uint8_t* p = data + kPtsOffset;
    // The masks and the last shift drop the marker bits: 21 00 05 BF 21 gives 65536 + 24448 + 16 =
    // 90000.
    scan.pts = (uint64_t(p[0] & 0x0E) << 29) | (uint64_t(p[1]) << 22) | (uint64_t(p[2] & 0xFE) << 14) |
               (uint64_t(p[3]) << 7) | (uint64_t(p[4]) >> 1);
  }
  return scan;
}

void WritePts(uint8_t* five, uint64_t pts) {
  five[0] = uint8_t(0x21 | ((pts >> 29) & 0x0E));
  five[1] = uint8_t((pts >> 22) & 0xFF);
  five[2] = uint8_t(((pts >> 14) & 0xFE) | 1);
  five[3] = uint8_t((pts >> 7) & 0xFF);
  five[4] = uint8_t(((pts & 0x7F) << 1) | 1);
}

std::optional<AuxPacketFields> ParseAuxPacket(const uint8_t* data, size_t length) {
  constexpr size_t kMinBytes = 121;
  if (!data || length < kMinBytes) return std::nullopt;
  // A length field of 115 plus the 6 bytes up to its end makes the 121 bytes of kMinBytes.
  if (!StartCodeAt(data, 0) || data[3] != 0xBF || data[4] != 0 || data[5] < 115) return std::nullopt;
  AuxPacketFields f;
  // Least significant byte first: byte 20 is shifted in first and ends up on top, byte 16 at the
  // bottom.
  for (int b = 4; b >= 0; --b) f.timeStamp = (f.timeStamp << 8) | data[16 + b];
  f.timecode.frames = Bcd(data[37], 2);
  f.timecode.seconds = Bcd(data[38], 3);
  f.timecode.minutes = Bcd(data[39], 3);
  f.timecode.hours = Bcd(data[40], 2);
  f.recordingSeconds = Bcd(data[46], 3);
  f.recordingMinutes = Bcd(data[47], 3);
  f.recordingHours = Bcd(data[48], 2);
  return f;
}

}  // namespace tw
