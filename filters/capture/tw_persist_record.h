// The 76-byte settings record that the capture filter carries in a saved graph.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "filters/capture/tw_settings.h"

struct TWPersistRecord {
  int32_t Width, Height, Colorspace, BitsPerPixel;
  int64_t Framerate;
  int32_t Gamma, Sharpness, ProcessingReserved, Whitelevel, Blacklevel, ConvertToITU;
  int32_t FlipLeftHorizontally, FlipLeftVertically, FlipRightHorizontally, FlipRightVertically;
  int32_t MirroringSuspended, UseTimestamps, SynchronizeTapes;

  static constexpr int Size = 76;

  static TWPersistRecord From(const TWSettings& s);
  void ApplyTo(TWSettings& s) const;
  bool SameFormat(const TWSettings& s) const;
  // Colour space and bits per pixel agree, sizes are positive and the output format fits in the layout.
  bool IsValid(int layout) const;

  // One Write per field, in record order; the first failure is returned.
  HRESULT Write(IStream* stream) const;
  // Reads every field; a read that returns less than its field is STG_E_READFAULT.
  static HRESULT Read(IStream* stream, TWPersistRecord* out);
};
