// The capture filter's settings in HKCU\Software\Corvane\Twinloom: what one filter writes, what it
// reads back, and how it copes with values of the wrong kind.
#include <gtest/gtest.h>

#include <windows.h>
#include <winternl.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "shared/tw_config.h"
#include "shared/tw_guids.h"
#include "shared/tw_registry.h"
#include "support/tw_library.h"

namespace {

// Equality takes in the type as well as the bytes, so the same eight bytes stored as REG_BINARY
// and as REG_QWORD compare as different.
struct RawValue {
  DWORD type = REG_NONE;
  std::vector<uint8_t> bytes;
  bool operator==(const RawValue& o) const { return type == o.type && bytes == o.bytes; }
};

// The bytes go in little-endian order, as the registry keeps a REG_DWORD: 720 is 0x2D0 and becomes
// D0 02 00 00.
RawValue Dword(uint32_t v) { return {REG_DWORD, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}}; }
// The type is left to the caller because "Framerate" occurs with the same eight bytes under two
// types.
RawValue Eight(DWORD type, int64_t v) {
  RawValue r{type, std::vector<uint8_t>(8)};
  memcpy(r.bytes.data(), &v, 8);
  return r;
}
// The size counts bytes and includes the terminator unless told otherwise: "DualStream" takes 22
// bytes terminated and 20 without. Copying the terminator is within bounds because c_str() always
// ends in one.
RawValue Text(const std::wstring& s, DWORD type = REG_SZ, bool terminated = true) {
  size_t bytes = (s.size() + (terminated ? 1 : 0)) * sizeof(wchar_t);
  RawValue r{type, std::vector<uint8_t>(bytes)};
  memcpy(r.bytes.data(), s.c_str(), bytes);
  return r;
}

using Values = std::map<std::wstring, RawValue>;

// Stores the bytes exactly as given: RegSetValueExW may add a terminator to a string that lacks one.
void WriteValues(const Values& values) {
  using SetValueKey = LONG(WINAPI*)(HANDLE, UNICODE_STRING*, ULONG, ULONG, const void*, ULONG);
  static const auto setValueKey = reinterpret_cast<SetValueKey>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtSetValueKey")));
  // An ASSERT leaves only this function, so the calling test runs on after a failure here.
  ASSERT_TRUE(setValueKey);
  HKEY key;
  // Creates the key when it is absent, which is the usual state because the tests delete it first.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, TWRegistryKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const auto& [name, value] : values) {
    UNICODE_STRING nameString;
    nameString.Buffer = const_cast<wchar_t*>(name.c_str());
    // Both lengths count bytes and leave out the terminator, so "Width" gives 10.
    nameString.Length = nameString.MaximumLength = USHORT(name.size() * sizeof(wchar_t));
    // Zero is STATUS_SUCCESS. An EXPECT lets the loop finish after a failure, so the key is still
    // closed.
    EXPECT_EQ(setValueKey(key, &nameString, 0, value.type, value.bytes.data(), ULONG(value.bytes.size())), 0);
  }
  RegCloseKey(key);
}

