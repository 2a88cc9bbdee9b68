// The 76-byte settings record that the capture filter carries in a saved graph: the portable record
// (formats/persist_record.h) with the settings it is made from and the stream it travels in.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "filters/capture/tw_settings.h"
#include "formats/persist_record.h"

struct TWPersistRecord : tw::PersistRecord {
  static constexpr int Size = int(tw::kPersistRecordSize);

  static TWPersistRecord From(const TWSettings& s);
  void ApplyTo(TWSettings& s) const;
  bool SameFormat(const TWSettings& s) const;
  // Colour space and bits per pixel agree, sizes are positive and the output format fits in the layout.
  bool IsValid(int layout) const { return tw::IsPersistRecordValid(*this, layout); }

  // One Write per field, in record order; the first failure is returned.
  HRESULT Write(IStream* stream) const;
  // Reads every field; a read that returns less than its field is STG_E_READFAULT.
  static HRESULT Read(IStream* stream, TWPersistRecord* out);
};
