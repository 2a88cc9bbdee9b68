/*
 * Fills buffers byte by byte with tape data whose content a test can predict. WriteDvFrame turns
 * the date and times into 5-byte packs, MakeSubcodeBlock lays them into one 80-byte block, and
 * that block is copied into the sequences. The payload functions borrow part of one audio block,
 * so a payload has to be written after the frame, which would overwrite it. No state is kept, and
 * equal arguments give equal bytes.
 */
#include "tape_streams.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "tape/mpeg2_pes.h"

namespace tw::test {

namespace {

constexpr size_t kBlock = 80;
constexpr size_t kBlocksPerSequence = 150;
constexpr size_t kPayloadBlock = 6;   // the first audio block of sequence 0
constexpr size_t kPayloadOffset = 8;  // behind the block id and a few bytes of its own

std::vector<uint8_t> TimecodePack(const Timecode& tc) {
  // Colour-frame bit set in the frames byte, as decks set it.
  return {0x13, uint8_t(0x80 | ToBcd(tc.frames)), ToBcd(tc.seconds), ToBcd(tc.minutes), ToBcd(tc.hours)};
}
// The century is dropped, so 2007 is stored as 07. The fixed high bits touch no digit of a valid
// date: day 31 gives C0 | 31 = F1 hex.
std::vector<uint8_t> DatePack(const DvFrameContent& c) {
  // Reserved bits of the day set, weekday in the month byte's high bits, time zone unknown.
  return {0x62, 0xFF, uint8_t(0xC0 | ToBcd(c.day)), uint8_t(0xE0 | ToBcd(c.month)), ToBcd(c.year % 100)};
}
std::vector<uint8_t> TimePack(const DvFrameContent& c) {
  return {0x63, 0xFF, uint8_t(0x80 | ToBcd(c.recordingSeconds)), uint8_t(0x80 | ToBcd(c.recordingMinutes)),
          uint8_t(0xC0 | ToBcd(c.recordingHours))};
}

}  // namespace

Timecode FramesToTimecode(TimecodeRate rate, int32_t frames) {
  // A negative count would give negative remainders below, so it becomes 00:00:00:00.
  if (frames < 0) frames = 0;
  int32_t fps = 25;
  if (rate == TimecodeRate::DropFrame30) {
    // Frame numbers 0 and 1 are skipped at every minute except every tenth.
    fps = 30;
    const int32_t tenMinutes = frames / 17982, rest = frames % 17982;
    // Ten minutes hold 17982 frames and skip 18 numbers; within them the first minute has 1800
    // frames and the others 1798. Frame 1799 still reads 00:00:59:29, while frame 1800 gives (1800
    // - 2) / 1798 = 1 skip, so 1802, which reads 00:01:00:02.
    frames += 18 * tenMinutes + (rest >= 2 ? 2 * ((rest - 2) / 1798) : 0);
  }
  Timecode tc;
  tc.frames = uint8_t(frames % fps);
  tc.seconds = uint8_t(frames / fps % 60);
  tc.minutes = uint8_t(frames / fps / 60 % 60);
  tc.hours = uint8_t(frames / fps / 3600 % 24);
  return tc;
}

std::vector<uint8_t> MakeSubcodeBlock(const std::vector<std::vector<uint8_t>>& packs) {
  std::vector<uint8_t> b(kBlock, 0xFF);
  b[0] = 0x3F;
  b[1] = 0x07;
  b[2] = 0x00;
  for (size_t s = 0; s < 6; ++s) {
    uint8_t* sync = &b[3 + 8 * s];
    sync[0] = uint8_t(s);  // sync block id
    sync[1] = 0x00;
    sync[2] = 0xFF;
    // Packs beyond the sixth are dropped and bytes beyond the fifth are cut; a short or absent
    // pack keeps its FF filler.
    if (s < packs.size()) std::copy_n(packs[s].begin(), std::min<size_t>(5, packs[s].size()), sync + 3);
  }
  return b;
}

void WriteDvFrame(uint8_t* out, size_t bytes, const DvFrameContent& c) {
  std::vector<std::vector<uint8_t>> packs;
  // The packs close up: without a timecode the date moves to sync block 0, so a pack is known by
  // its first byte and not by its place.
  if (c.withTimecode) packs.push_back(TimecodePack(c.timecode));
  if (c.withDate) packs.push_back(DatePack(c));
  if (c.withTime) packs.push_back(TimePack(c));
  const std::vector<uint8_t> subcode = MakeSubcodeBlock(packs);
  const std::vector<uint8_t> emptySubcode = MakeSubcodeBlock({});
  for (size_t at = 0, k = 0; at + kBlock <= bytes; at += kBlock, ++k) {
    uint8_t* block = out + at;
    const size_t inSequence = k % kBlocksPerSequence;
    if (inSequence == 1) {
      std::memcpy(block, subcode.data(), kBlock);
    } else if (inSequence == 2) {
      std::memcpy(block, emptySubcode.data(), kBlock);
    } else {
      // Blocks 3 to 5 get 5F. From 6 on, every sixteenth block (6, 22 and so on to 134) gets 70
      // and the rest get 90.
      const uint8_t id = inSequence == 0 ? 0x1F : inSequence < 6 ? 0x5F : (inSequence % 16 == 6) ? 0x70 : 0x90;
      block[0] = id;
      // The sequence number takes the high four bits: block 1650 opens sequence 11 and gets B7
      // hex.
      block[1] = uint8_t(k / kBlocksPerSequence << 4 | 0x07);
      block[2] = uint8_t(inSequence);
      std::memset(block + 3, inSequence == 0 ? 0xFF : 0x80, kBlock - 3);
    }
  }
}

std::vector<uint8_t> MakeDvFrame(size_t bytes, const DvFrameContent& content) {
  std::vector<uint8_t> frame(bytes);
  WriteDvFrame(frame.data(), bytes, content);
  return frame;
}

void WriteDvPayload(uint8_t* frame, size_t bytes, const void* payload, size_t n) {
  // 6 * 80 + 8 = 488, and 72 bytes more end at 560, exactly where block 7 starts.
  const size_t at = kPayloadBlock * kBlock + kPayloadOffset;
  if (n > kDvPayloadBytes || at + n > bytes) return;
  std::memcpy(frame + at, payload, n);
}

bool ReadDvPayload(const uint8_t* frame, size_t bytes, void* payload, size_t n) {
  const size_t at = kPayloadBlock * kBlock + kPayloadOffset;
  if (n > kDvPayloadBytes || at + n > bytes) return false;
  std::memcpy(payload, frame + at, n);
  return true;
}

std::vector<uint8_t> MakePesSample(const PesPicture& p, size_t payload) {
  std::vector<uint8_t> s;
  auto append = [&s](std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) s.push_back(b);
  };
  append({0x00, 0x00, 0x01, 0xE0, 0x00, 0x00, 0x80});
  if (p.withPts) {
    append({0x80, 0x05, 0, 0, 0, 0, 0});
    // The five zeros are room for the PTS, at index 9 behind 7 start bytes and 2 bytes of flags
    // and length. The pointer is taken after the append, which may move the vector's storage.
    WritePts(&s[9], p.pts);
  } else {
    append({0x00, 0x00});
  }
  if (p.withSequenceHeader)  // 1440x1080, aspect 3, then bit rate and marker bytes
    append({0x00, 0x00, 0x01, 0xB3, 0x5A, 0x04, 0x38, uint8_t(0x30 | (p.frameRateCode & 0x0F)), 0xFF,
                       0xFF, 0xE0, 0x18});
  if (p.withPicture) {
    append({0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x00});  // GOP header
    const uint32_t r = p.temporalReference & 0x3FF;
    // The ten bits of the reference straddle two bytes: reference 5 with coding type 1 gives 01
    // and 48 hex.
    append({0x00, 0x00, 0x01, 0x00, uint8_t(r >> 2), uint8_t((r & 3) << 6 | (p.codingType & 7) << 3),
                       0xFF, 0xF8});
  }
  // Slice data: pseudo-random bytes without zeros, so that it never holds 00 00 01.
  uint32_t x = 12345;
  for (size_t i = 0; i < payload; ++i) {
    x = x * 1103515245u + 12345u;
    s.push_back(uint8_t((x >> 16) % 255 + 1));
  }
  return s;
}

std::vector<uint8_t> MakeAuxPacket(const AuxPacket& a) {
  std::vector<uint8_t> b(128, 0xFF);
  b[0] = 0x00;
  b[1] = 0x00;
  b[2] = 0x01;
  b[3] = 0xBF;
  b[4] = 0x00;
  b[5] = uint8_t(b.size() - 6);
  // The low 40 bits go in lowest byte first: 90000 is 15F90 hex and becomes 90 5F 01 00 00.
  for (int i = 0; i < 5; ++i) b[16 + i] = uint8_t(a.timeStamp >> (8 * i));
  b[37] = ToBcd(a.timecode.frames);
  b[38] = ToBcd(a.timecode.seconds);
  b[39] = ToBcd(a.timecode.minutes);
  b[40] = ToBcd(a.timecode.hours);
  b[46] = ToBcd(a.recordingSeconds);
  b[47] = ToBcd(a.recordingMinutes);
  b[48] = ToBcd(a.recordingHours);
  return b;
}

}  // namespace tw::test
