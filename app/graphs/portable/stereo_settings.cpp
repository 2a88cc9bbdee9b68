/*
 * Creates, compares and scales the viewing settings record, addressing fields by index, which is
 * the byte offset divided by 4. The functions work on the caller's data alone.
 */
#include "stereo_settings.h"

#include <initializer_list>

namespace twgraphs {

StereoSettings InitStereoSettings() {
  StereoSettings s = {};
  s.field[StereoSettings::kSize] = 112;
  s.field[StereoSettings::kInputFormat] = 1151;
  s.field[StereoSettings::kField88] = 503;
  return s;
}

bool SameViewingSettings(const StereoSettings& a, const StereoSettings& b) {
  for (int i = 0; i < 28; ++i) {
    if (i == StereoSettings::kSize || i == StereoSettings::kInputFormat) continue;
    if (a.field[i] != b.field[i]) return false;
  }
  return true;
}

void ScaleSettings(StereoSettings* s, int32_t first, int32_t second) {
  // A factor below 1 would divide by zero or grow the geometry: those leave the field as it is.
  auto divide = [&](int index, int32_t factor) {
    if (factor >= 1) s->field[index] /= factor;
  };
  for (int byte : {32, 36, 48}) divide(byte / 4, first);
  for (int byte : {40, 44, 52}) divide(byte / 4, second);
  const int32_t layout = s->field[StereoSettings::kSourceLayout];
  // With layout 3 and factors 2 and 4, byte 24 is divided by 2; with layout 1 it is divided by 4.
  divide(24 / 4, layout == 3 || layout == 4 ? first : second);
}

uint32_t PackVideoSize(int32_t width, int32_t height) {
  // 40000 x 30000 exceeds 36863 in width, so both are halved once, to 20000 x 15000.
  while (width > 0x8FFF || height > 0x8FFF) {
    width /= 2;
    height /= 2;
  }
  return (static_cast<uint32_t>(width) << 16) | (static_cast<uint32_t>(height) & 0xFFFF);
}

}  // namespace twgraphs
