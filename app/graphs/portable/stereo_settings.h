// The viewing settings handed whole to the viewing-method filter: 112 bytes, 28 signed 32-bit fields.
// Only a few fields have a meaning here; the others are copied and compared, never interpreted.
#pragma once

#include <cstdint>

namespace twgraphs {

struct StereoSettings {
  int32_t field[28];

  static constexpr int kSize = 0;            // always 112
  static constexpr int kSourceLayout = 1;    // byte 4: which factor scales the field at byte 24
  static constexpr int kViewingMethod = 3;   // byte 12
  static constexpr int kFlags = 20;          // byte 80
  static constexpr int kInputFormat = 21;    // byte 84
  static constexpr int kField88 = 22;        // byte 88

  int32_t ViewingMethod() const { return field[kViewingMethod]; }
  int32_t InputFormat() const { return field[kInputFormat]; }
};
static_assert(sizeof(StereoSettings) == 112, "the record is handed to the outside filter whole");

// Zeros, then size 112, input format 1151 and the field at byte 88 503.
StereoSettings InitStereoSettings();

// Equal in every field but the size (byte 0) and the input format (byte 84).
bool SameViewingSettings(const StereoSettings& a, const StereoSettings& b);

// Divides the geometry fields by a decoder's scale factors: bytes 32, 36, 48 by the first, 40, 44, 52 by
// the second, byte 24 by the first when the source layout selector is 3 or 4, else by the second.
void ScaleSettings(StereoSettings* settings, int32_t firstFactor, int32_t secondFactor);

// A video size as the size-change event packs it (width shl 16 or height): halved, width and height
// together, while either exceeds 0x8FFF.
uint32_t PackVideoSize(int32_t width, int32_t height);

}  // namespace twgraphs
