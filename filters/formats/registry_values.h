// Decoding the capture filter's registry values from the type and bytes that the registry hands
// back. Every value is decoded on its own; a value of the wrong type or size counts as missing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tw {

// Registry value types, by their numbers.
enum RegistryType : uint32_t {
  kRegString = 1,        // REG_SZ
  kRegExpandString = 2,  // REG_EXPAND_SZ
  kRegBinary = 3,        // REG_BINARY
  kRegDword = 4,         // REG_DWORD
  kRegQword = 11,        // REG_QWORD
};

// A REG_DWORD of exactly 4 bytes.
bool DecodeNumberValue(uint32_t type, const uint8_t* data, size_t size, int32_t* value);

// The frame time: 8 bytes, as the filter (REG_QWORD) or the application (REG_BINARY) writes them.
bool DecodeFrameTimeValue(uint32_t type, const uint8_t* data, size_t size, int64_t* value);

// A string value read into a buffer of `capacity` UTF-16 characters, `size` bytes of which the
// registry filled: its length up to the first terminator, or all whole characters when there is none
// and a terminator still fits. False when it is no string, does not fit, or fills the buffer
// without a terminator.
bool DecodeStringValue(uint32_t type, const uint8_t* data, size_t size, size_t capacity, size_t* length);

}  // namespace tw
