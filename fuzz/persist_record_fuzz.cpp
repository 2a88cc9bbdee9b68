// The persisted record from any bytes of a saved graph: decoded only at its exact size, checked, and
// encoded back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/persist_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int layout = int(data[0] % 7) - 1;
  std::vector<uint8_t> bytes(data + 1, data + size);
  tw::PersistRecord record;
  if (!tw::DecodePersistRecord(bytes.data(), bytes.size(), &record)) {
    if (bytes.size() == tw::kPersistRecordSize) __builtin_trap();
    return 0;
  }
  volatile bool valid = tw::IsPersistRecordValid(record, layout);
  (void)valid;
  uint8_t again[tw::kPersistRecordSize];
  tw::EncodePersistRecord(record, again);
  if (std::memcmp(again, bytes.data(), sizeof again) != 0) __builtin_trap();
  return 0;
}
