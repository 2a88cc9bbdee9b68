// The per-property keys of device-control mirroring under HKEY_CURRENT_USER
// ("...\ProcAmp\%i", "...\CameraControl\%i"): the options and the last value that a stop stores,
// and the calibration points that come from elsewhere and are only read.
#pragma once

#include "mirroring/control_mirror.h"

// What the record's key holds; a missing or unreadable key holds nothing.
tw::mirror::StoredOptions LoadControlKey(tw::mirror::ControlKind kind, int index);
// Creates or opens the key as a volatile key and writes the options; nothing when that fails.
void SaveControlKey(tw::mirror::ControlKind kind, int index, const tw::mirror::SavedOptions& saved);
