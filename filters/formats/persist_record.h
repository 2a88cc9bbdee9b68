// The 76-byte settings record that the capture filter carries in a saved graph: its fields, their
// byte order and the check of a record read back. Saved graph files are outside input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tw {

struct PersistRecord {
  int32_t Width = 0, Height = 0, Colorspace = 0, BitsPerPixel = 0;
  int64_t Framerate = 0;
  int32_t Gamma = 0, Sharpness = 0, ProcessingReserved = 0, Whitelevel = 0, Blacklevel = 0, ConvertToITU = 0;
  int32_t FlipLeftHorizontally = 0, FlipLeftVertically = 0, FlipRightHorizontally = 0, FlipRightVertically = 0;
  int32_t MirroringSuspended = 0, UseTimestamps = 0, SynchronizeTapes = 0;
};

inline constexpr size_t kPersistRecordSize = 76;

// Bytes of each field in record order: every field is a little-endian 32-bit integer except the
// frame time (the fifth), 64 bits. Written and read one field at a time.
inline constexpr std::array<size_t, 18> kPersistFieldSizes = {4, 4, 4, 4, 8, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
static_assert([] {
  size_t sum = 0;
  for (size_t size : kPersistFieldSizes) sum += size;
  return sum == kPersistRecordSize;
}());

void EncodePersistRecord(const PersistRecord& record, uint8_t (&bytes)[kPersistRecordSize]);

// False unless size is exactly the record's.
bool DecodePersistRecord(const uint8_t* bytes, size_t size, PersistRecord* record);

// Colour space and bits per pixel agree, sizes are positive, the frame time is not negative and the
// output format fits (format_rules.h) in the layout the filter has when the record is loaded.
bool IsPersistRecordValid(const PersistRecord& record, int layout);

}  // namespace tw
