// The capture filter's settings in HKEY_CURRENT_USER: read once at construction, written once at
// destruction. Every value is read on its own; a value of the wrong type or size counts as missing.
#include <iterator>

#include "filters/capture/tw_filter.h"
#include "formats/registry_values.h"
#include "shared/tw_registry.h"

namespace {

static_assert(tw::kRegString == REG_SZ && tw::kRegExpandString == REG_EXPAND_SZ && tw::kRegBinary == REG_BINARY &&
              tw::kRegDword == REG_DWORD && tw::kRegQword == REG_QWORD);
static_assert(sizeof(wchar_t) == 2, "registry strings are read as UTF-16 in place");

class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() {
    if (m_key) RegCloseKey(m_key);
  }
  HKEY* Put() { return &m_key; }
  HKEY Get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

struct NumberValue {
  const wchar_t* name;
  int32_t TWSettings::*field;
};

// The numbers, in the order they are written, around "Framerate".
constexpr NumberValue kNumbersBeforeFramerate[] = {
    {TWRegUseTimestamps, &TWSettings::UseTimestamps}, {TWRegSynchronizeTapes, &TWSettings::SynchronizeTapes},
    {TWRegRenderAudio, &TWSettings::RenderAudio},     {TWRegDeinterlace, &TWSettings::Deinterlace},
    {TWRegWidth, &TWSettings::Width},                 {TWRegHeight, &TWSettings::Height},
    {TWRegColorspace, &TWSettings::Colorspace},
};
constexpr NumberValue kNumbersAfterFramerate[] = {
    {TWRegGamma, &TWSettings::Gamma},
    {TWRegSharpness, &TWSettings::Sharpness},
    {TWRegWhitelevel, &TWSettings::Whitelevel},
    {TWRegBlacklevel, &TWSettings::Blacklevel},
    {TWRegConvertToITU, &TWSettings::ConvertToITU},
    {TWRegFlipLeftHorizontally, &TWSettings::FlipLeftHorizontally},
    {TWRegFlipLeftVertically, &TWSettings::FlipLeftVertically},
    {TWRegFlipRightHorizontally, &TWSettings::FlipRightHorizontally},
    {TWRegFlipRightVertically, &TWSettings::FlipRightVertically},
};

// Longest "Layout" text that can name a layout, with its terminator.
constexpr DWORD kLayoutChars = 64;

// The value's type and bytes, as far as `size` bytes fit into `data`; false when it is missing or
// larger.
bool QueryValue(HKEY key, const wchar_t* name, void* data, DWORD* size, DWORD* type) {
  *type = 0;
  return RegQueryValueExW(key, name, nullptr, type, static_cast<BYTE*>(data), size) == ERROR_SUCCESS;
}

void ReadDword(HKEY key, const wchar_t* name, int32_t* value) {
  uint8_t data[sizeof(int32_t)];
  DWORD type = 0, size = sizeof(data);
  if (QueryValue(key, name, data, &size, &type)) tw::DecodeNumberValue(type, data, size, value);
}

void ReadFrameTime(HKEY key, const wchar_t* name, int64_t* value) {
  uint8_t data[sizeof(int64_t)];
  DWORD type = 0, size = sizeof(data);
  if (QueryValue(key, name, data, &size, &type)) tw::DecodeFrameTimeValue(type, data, size, value);
}

// A string value into a buffer of `chars` characters, always terminated inside it. False, with an
// empty buffer, when the value is missing, no string, or does not fit.
bool ReadString(HKEY key, const wchar_t* name, wchar_t* buffer, DWORD chars) {
  DWORD type = 0, size = chars * sizeof(wchar_t);
  size_t length = 0;
  if (QueryValue(key, name, buffer, &size, &type) &&
      tw::DecodeStringValue(type, reinterpret_cast<const uint8_t*>(buffer), size, chars, &length)) {
    buffer[length] = L'\0';
    return true;
  }
  buffer[0] = L'\0';
  return false;
}

void ReadDeviceName(HKEY key, const wchar_t* name, wchar_t (&device)[TWDeviceMonikerChars]) {
  wchar_t text[TWDeviceMonikerChars];
  TWStoreDeviceName(device, ReadString(key, name, text, TWDeviceMonikerChars) ? text : nullptr);
}

void WriteDword(HKEY key, const wchar_t* name, int32_t value) {
  DWORD data = static_cast<DWORD>(value);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
}

void WriteNumbers(HKEY key, const TWSettings& settings, const NumberValue* begin, const NumberValue* end) {
  for (const NumberValue* v = begin; v != end; ++v) WriteDword(key, v->name, settings.*(v->field));
}

void ReadNumbers(HKEY key, TWSettings& settings, const NumberValue* begin, const NumberValue* end) {
  for (const NumberValue* v = begin; v != end; ++v) ReadDword(key, v->name, &(settings.*(v->field)));
}

void WriteString(HKEY key, const wchar_t* name, const wchar_t* text) {
  DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
}

}  // namespace

