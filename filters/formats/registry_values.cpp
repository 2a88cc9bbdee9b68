#include "formats/registry_values.h"

#include <cstring>

namespace tw {

bool DecodeNumberValue(uint32_t type, const uint8_t* data, size_t size, int32_t* value) {
  if (!data || !value || type != kRegDword || size != sizeof(int32_t)) return false;
  std::memcpy(value, data, sizeof(int32_t));
  return true;
}

bool DecodeFrameTimeValue(uint32_t type, const uint8_t* data, size_t size, int64_t* value) {
  if (!data || !value || (type != kRegQword && type != kRegBinary) || size != sizeof(int64_t)) return false;
  std::memcpy(value, data, sizeof(int64_t));
  return true;
}

bool DecodeStringValue(uint32_t type, const uint8_t* data, size_t size, size_t capacity, size_t* length) {
  if (!data || !length || capacity == 0 || (type != kRegString && type != kRegExpandString)) return false;
  if (size > 2 * capacity) return false;
  const size_t chars = size / 2;  // an odd last byte is no character
  auto isTerminator = [data](size_t i) { return data[2 * i] == 0 && data[2 * i + 1] == 0; };
  // Terminated by its last character, or room left to terminate it after the last one.
  if (!(chars > 0 && isTerminator(chars - 1)) && chars >= capacity) return false;
  size_t n = 0;
  while (n < chars && !isTerminator(n)) ++n;
  *length = n;
  return true;
}

}  // namespace tw
