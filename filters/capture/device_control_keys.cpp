/*
 * Maps one control kind and property index to one registry key and moves its values in and out.
 * Loading reads the named options first and counts those it finds; what is left over among the
 * key's values is enumerated as points of a calibration curve. Saving touches only the named
 * options, so calibration points in the key stay as they are. Both directions build the path with
 * the same helper, so a load finds what a save for that kind and index wrote.
 */
#include "filters/capture/device_control_keys.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "shared/tw_device_control.h"

namespace {

using tw::mirror::ControlKind;

// The formatted key name has at most 255 characters.
constexpr size_t kKeyChars = 256;
// Value names of a key are at most 16383 characters.
constexpr DWORD kValueNameChars = 16384;

class Key {
 public:
  Key() = default;
  ~Key() {
    if (m_key) RegCloseKey(m_key);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* Put() { return &m_key; }
  HKEY Get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

void KeyName(ControlKind kind, int index, wchar_t (&name)[kKeyChars]) {
  swprintf(name, kKeyChars, kind == ControlKind::ProcAmp ? TWProcAmpKeyFormat : TWCameraControlKeyFormat, index);
}

// A named value read as 4 bytes; false (missing) when it cannot be read that way.
bool ReadFourBytes(HKEY key, const wchar_t* name, int32_t* value) {
  // The size goes in as the capacity, 4 bytes: a longer value makes the query fail, and a shorter
  // one is caught by the size test.
  DWORD type = 0, data = 0, size = sizeof(data);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
      size != sizeof(data)) {
    return false;
  }
  *value = static_cast<int32_t>(data);
  return true;
}

// The empty name is the key's default value. Case is ignored, as the registry itself does for
// value names.
bool IsKnownName(const wchar_t* name) {
  return !*name || _wcsicmp(name, TWRegControlSave) == 0 || _wcsicmp(name, TWRegControlSync) == 0 ||
         _wcsicmp(name, TWRegControlLastValue) == 0 || _wcsicmp(name, TWRegControlLastFlags) == 0;
}

void WriteDword(HKEY key, const wchar_t* name, int32_t value) {
  DWORD data = static_cast<DWORD>(value);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
}

}  // namespace

tw::mirror::StoredOptions LoadControlKey(ControlKind kind, int index) {
  tw::mirror::StoredOptions stored;
  wchar_t name[kKeyChars];
  KeyName(kind, index, name);
  Key key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, name, 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return stored;

  // The key's value count includes a default value that is set, so it has to be counted here as
  // well.
  DWORD known = 0;
  if (RegQueryValueExW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) ++known;
  stored.HasSave = ReadFourBytes(key.Get(), TWRegControlSave, &stored.Save);
  stored.HasLastValue = ReadFourBytes(key.Get(), TWRegControlLastValue, &stored.LastValue);
  stored.HasLastFlags = ReadFourBytes(key.Get(), TWRegControlLastFlags, &stored.LastFlags);
  stored.HasSync = ReadFourBytes(key.Get(), TWRegControlSync, &stored.Sync);
  known += stored.HasSave + stored.HasLastValue + stored.HasLastFlags + stored.HasSync;

  // A curve is looked for only with at least two values beyond the known ones: with 3 known, a key
  // of 4 values ends here and one of 5 is enumerated.
  DWORD values = 0;
  if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS ||
      values < known + 2) {
    return stored;
  }
  // Values may be added while we enumerate: never more points than were counted.
  const DWORD candidates = values - known;
  std::vector<wchar_t> valueName(kValueNameChars);
  tw::mirror::CalibrationCurve curve;
  for (DWORD i = 0; curve.Count() < candidates; ++i) {
    // Both lengths are overwritten by each call, so they must be set to the full capacity again
    // for every value.
    DWORD chars = kValueNameChars, type = 0, data = 0, size = sizeof(data);
    LONG result = RegEnumValueW(key.Get(), i, valueName.data(), &chars, nullptr, &type,
                                reinterpret_cast<BYTE*>(&data), &size);
    if (result == ERROR_NO_MORE_ITEMS) break;
    // A value longer than 4 bytes comes back as an error other than the end of the list, so it is
    // passed over and the enumeration goes on.
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(data)) continue;
    if (IsKnownName(valueName.data())) continue;
    if (!curve.Insert({tw::mirror::ParseCalibrationName(valueName.data()), static_cast<int32_t>(data)})) break;
  }
  if (curve.Exists()) stored.Curve = curve;
  return stored;
}

void SaveControlKey(ControlKind kind, int index, const tw::mirror::SavedOptions& saved) {
  wchar_t name[kKeyChars];
  KeyName(kind, index, name);
  Key key;
  // The volatile option matters only when the key is created; an existing key is opened as it is.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, name, 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr, key.Put(),
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  if (saved.Save) {
    WriteDword(key.Get(), TWRegControlLastValue, saved.LastValue);
    WriteDword(key.Get(), TWRegControlLastFlags, saved.LastFlags);
  } else {
    // With saving off, old last values must not stay behind, or the next load would report them as
    // present.
    RegDeleteValueW(key.Get(), TWRegControlLastValue);
    RegDeleteValueW(key.Get(), TWRegControlLastFlags);
  }
  WriteDword(key.Get(), TWRegControlSave, saved.Save);
  WriteDword(key.Get(), TWRegControlSync, saved.Sync);
}