// A missing key and a key without values both give an empty map. The loop has no count to go by
// and ends at the first index that RegEnumValueW refuses.
Values ReadValues() {
  Values values;
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, TWRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameChars = 256, type = 0, size = 0;
    // With no data buffer this call delivers the name, type and size, from which the buffer for
    // the second call is made.
    if (RegEnumValueW(key, i, name, &nameChars, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    RawValue v{type, std::vector<uint8_t>(size)};
    // The first call replaced the capacity with the length of the name. Without this reset the
    // second call would find the buffer too small for name and terminator.
    nameChars = 256;
    RegEnumValueW(key, i, name, &nameChars, nullptr, &type, v.bytes.data(), &size);
    values[name] = v;
  }
  RegCloseKey(key);
  return values;
}

// What the configuration interface shows of a filter.
struct Seen {
  std::wstring device1, device2;
  int width = 0, height = 0, colorspace = 0, layout = 0;
  int64_t frameTime = 0;
  int processing[5] = {};
  int flips = 0, options = 0, pinCount = 0;
};

// Uses EXPECT throughout because a GoogleTest ASSERT needs a function returning void. That is why
// the missing interface gets its own early return, which leaves the defaults of Seen in place.
Seen Look(IBaseFilter* filter) {
  Seen s;
  ComPtr<ITWConfig> config;
  EXPECT_EQ(filter->QueryInterface(IID_ITWConfig, reinterpret_cast<void**>(config.ReleaseAndGetAddressOf())), S_OK);
  if (!config) return s;
  // GetDevices hands over strings that the caller frees with CoTaskMemFree, which accepts null. A
  // null string is recorded as "?", so it cannot pass for an empty device name.
  WCHAR *left = nullptr, *right = nullptr;
  EXPECT_EQ(config->GetDevices(&left, &right), S_OK);
  s.device1 = left ? left : L"?";
  s.device2 = right ? right : L"?";
  CoTaskMemFree(left);
  CoTaskMemFree(right);
  // Only fills the parameter list; its value is not compared.
  int reserved = -1;
  EXPECT_EQ(config->GetOutputFormat(&s.width, &s.height, &s.colorspace, &reserved, &s.layout, &s.frameTime), S_OK);
  EXPECT_EQ(config->GetProcessing(&s.processing[0], &s.processing[1], &s.processing[2], &s.processing[3],
                                  &s.processing[4]), S_OK);
  EXPECT_EQ(config->GetProperty(TWProperty_Flips, &s.flips), S_OK);
  EXPECT_EQ(config->GetProperty(TWProperty_Options, &s.options), S_OK);
  ComPtr<IEnumPins> pins;
  EXPECT_EQ(filter->EnumPins(pins.ReleaseAndGetAddressOf()), S_OK);
  // ReleaseAndGetAddressOf drops the pin of the previous round before Next stores another, so no
  // reference leaks while counting.
  ComPtr<IPin> pin;
  while (pins && pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) ++s.pinCount;
  return s;
}

// A filter's whole life: created from the key as it stands, looked at, released (which saves).
Seen LiveOnce() {
  // Look copies everything into plain values, so nothing in the result keeps the filter alive. The
  // reference held here ends on return, before the caller reads the key again.
  ComPtr<IBaseFilter> filter = TwCreate<IBaseFilter>(CLSID_TW);
  EXPECT_TRUE(filter);
  // If creation failed, the zeros of an empty Seen make the caller's comparisons fail instead of
  // crashing on a null pointer.
  return filter ? Look(filter.Get()) : Seen{};
}

// The two names cover both moniker forms, a software filter and a plug and play device with
// backslashes, '#' and braces in its path.
const std::wstring kLeft = L"@device:sw:{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\Left camera";
const std::wstring kRight = L"@device:pnp:\\\\?\\usb#vid_0001&pid_0002#5&1#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";

// The key is removed on both sides of a test, so leftovers of an aborted run cannot leak in and
// the account is left without test values. As a member, com is constructed before SetUp and
// destroyed after TearDown.
class SettingsRegistry : public ::testing::Test {
 protected:
  void SetUp() override { DeleteSettingsKey(); }
  void TearDown() override { DeleteSettingsKey(); }
  ComInit com;
};

// The values a filter with constructor settings writes, with the filter's types and sizes.
Values DefaultKey() {
  // Twelve values are listed here and twelve zeros follow, 24 in all. "Layout" and "OverlayImage1"
  // are absent on purpose: the map is compared as a whole, so an extra value fails the test just
  // as a missing one does.
  Values v = {
      {L"Device1", Text(L"")}, {L"Device2", Text(L"")}, {L"Framerate", Eight(REG_QWORD, 0)},
      {L"UseTimestamps", Dword(1)}, {L"Width", Dword(640)}, {L"Height", Dword(480)}, {L"Gamma", Dword(10)},
      {L"OverlayEnabled", Dword(1)}, {L"OverlayPosition", Dword(5)}, {L"OverlayLeft", Dword(0)},
      {L"OverlayTop", Dword(0)}, {L"OverlayBorder", Dword(0)},
  };
  for (const wchar_t* name : {L"SynchronizeTapes", L"RenderAudio", L"Deinterlace", L"Colorspace", L"Sharpness",
                              L"Whitelevel", L"Blacklevel", L"ConvertToITU", L"FlipLeftHorizontally",
                              L"FlipLeftVertically", L"FlipRightHorizontally", L"FlipRightVertically"}) {
    v[name] = Dword(0);
  }
  return v;
}

}  // namespace

