/*
 * Converts the settings record to and from a fixed byte layout and judges the values read back.
 * Encoding and decoding walk the same field list and insert the 64-bit frame time at the same
 * place, so the two stay in step. Decoding checks just the length; IsPersistRecordValid has to
 * follow before the values are used.
 */
#include "formats/persist_record.h"

#include "formats/format_rules.h"

namespace tw {
namespace {

// The 32-bit fields in record order around the frame time, which follows the first four.
template <typename Record>
auto IntFields(Record& r) {
  // This order is the stored layout: moving an entry would make existing records decode into the
  // wrong fields. A const record yields const pointers, so one list serves both directions.
  return std::array{&r.Width,
                    &r.Height,
                    &r.Colorspace,
                    &r.BitsPerPixel,
                    &r.Gamma,
                    &r.Sharpness,
                    &r.ProcessingReserved,
                    &r.Whitelevel,
                    &r.Blacklevel,
                    &r.ConvertToITU,
                    &r.FlipLeftHorizontally,
                    &r.FlipLeftVertically,
                    &r.FlipRightHorizontally,
                    &r.FlipRightVertically,
                    &r.MirroringSuspended,
                    &r.UseTimestamps,
                    &r.SynchronizeTapes};
}
constexpr size_t kFieldsBeforeFrameTime = 4;

void PutLittleEndian(uint8_t* out, uint64_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out[i] = uint8_t(value >> (8 * i));
}

uint64_t GetLittleEndian(const uint8_t* in, size_t bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value |= uint64_t(in[i]) << (8 * i);
  return value;
}

}  // namespace

void EncodePersistRecord(const PersistRecord& record, uint8_t (&bytes)[kPersistRecordSize]) {
  size_t offset = 0, k = 0;
  for (const int32_t* field : IntFields(record)) {
    // Four fields fill bytes 0 to 15, the frame time takes 16 to 23 and Gamma starts at 24; 17 * 4
    // + 8 gives the 76 bytes.
    if (k++ == kFieldsBeforeFrameTime) {
      PutLittleEndian(bytes + offset, uint64_t(record.Framerate), 8);
      offset += 8;
    }
    PutLittleEndian(bytes + offset, uint32_t(*field), 4);
    offset += 4;
  }
}

bool DecodePersistRecord(const uint8_t* bytes, size_t size, PersistRecord* record) {
  if (!bytes || !record || size != kPersistRecordSize) return false;
  PersistRecord r;
  size_t offset = 0, k = 0;
  for (int32_t* field : IntFields(r)) {
    if (k++ == kFieldsBeforeFrameTime) {
      r.Framerate = int64_t(GetLittleEndian(bytes + offset, 8));
      offset += 8;
    }
    *field = int32_t(uint32_t(GetLittleEndian(bytes + offset, 4)));
    offset += 4;
  }
  *record = r;
  return true;
}

bool IsPersistRecordValid(const PersistRecord& r, int layout) {
  const int bits = TWBitsPerPixel(r.Colorspace);
  // The answer depends on the layout: a width of 10000 can pass in dual stream, but side by side
  // makes it 20000, past kMaxImageSide.
  return bits != 0 && r.BitsPerPixel == bits && r.Width >= 1 && r.Height >= 1 && r.Framerate >= 0 &&
         OutputFormatFits(r.Width, r.Height, r.Colorspace, r.BitsPerPixel, layout);
}

}  // namespace tw