void CTW::LoadSettings() {
  RegistryKey key;
  // Without a key the constructor values stand; they already make a filter that can deliver. The
  // overlay takes the defaults of its missing values, as it does from a key without them.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, TWRegistryKey, 0, KEY_READ, key.Put()) != ERROR_SUCCESS) {
    m_overlay.LoadRegistry(nullptr);
    return;
  }

  TWSettings read;
  {
    CAutoLock lock(&m_filterLock);
    read = m_settings;
    ReadDeviceName(key.Get(), TWRegDevice1, m_settings.Device1);
    ReadDeviceName(key.Get(), TWRegDevice2, m_settings.Device2);
  }

  wchar_t layoutName[kLayoutChars];
  if (ReadString(key.Get(), TWRegLayout, layoutName, kLayoutChars)) {
    int layout = 0;
    if (SUCCEEDED(GetLayoutFromName(layoutName, &layout))) read.Layout = layout;
  }
  ReadNumbers(key.Get(), read, std::begin(kNumbersBeforeFramerate), std::end(kNumbersBeforeFramerate));
  ReadFrameTime(key.Get(), TWRegFramerate, &read.FrameTime);
  ReadNumbers(key.Get(), read, std::begin(kNumbersAfterFramerate), std::end(kNumbersAfterFramerate));

  // Through the interface, so that a format that cannot be delivered keeps the current one.
  SetOutputFormat(read.Width, read.Height, read.Colorspace, 0, read.Layout, read.FrameTime);
  SetProcessing(read.Gamma, read.Sharpness, read.Whitelevel, read.Blacklevel, read.ConvertToITU);
  SetFlips(read.FlipLeftHorizontally, read.FlipLeftVertically, read.FlipRightHorizontally,
           read.FlipRightVertically);
  CAutoLock lock(&m_filterLock);
  m_settings.UseTimestamps = read.UseTimestamps;
  m_settings.SynchronizeTapes = read.SynchronizeTapes;
  m_settings.RenderAudio = read.RenderAudio;
  m_settings.Deinterlace = read.Deinterlace;
  m_overlay.LoadRegistry(key.Get());
}

void CTW::SaveSettings() {
  RegistryKey key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, TWRegistryKey, 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(),
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  CAutoLock lock(&m_filterLock);
  // Write failures are ignored: the next filter starts from what could be stored.
  WriteString(key.Get(), TWRegDevice1, m_settings.Device1);
  WriteString(key.Get(), TWRegDevice2, m_settings.Device2);
  WriteNumbers(key.Get(), m_settings, std::begin(kNumbersBeforeFramerate), std::end(kNumbersBeforeFramerate));
  int64_t frameTime = m_settings.FrameTime;
  RegSetValueExW(key.Get(), TWRegFramerate, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&frameTime),
                 sizeof(frameTime));
  WriteNumbers(key.Get(), m_settings, std::begin(kNumbersAfterFramerate), std::end(kNumbersAfterFramerate));
  m_overlay.SaveRegistry(key.Get());
}