TEST_F(SettingsRegistry, FreshAccountGetsTheFullTableAndNoLayout) {
  Seen seen = LiveOnce();
  EXPECT_EQ(seen.width, 640);
  EXPECT_EQ(seen.height, 480);
  // TWOption_OutputDisconnected has no value in the key; it appears here because nothing is
  // connected to the filter.
  EXPECT_EQ(seen.options, TWOption_UseTimestamps | TWOption_OutputDisconnected);
  EXPECT_EQ(ReadValues(), DefaultKey());
}

// The first filter starts without a key and leaves its values behind, and the second starts from
// those. The key is read between the two lives, so the last comparison also shows that loading and
// saving again changes nothing.
TEST_F(SettingsRegistry, NoKeyBehavesLikeTheDefaultsStored) {
  Seen withoutKey = LiveOnce();
  Values written = ReadValues();
  Seen withDefaults = LiveOnce();
  EXPECT_EQ(ReadValues(), written);
  EXPECT_EQ(withoutKey.width, withDefaults.width);
  EXPECT_EQ(withoutKey.layout, withDefaults.layout);
  EXPECT_EQ(withoutKey.frameTime, withDefaults.frameTime);
  EXPECT_EQ(withoutKey.options, withDefaults.options);
  EXPECT_EQ(withoutKey.pinCount, withDefaults.pinCount);
  EXPECT_EQ(0, memcmp(withoutKey.processing, withDefaults.processing, sizeof(withoutKey.processing)));
}

TEST_F(SettingsRegistry, EveryValueReadsBackAsEitherDeliverableWroteIt) {
  // "Framerate" as the application writes it (REG_BINARY) and as the filter does (REG_QWORD).
  for (DWORD frameType : {DWORD(REG_BINARY), DWORD(REG_QWORD)}) {
    SCOPED_TRACE(frameType);
    DeleteSettingsKey();
    // Apart from the two flips left at 0, each number here differs from its default, so a value
    // that was skipped shows up. The overlay offset -3 is stored as 0xFFFFFFFD and has to survive
    // as that bit pattern.
    Values stored = {
        {L"Device1", Text(kLeft)}, {L"Device2", Text(kRight)}, {L"Width", Dword(720)}, {L"Height", Dword(576)},
        {L"Colorspace", Dword(3)}, {L"Framerate", Eight(frameType, 333667)}, {L"UseTimestamps", Dword(0)},
        {L"SynchronizeTapes", Dword(1)}, {L"RenderAudio", Dword(1)}, {L"Deinterlace", Dword(1)},
        {L"Gamma", Dword(22)}, {L"Sharpness", Dword(3)}, {L"Whitelevel", Dword(240)}, {L"Blacklevel", Dword(16)},
        {L"ConvertToITU", Dword(1)}, {L"FlipLeftHorizontally", Dword(1)}, {L"FlipLeftVertically", Dword(0)},
        {L"FlipRightHorizontally", Dword(0)}, {L"FlipRightVertically", Dword(1)},
        {L"OverlayImage1", Text(L"C:\\left.png")}, {L"OverlayEnabled", Dword(0)}, {L"OverlayPosition", Dword(9)},
        {L"OverlayLeft", Dword(uint32_t(-3))}, {L"OverlayTop", Dword(4)}, {L"OverlayBorder", Dword(12)},
    };
    WriteValues(stored);
    Seen seen = LiveOnce();
    EXPECT_EQ(seen.device1, kLeft);
    EXPECT_EQ(seen.device2, kRight);
    EXPECT_EQ(seen.width, 720);
    EXPECT_EQ(seen.height, 576);
    EXPECT_EQ(seen.colorspace, 3);
    EXPECT_EQ(seen.frameTime, 333667);
    const int processing[5] = {22, 3, 240, 16, 1};
    EXPECT_EQ(0, memcmp(seen.processing, processing, sizeof(processing)));
    // One flip on each side, in different directions: mixing up the sides alone, or the directions
    // alone, would give the other two flags.
    EXPECT_EQ(seen.flips, TWFlip_LeftHorizontally | TWFlip_RightVertically);
    // TWOption_UseTimestamps is missing because the key stores 0 for it. TWOption_Configured is
    // set here but not for a fresh account.
    EXPECT_EQ(seen.options, TWOption_ConvertToITU | TWOption_OutputDisconnected | TWOption_SynchronizeTapes |
                                TWOption_RenderAudio | TWOption_Deinterlace | TWOption_Configured);
    stored[L"Framerate"] = Eight(REG_QWORD, 333667);  // the filter writes its own type
    // Seen has no overlay fields, so this comparison is the only check on the overlay values.
    EXPECT_EQ(ReadValues(), stored);
  }
}

