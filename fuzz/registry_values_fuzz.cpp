// The registry values' decoding from any type and bytes: every read stays inside the bytes the
// registry filled, and a decoded string fits its buffer with its terminator.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/registry_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const uint32_t kTypes[] = {
      0, tw::kRegString, tw::kRegExpandString, tw::kRegBinary, tw::kRegDword, tw::kRegQword, 7};
  const uint32_t type = kTypes[data[0] % 7];
  const size_t capacity = 1 + data[1] % 64 + (data[2] & 0x80 ? 1024 : 0);
  std::vector<uint8_t> value(data + 3, data + size);  // an allocation of the value's exact size
  const uint8_t* bytes = value.empty() ? data : value.data();
  int32_t number = 0;
  int64_t frameTime = 0;
  if (tw::DecodeNumberValue(type, bytes, value.size(), &number) && value.size() != 4) __builtin_trap();
  if (tw::DecodeFrameTimeValue(type, bytes, value.size(), &frameTime) && value.size() != 8) __builtin_trap();
  size_t length = 0;
  if (tw::DecodeStringValue(type, bytes, value.size(), capacity, &length)) {
    if (length >= capacity || 2 * length > value.size()) __builtin_trap();
    // What the filter does next: the characters and a terminator into a buffer of the capacity.
    std::vector<uint16_t> text(capacity);
    for (size_t i = 0; i < length; ++i) text[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    text[length] = 0;
  }
  return 0;
}
