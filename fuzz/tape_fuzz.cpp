// Tape metadata from outside input: DV frames, MPEG-2 PES samples and HDV auxiliary packets,
// alone and as a sequence through the reader's rings. Every input lies in an allocation of its
// exact size; whatever the bytes say, nothing is read outside it and every answer stays in range.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tape/dv_subcode.h"
#include "tape/metadata_store.h"
#include "tape/mpeg2_pes.h"
#include "tape/tape_time.h"

namespace {

// An empty input still gets one byte, so the pointer is never null, while size stays 0. The copy
// is skipped then, since the source pointer may itself be null.
struct Exact {
  Exact(const uint8_t* p, size_t n) : bytes(new uint8_t[n ? n : 1]), size(n) {
    if (n) std::memcpy(bytes.get(), p, n);
  }
  std::unique_ptr<uint8_t[]> bytes;
  size_t size;
};

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The date range is asserted only when RecordingTimeToSeconds gives a value; a record whose date
// is unknown may hold zeros and still pass.
void CheckRecord(const FrameMetadata& r) {
  Check(r.Zero == 0 && (r.RecordingBreak == 0 || r.RecordingBreak == 1));
  if (auto s = tw::RecordingTimeToSeconds(r)) Check(r.Month >= 1 && r.Month <= 12 && r.Day >= 1 && r.Day <= 31);
}

// A frame of whole and partial DIF blocks whose subcode blocks and packs come from the input.
std::vector<uint8_t> StructuredDvFrame(const uint8_t* data, size_t size) {
  if (size < 3) return {};
  // Sizes run from 160 to 2079 bytes. With data[0] = 1 and data[1] = 10 the frame has 250 bytes:
  // three whole blocks and a tail of 10.
  std::vector<uint8_t> frame(80 * (2 + data[0] % 24) + data[1] % 80, 0xFF);
  const uint8_t subcodeBits = data[2];
  size_t in = 3;
  for (size_t block = 1; (block + 1) * 80 <= frame.size(); ++block) {
    // One bit decides for each block, and the pattern repeats every eight blocks; unselected
    // blocks keep their 0xFF filling.
    if (!(subcodeBits >> (block % 8) & 1)) continue;
    frame[block * 80] = 0x3F;
    // Packs start at offsets 6, 14 and so on up to 78. The last one runs three bytes past the
    // block, so the inner loop must also test the frame's end.
    for (size_t at = block * 80 + 6; at < (block + 1) * 80 && in < size; at += 8)
      for (size_t k = 0; k < 5 && at + k < frame.size() && in < size; ++k) frame[at + k] = data[in++];
  }
  return frame;
}

void FeedStore(const uint8_t* data, size_t size) {
  tw::MetadataStore store;
  size_t at = 0;
  int64_t key = 0;
  while (at + 2 <= size) {
    const uint8_t kind = data[at];
    // The length byte counts pairs and is cut to what remains: 5 asks for 10 bytes, but gets 7 if
    // only 7 are left. Thus at never passes size.
    const size_t n = std::min<size_t>(data[at + 1] * 2u, size - at - 2);
    const Exact chunk(data + at + 2, n);
    at += 2 + n;
    // Keys never decrease, and a kind below 4 repeats the previous key.
    key += kind >> 2;
    switch (kind & 3) {
      case 0: {
        const std::vector<uint8_t> frame = StructuredDvFrame(chunk.bytes.get(), chunk.size);
        tw::DvFrameFields f;
        if (tw::ParseDvSubcode(frame.data(), frame.size(), &f)) store.StoreDv(key, f);
        break;
      }
      case 1:
        store.StorePicture(tw::ScanMpeg2Sample(chunk.bytes.get(), chunk.size));
        break;
      case 2:
        if (auto a = tw::ParseAuxPacket(chunk.bytes.get(), chunk.size)) store.StoreAux(*a);
        break;
      default:
        store.MarkFirstFrame();
        break;
    }
    FrameMetadata r{};
    for (int64_t k : {key, int64_t(0), key - 1})
      for (bool mpeg2 : {false, true})
        if (store.Lookup(mpeg2, k, &r)) {
          // A DV hit must carry exactly the key asked for; an MPEG-2 hit may carry another.
          Check(mpeg2 || r.Key == k);
          CheckRecord(r);
        }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Exact in(data + 1, size - 1);
  tw::DvFrameFields f;
  switch (data[0] % 5) {
    case 0:
      tw::ParseDvSubcode(in.bytes.get(), in.size, &f);
      break;
    case 1: {
      const std::vector<uint8_t> frame = StructuredDvFrame(in.bytes.get(), in.size);
      const Exact exact(frame.data(), frame.size());
      if (tw::ParseDvSubcode(exact.bytes.get(), exact.size, &f))
        Check(f.day <= 45 && f.month <= 25 && f.year >= 1990 && f.year <= 2089 && f.timecode.hours <= 45);
      break;
    }
    case 2: {
      const tw::PesScan s = tw::ScanMpeg2Sample(in.bytes.get(), in.size);
      Check(s.pts < (uint64_t(1) << 33) && s.temporalReference < 1024 && s.codingType < 8);
      break;
    }
    case 3:
      if (auto a = tw::ParseAuxPacket(in.bytes.get(), in.size)) Check(a->timeStamp < (uint64_t(1) << 40));
      break;
    default:
      FeedStore(in.bytes.get(), in.size);
      break;
  }
  return 0;
}