TEST_F(SettingsRegistry, LayoutIsReadByNameAndNeverWritten) {
  struct Case {
    RawValue layout;
    int expectedLayout;
    int expectedPins;
  };
  // The five known names map to 0 to 4, and only "DualStream" gives a fourth pin. Anything else
  // falls back to layout 0: an unknown name, other letter case, empty text, 80 characters, or the
  // number 4, which is not taken as an index.
  const Case cases[] = {
      {Text(L"SideBySideRF"), 0, 3}, {Text(L"SideBySideLF"), 1, 3}, {Text(L"OverUnderRT"), 2, 3},
      {Text(L"OverUnderLT"), 3, 3},  {Text(L"DualStream"), 4, 4},
      {Text(L"DualStream", REG_SZ, false), 4, 4},  // not terminated, but inside the buffer
      {Text(L"Interlaced"), 0, 3},   {Text(L"dualstream"), 0, 3},   {Text(L""), 0, 3},
      {Dword(4), 0, 3},              {Text(std::wstring(80, L'D')), 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "layout case expecting " << c.expectedLayout << ", size " << c.layout.bytes.size());
    DeleteSettingsKey();
    WriteValues({{L"Layout", c.layout}});
    const RawValue before = ReadValues()[L"Layout"];
    // Created here rather than through LiveOnce because FindPin below needs the living filter.
    ComPtr<IBaseFilter> filter = TwCreate<IBaseFilter>(CLSID_TW);
    ASSERT_TRUE(filter);
    Seen seen = Look(filter.Get());
    EXPECT_EQ(seen.layout, c.expectedLayout);
    EXPECT_EQ(seen.pinCount, c.expectedPins);
    ComPtr<IPin> second;
    EXPECT_EQ(filter->FindPin(L"~Output 2", second.ReleaseAndGetAddressOf()) == S_OK, c.expectedPins == 4);
    filter.Reset();
    Values after = ReadValues();
    // Checked first because operator[] would insert an empty REG_NONE value for a missing name.
    ASSERT_EQ(after.count(L"Layout"), 1u);
    EXPECT_EQ(after[L"Layout"], before);  // left as it was
    // Shows that the value reached the registry at its exact size; an added terminator would turn
    // the 20 bytes of the unterminated case into 22.
    EXPECT_EQ(before.bytes.size(), c.layout.bytes.size());
  }
}

// Each case stores a few values and gives what the filter must then show. The same expectations
// are checked against the key after release, so a refused value must also have been replaced
// there.
TEST_F(SettingsRegistry, BadValuesCountAsMissing) {
  struct Case {
    const char* what;
    Values stored;
    int width, height, colorspace;
    int64_t frameTime;
    std::wstring device1;
  };
  // 11 characters of prefix and 1012 of filler. With its terminator the name takes 1024
  // characters, the longest accepted below; 1024 without a terminator, or 1025 with one, count as
  // missing.
  std::wstring longName = L"@device:sw:" + std::wstring(1012, L'x');  // 1023 characters
  auto unterminated = [](const std::wstring& s) { return Text(s, REG_SZ, false); };
  // A whole name followed by half a character. The expected result is the name without the stray
  // byte.
  RawValue oddSized = Text(kLeft, REG_SZ, false);
  oddSized.bytes.push_back(0x41);
  // The first four bytes still read 720, so a reader that ignored the size would show 720 instead
  // of 640.
  RawValue wideDword = Dword(720);
  wideDword.bytes.resize(8);
  // The number fits in 32 bits, so the four bytes left still hold all of it; only the size is
  // wrong.
  RawValue shortQword = Eight(REG_QWORD, 333667);
  shortQword.bytes.resize(4);
  RawValue longBinary = Eight(REG_BINARY, 333667);
  longBinary.bytes.resize(12);
  // Width, height, colorspace and frame time are judged together, so one refused format also loses
  // its frame time of 400000. With no layout stored, side by side doubles the width: 65536 x 2 x
  // 8192 x 4 bytes is exactly 2^32, which would wrap to 0 in 32 bits. Likewise 16384 becomes 32768
  // and is refused, while 8192 becomes 16384 and passes. A width stored alone is combined with the
  // default height, giving 720 x 480.
  const Case cases[] = {
      {"width as text", {{L"Width", Text(L"720")}}, 640, 480, 0, 0, L""},
      {"width of 8 bytes", {{L"Width", wideDword}}, 640, 480, 0, 0, L""},
      {"width as binary", {{L"Width", {REG_BINARY, Dword(720).bytes}}}, 640, 480, 0, 0, L""},
      {"frame time as a number", {{L"Framerate", Dword(333667)}}, 640, 480, 0, 0, L""},
      {"frame time as text", {{L"Framerate", Text(L"123")}}, 640, 480, 0, 0, L""},
      {"frame time of 4 bytes", {{L"Framerate", shortQword}}, 640, 480, 0, 0, L""},
      {"frame time of 12 bytes", {{L"Framerate", longBinary}}, 640, 480, 0, 0, L""},
      {"device as a number", {{L"Device1", Dword(0x40)}}, 640, 480, 0, 0, L""},
      {"device as binary", {{L"Device1", {REG_BINARY, Text(kLeft).bytes}}}, 640, 480, 0, 0, L""},
      {"device that is no moniker", {{L"Device1", Text(L"Left camera")}}, 640, 480, 0, 0, L""},
      {"device filling the buffer unterminated", {{L"Device1", unterminated(longName + L"y")}}, 640, 480, 0, 0, L""},
      {"device over the buffer", {{L"Device1", Text(longName + L"yy")}}, 640, 480, 0, 0, L""},
      {"device of 1023 characters", {{L"Device1", Text(longName)}}, 640, 480, 0, 0, longName},
      {"device unterminated with an odd byte", {{L"Device1", oddSized}}, 640, 480, 0, 0, kLeft},
      {"device as expandable text", {{L"Device1", Text(kLeft, REG_EXPAND_SZ)}}, 640, 480, 0, 0, kLeft},
      {"output image over 32 bits", {{L"Width", Dword(0x7FFFFFFF)}, {L"Height", Dword(0x7FFFFFFF)},
                                     {L"Framerate", Eight(REG_QWORD, 400000)}}, 640, 480, 0, 0, L""},
      {"side by side RGB 32 of 4 GB", {{L"Width", Dword(65536)}, {L"Height", Dword(8192)}, {L"Colorspace", Dword(4)}},
       640, 480, 0, 0, L""},
      {"past the image side limit side by side", {{L"Width", Dword(16384)}, {L"Height", Dword(2048)}}, 640, 480, 0,
       0, L""},
      {"at the image limits", {{L"Width", Dword(8192)}, {L"Height", Dword(8192)}}, 8192, 8192, 0, 0, L""},
      {"odd width in 4:2:2", {{L"Width", Dword(641)}, {L"Colorspace", Dword(1)}}, 640, 480, 0, 0, L""},
      {"odd width in RGB 24", {{L"Width", Dword(641)}, {L"Colorspace", Dword(3)}}, 641, 480, 3, 0, L""},
      {"only the width stored", {{L"Width", Dword(720)}}, 720, 480, 0, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteSettingsKey();
    WriteValues(c.stored);
    Seen seen = LiveOnce();
    EXPECT_EQ(seen.width, c.width);
    EXPECT_EQ(seen.height, c.height);
    EXPECT_EQ(seen.colorspace, c.colorspace);
    EXPECT_EQ(seen.frameTime, c.frameTime);
    EXPECT_EQ(seen.device1, c.device1);
    EXPECT_EQ(seen.processing[0], 10);  // a missing "Gamma" keeps 10
    EXPECT_EQ(seen.options & TWOption_UseTimestamps, TWOption_UseTimestamps);
    Values after = ReadValues();
    // Text defaults to REG_SZ, so the device read from REG_EXPAND_SZ must come back as plain,
    // terminated text.
    EXPECT_EQ(after[L"Device1"], Text(c.device1));
    EXPECT_EQ(after[L"Width"], Dword(c.width));
    EXPECT_EQ(after[L"Framerate"], Eight(REG_QWORD, c.frameTime));
  }
}
