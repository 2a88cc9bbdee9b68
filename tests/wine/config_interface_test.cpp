// ITWConfig on the capture filter: codes, options, flips, devices, commands, the aspect ratio, the
// layout names and the dirty flag of the persisted record.
//
// Refusals while an output is connected (E_UNEXPECTED from SetDevices, SetOutputFormat and what
// delegates to it; RenderAudio and Deinterlace kept) need a connected "Output 1"; these tests see
// only the no-output-connected side and the flag that reports it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shared/tw_config.h"
#include "shared/tw_guids.h"
#include "support/test_stream.h"
#include "support/tw_library.h"

namespace {

// The fields of the output format without the reserved one, which the fixture's helpers check and
// fill themselves. It stays an aggregate so that the case tables can write formats in braces.
struct Format {
  int width, height, colorspace, layout;
  int64_t frameTime;
  bool operator==(const Format& o) const {
    return width == o.width && height == o.height && colorspace == o.colorspace && layout == o.layout &&
           frameTime == o.frameTime;
  }
};

// Failure messages and traces print a format through this; without it a mismatch would show up as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Format& f) {
  return os << f.width << "x" << f.height << " cs " << f.colorspace << " layout " << f.layout << " ft "
            << f.frameTime;
}

// These need the form of device monikers, because SetDevices turns other text into an empty name.
// No such device has to exist: the tests only compare the strings.
const std::wstring kLeft = L"@device:sw:{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\Left";
const std::wstring kRight = L"@device:sw:{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\Right";

// Every test gets a filter of its own, and the settings key is deleted before it is created and
// after it is released. Settings stored by one test therefore cannot become the starting values of
// the next.
class ConfigInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteSettingsKey();
    filter = TwCreate<IBaseFilter>(CLSID_TW);
    ASSERT_TRUE(filter);
    ASSERT_EQ(filter->QueryInterface(IID_ITWConfig, reinterpret_cast<void**>(config.ReleaseAndGetAddressOf())), S_OK);
  }
  void TearDown() override {
    config.Reset();
    filter.Reset();
    DeleteSettingsKey();
  }

  Format OutputFormat() {
    Format f{};
    // Starts at -1 so that the check for 0 proves the method writes the reserved value.
    int reserved = -1;
    EXPECT_EQ(config->GetOutputFormat(&f.width, &f.height, &f.colorspace, &reserved, &f.layout, &f.frameTime), S_OK);
    EXPECT_EQ(reserved, 0);
    return f;
  }
  HRESULT SetFormat(const Format& f) {
    return config->SetOutputFormat(f.width, f.height, f.colorspace, 0, f.layout, f.frameTime);
  }
  int Property(int type) {
    // Starts from a value that no test expects, so a call that reports success without writing
    // anything is noticed.
    int value = 0x5A5A5A5A;
    EXPECT_EQ(config->GetProperty(type, &value), S_OK);
    return value;
  }
  std::vector<uint8_t> SavedRecord() {
    ComPtr<IPersistStream> persist;
    EXPECT_EQ(filter.As(&persist), S_OK);
    TestStream stream;
    // FALSE leaves the dirty flag alone, so looking at the bytes does not change the filter's
    // state.
    EXPECT_EQ(persist->Save(&stream, FALSE), S_OK);
    return stream.m_bytes;
  }
  int SavedBitsPerPixel() {
    std::vector<uint8_t> bytes = SavedRecord();
    int32_t bits = 0;
    // The size block starts at byte 24 with width, height and colour space of four bytes each,
    // which puts the bits per pixel at byte 36. A record of fewer than 40 bytes gives 0, a value
    // no case expects.
    if (bytes.size() >= 24 + 16) memcpy(&bits, &bytes[24 + 12], 4);
    return bits;
  }
  std::pair<std::wstring, std::wstring> Devices() {
    WCHAR *left = nullptr, *right = nullptr;
    EXPECT_EQ(config->GetDevices(&left, &right), S_OK);
    // A null pointer becomes "?", which keeps it apart from an empty name. The copies belong to
    // the caller and are freed once they are in the pair.
    std::pair<std::wstring, std::wstring> names{left ? left : L"?", right ? right : L"?"};
    CoTaskMemFree(left);
    CoTaskMemFree(right);
    return names;
  }

  // Declared first, so COM is initialised before the pointers below exist and is left only after
  // they are gone.
  ComInit com;
  ComPtr<IBaseFilter> filter;
  ComPtr<ITWConfig> config;
};

}  // namespace

TEST_F(ConfigInterface, IsHandedOutByTheFilterAndItsOutputPins) {
  ComPtr<ITWConfig> direct = TwCreate<ITWConfig>(CLSID_TW);
  EXPECT_TRUE(direct);
  // The ID attached to the interface's declaration and the separate constant must agree, since
  // callers may use either.
  EXPECT_TRUE(IsEqualIID(__uuidof(ITWConfig), IID_ITWConfig));

  ComPtr<IUnknown> filterIdentity, pinIdentity;
  ASSERT_EQ(filter.As(&filterIdentity), S_OK);
  // Set before the pins are looked up, because the loop asks for both outputs.
  ASSERT_EQ(config->SetProperty(TWProperty_Layout, TWLayout_DualStream), S_OK);
  for (const wchar_t* id : {L"Output 1", L"~Output 2"}) {
    SCOPED_TRACE(testing::Message() << std::string(id, id + wcslen(id)));
    ComPtr<IPin> pin;
    ASSERT_EQ(filter->FindPin(id, pin.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<ITWConfig> fromPin;
    ASSERT_EQ(pin.As(&fromPin), S_OK);
    // COM requires an object to give the same IUnknown pointer each time. Equal pointers therefore
    // prove that the pin hands out the filter's own ITWConfig and not an object of its own.
    ASSERT_EQ(fromPin.As(&pinIdentity), S_OK);
    EXPECT_EQ(pinIdentity.Get(), filterIdentity.Get());
  }
  ComPtr<IPin> input;
  ASSERT_EQ(filter->FindPin(L"Input 1", input.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<ITWConfig> fromInput;
  EXPECT_EQ(input.As(&fromInput), E_NOINTERFACE);
}

TEST_F(ConfigInterface, LayoutNamesBothWays) {
  // A name's position is its layout code, and the loop checks both directions against it.
  const wchar_t* const names[] = {L"SideBySideRF", L"SideBySideLF", L"OverUnderRT", L"OverUnderLT", L"DualStream"};
  for (int layout = 0; layout < 5; ++layout) {
    const WCHAR* name = nullptr;
    ASSERT_EQ(config->GetLayoutName(layout, &name), S_OK);
    EXPECT_STREQ(name, names[layout]);
    const WCHAR* again = nullptr;
    EXPECT_EQ(config->GetLayoutName(layout, &again), S_OK);
    EXPECT_EQ(again, name);  // a constant of the library, never freed
    int code = -1;
    EXPECT_EQ(config->GetLayoutFromName(names[layout], &code), S_OK);
    EXPECT_EQ(code, layout);
  }
  const WCHAR* name = nullptr;
  EXPECT_EQ(config->GetLayoutName(5, &name), E_UNEXPECTED);
  EXPECT_EQ(config->GetLayoutName(-1, &name), E_UNEXPECTED);
  // Near misses: wrong case, a trailing space, an empty name and names of no layout. The
  // comparison has to be exact.
  for (const wchar_t* other : {L"overunderlt", L"InterlacedRF", L"InterlacedLF", L"DualStream ", L""}) {
    int code = -1;
    EXPECT_EQ(config->GetLayoutFromName(other, &code), E_UNEXPECTED);
  }
}

TEST_F(ConfigInterface, SetPropertyDelegatesByCode) {
  // Each case starts from a full format, changes one property and gives the complete format
  // expected afterwards. Side effects on other fields are caught that way, and a refused change
  // must leave the start format as it was.
  struct Case {
    const char* what;
    Format start;
    int type, value;
    HRESULT expected;
    Format after;
  };
  // Colour space 3 is RGB 24, which allows odd widths; the 4:2:2 cases switch to 0 or 2. The
  // layout is 2, so the reset to 0 that comes with a new frame time can be seen.
  const Format f{640, 480, 3, TWLayout_OverUnderRT, 400000};
  const Case cases[] = {
      {"width keeps the layout", f, TWProperty_Width, 720, S_OK, {720, 480, 3, 2, 400000}},
      {"height", f, TWProperty_Height, 576, S_OK, {640, 576, 3, 2, 400000}},
      {"colour space", f, TWProperty_Colorspace, 1, S_OK, {640, 480, 1, 2, 400000}},
      {"colour space outside the list", f, TWProperty_Colorspace, 9, S_OK, {640, 480, 9, 2, 400000}},
      {"layout", f, TWProperty_Layout, 4, S_OK, {640, 480, 3, 4, 400000}},
      {"layout past the five", f, TWProperty_Layout, 5, E_INVALIDARG, f},
      {"negative layout", f, TWProperty_Layout, -1, E_INVALIDARG, f},
      {"frame time sets layout 0", f, TWProperty_Framerate, 333667, S_OK, {640, 480, 3, 0, 333667}},
      {"frame time is sign-extended", f, TWProperty_Framerate, -1, S_OK, {640, 480, 3, 0, -1}},
      {"odd width in RGB 24", f, TWProperty_Width, 641, S_OK, {641, 480, 3, 2, 400000}},
      {"odd width in 4:2:2", {640, 480, 0, 2, 400000}, TWProperty_Width, 641, E_INVALIDARG, {640, 480, 0, 2, 400000}},
      {"4:2:2 with an odd width", {641, 480, 3, 2, 0}, TWProperty_Colorspace, 2, E_INVALIDARG, {641, 480, 3, 2, 0}},
      {"output image over 32 bits", f, TWProperty_Height, 1 << 20, E_INVALIDARG, f},
      {"no range check otherwise", f, TWProperty_Width, -8, S_OK, {-8, 480, 3, 2, 400000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set anew for every case, so no case depends on the result of the one before.
    ASSERT_EQ(SetFormat(c.start), S_OK);
    EXPECT_EQ(config->SetProperty(c.type, c.value), c.expected);
    EXPECT_EQ(OutputFormat(), c.after);
    EXPECT_EQ(Property(TWProperty_Width), c.after.width);
    EXPECT_EQ(Property(TWProperty_Layout), c.after.layout);
    // The property is an int, so the 64-bit time is narrowed for the comparison. The -1 case stays
    // -1 in both widths.
    EXPECT_EQ(Property(TWProperty_Framerate), static_cast<int>(c.after.frameTime));
  }
}

TEST_F(ConfigInterface, FrameTimePropertyIsTheLow32Bits) {
  // The value is 2^32 + 5: the property keeps only the 5, while the full format call returns all
  // 64 bits.
  ASSERT_EQ(SetFormat({640, 480, 0, 0, 0x100000005LL}), S_OK);
  EXPECT_EQ(Property(TWProperty_Framerate), 5);
  EXPECT_EQ(OutputFormat().frameTime, 0x100000005LL);
}

TEST_F(ConfigInterface, BitsPerPixelFollowTheColourSpace) {
  struct Case {
    int colorspace, bits;
  };
  // The order matters. 7 is unknown and keeps the 32 bits of the 4 before it, and -1 keeps the 16
  // of the 0 before it. Moved behind the 3, both would expect 24.
  const Case cases[] = {{3, 24}, {2, 16}, {4, 32}, {7, 32}, {0, 16}, {-1, 16}, {1, 16}};
  for (const Case& c : cases) {  // in order: an unknown colour space keeps the previous bits
    SCOPED_TRACE(c.colorspace);
    ASSERT_EQ(SetFormat({640, 480, c.colorspace, 0, 0}), S_OK);
    EXPECT_EQ(SavedBitsPerPixel(), c.bits);
  }
}

// The output picture of the layout within the image limits that the picture code describes: each
// side at most 16384, at most 256 MiB.
TEST_F(ConfigInterface, OutputFormatChecksTheImageLimitsIn64Bits) {
  struct Case {
    Format format;
    HRESULT expected;
  };
  // 16384 x 4096 at 4 bytes is exactly 256 MiB, and one more row adds 65536 bytes. Side by side
  // doubles the width, so 8192 still fits and 16384 does not; over and under doubles the height.
  // In RGB 24 a row of 16382 pixels has 49146 bytes, padded to 49148: 5462 rows make 268435452
  // bytes without the padding, 4 below the limit, but 268446376 with it.
  const Case cases[] = {
      {{16384, 4096, 4, TWLayout_DualStream, 0}, S_OK},          // 256 MiB per output
      {{16384, 4097, 4, TWLayout_DualStream, 0}, E_INVALIDARG},  // one row more
      {{8192, 4096, 4, TWLayout_SideBySideRF, 0}, S_OK},
      {{16384, 4096, 4, TWLayout_SideBySideRF, 0}, E_INVALIDARG},  // doubled, it no longer fits
      {{16384, 4096, 4, TWLayout_OverUnderLT, 0}, E_INVALIDARG},
      {{16386, 2, 4, TWLayout_DualStream, 0}, E_INVALIDARG},  // a side past the limit
      {{0x7FFFFFFF, 2, 4, TWLayout_DualStream, 0}, E_INVALIDARG},
      {{-0x7FFFFFFF, -0x7FFFFFFF, 0, TWLayout_DualStream, 0}, E_INVALIDARG},
      {{16382, 5462, 3, TWLayout_DualStream, 0}, E_INVALIDARG},  // fits only without the rows' padding
      {{16380, 5461, 3, TWLayout_DualStream, 0}, S_OK},
      {{0, 0, 0, 0, 0}, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format);
    // A known format that differs from all the cases, so a refused call that still stored
    // something would be seen.
    ASSERT_EQ(SetFormat({720, 576, 1, 1, 400000}), S_OK);
    EXPECT_EQ(SetFormat(c.format), c.expected);
    const Format unchanged{720, 576, 1, 1, 400000};
    EXPECT_EQ(OutputFormat(), c.expected == S_OK ? c.format : unchanged);
  }
}

// A layout outside the five places no eye: no frame could ever be composed.
TEST_F(ConfigInterface, LayoutsOutsideTheFiveAreRefused) {
  const Format f{720, 576, 1, TWLayout_OverUnderLT, 400000};
  // Values on both sides of the valid range 0 to 4, with TWLayoutCount as the first one past it.
  // SetOutputFormat and the SetLayout command must both refuse them and keep the old format.
  for (int layout : {-1, TWLayoutCount, 9, 0x7FFFFFFF}) {
    SCOPED_TRACE(testing::Message() << "layout " << layout);
    ASSERT_EQ(SetFormat(f), S_OK);
    EXPECT_EQ(SetFormat({720, 576, 1, layout, 400000}), E_INVALIDARG);
    EXPECT_EQ(config->Command(TWCommand_SetLayout, &layout), E_INVALIDARG);
    EXPECT_EQ(OutputFormat(), f);
  }
}

TEST_F(ConfigInterface, PersistedRecordUsesTheSameCheck) {
  ComPtr<IPersistStream> persist;
  ASSERT_EQ(filter.As(&persist), S_OK);
  struct Case {
    int layout;  // current layout when the record is loaded
    int32_t width, height, colorspace, bits;
    HRESULT expected;
  };
  // The first two rows differ only in the layout: 16384 fits one picture per output, but side by
  // side it would double to 32768. The last two have the same odd width, which 4:2:2 refuses and
  // RGB 24 takes.
  const Case cases[] = {
      {TWLayout_DualStream, 16384, 4096, 4, 32, S_OK},
      {TWLayout_SideBySideRF, 16384, 4096, 4, 32, E_INVALIDARG},
      {TWLayout_SideBySideRF, 641, 480, 0, 16, E_INVALIDARG},
      {TWLayout_SideBySideRF, 641, 480, 3, 24, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " layout " << c.layout);
    ASSERT_EQ(SetFormat({640, 480, 0, c.layout, 0}), S_OK);
    // A record the filter wrote itself serves as the base, so only the four patched fields can be
    // the reason for a refusal.
    std::vector<uint8_t> record = SavedRecord();
    memcpy(&record[24], &c.width, 4);
    memcpy(&record[28], &c.height, 4);
    memcpy(&record[32], &c.colorspace, 4);
    memcpy(&record[36], &c.bits, 4);
    TestStream in(record);
    EXPECT_EQ(persist->Load(&in), c.expected);
    // A refused record must not be applied in part: the width is still the 640 set above.
    EXPECT_EQ(OutputFormat().width, c.expected == S_OK ? c.width : 640);
  }
}

TEST_F(ConfigInterface, ProcessingAndFlipsAreStoredUnchecked) {
  // Negative and very large numbers have to come back unchanged, since this call does not limit
  // them.
  ASSERT_EQ(config->SetProcessing(-5, 100000, 300, -16, 7), S_OK);
  int p[5] = {};
  ASSERT_EQ(config->GetProcessing(&p[0], &p[1], &p[2], &p[3], &p[4]), S_OK);
  EXPECT_EQ(std::vector<int>(p, p + 5), (std::vector<int>{-5, 100000, 300, -16, 7}));
  struct Case {
    int type, value;
    int expected[5];
  };
  // The rows build on each other: each one replaces a single value and expects those of the
  // earlier rows to remain, so the last row still has gamma 25 and sharpness 2.
  const Case cases[] = {
      {TWProperty_Gamma, 25, {25, 100000, 300, -16, 7}},
      {TWProperty_Sharpness, 2, {25, 2, 300, -16, 7}},
      {TWProperty_Whitelevel, 235, {25, 2, 235, -16, 7}},
      {TWProperty_Blacklevel, 16, {25, 2, 235, 16, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(config->SetProperty(c.type, c.value), S_OK);
    ASSERT_EQ(config->GetProcessing(&p[0], &p[1], &p[2], &p[3], &p[4]), S_OK);
    EXPECT_EQ(std::vector<int>(p, p + 5), std::vector<int>(c.expected, c.expected + 5));
    EXPECT_EQ(Property(c.type), c.value);
  }

  ASSERT_EQ(config->SetFlips(1, 0, 2, -1), S_OK);  // stored as given
  int f[4] = {};
  ASSERT_EQ(config->GetFlips(&f[0], &f[1], &f[2], &f[3]), S_OK);
  EXPECT_EQ(std::vector<int>(f, f + 4), (std::vector<int>{1, 0, 2, -1}));
  // A value other than 0 counts as set, so 1, 0, 2, -1 give bits 0, 2 and 3: 1 + 4 + 8 = 0xD.
  EXPECT_EQ(Property(TWProperty_Flips), 0xD);
  for (int bits : {0x5, 0xA, 0x0, 0xF}) {
    SCOPED_TRACE(bits);
    // The two extra bits of 0x30 lie above the four flips and must be dropped. Writing 0x35 reads
    // back as 0x5 and gives the flips 1, 0, 1, 0.
    EXPECT_EQ(config->SetProperty(TWProperty_Flips, bits | 0x30), S_OK);
    EXPECT_EQ(Property(TWProperty_Flips), bits);
    ASSERT_EQ(config->GetFlips(&f[0], &f[1], &f[2], &f[3]), S_OK);
    EXPECT_EQ(std::vector<int>(f, f + 4),
              (std::vector<int>{bits & 1, (bits >> 1) & 1, (bits >> 2) & 1, (bits >> 3) & 1}));
  }
}

TEST_F(ConfigInterface, OptionBits) {
  EXPECT_EQ(Property(TWProperty_Options), TWOption_UseTimestamps | TWOption_OutputDisconnected);
  struct Case {
    int written, read;
  };
  // A write replaces all the writable bits. 0x3FF without the read-only 0x188 is 0x277, and the
  // 0x8 for the unconnected output makes it 0x27F. In the second row nothing but that 0x8 remains.
  const Case cases[] = {
      // Read-only bits (0x8, 0x80, 0x100) are ignored; 0x8 reports no output connected.
      {0x3FF, 0x27F},
      {0x000, 0x008},
      {TWOption_RenderAudio | TWOption_Deinterlace, 0x068},
      {TWOption_SuspendMirroring | TWOption_SwapEyes, 0x20C},
      {TWOption_UseTimestamps | TWOption_SynchronizeTapes | TWOption_ConvertToITU, 0x01B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(config->SetProperty(TWProperty_Options, c.written), S_OK);
    EXPECT_EQ(Property(TWProperty_Options), c.read);
  }
  // The last row above set ConvertToITU, and the fifth processing value has to show it.
  int p[5] = {};
  ASSERT_EQ(config->GetProcessing(&p[0], &p[1], &p[2], &p[3], &p[4]), S_OK);
  EXPECT_EQ(p[4], 1);  // ConvertToITU is the same setting as bit 0x1

  // Configured: both devices and a positive size.
  ASSERT_EQ(config->SetDevices(kLeft.c_str(), kRight.c_str()), S_OK);
  // This test has not set a format yet, so the size that a new filter starts with must already be
  // positive.
  EXPECT_EQ(Property(TWProperty_Options) & TWOption_Configured, TWOption_Configured);
  // Each condition is broken alone: first the width is 0 with both devices named, then the right
  // device is empty with a valid size.
  ASSERT_EQ(SetFormat({0, 480, 0, 0, 0}), S_OK);
  EXPECT_EQ(Property(TWProperty_Options) & TWOption_Configured, 0);
  ASSERT_EQ(SetFormat({640, 480, 0, 0, 0}), S_OK);
  ASSERT_EQ(config->SetDevices(kLeft.c_str(), L""), S_OK);
  EXPECT_EQ(Property(TWProperty_Options) & TWOption_Configured, 0);
}

TEST_F(ConfigInterface, UnknownCodesAndStatistics) {
  int value = 0;
  // Codes that belong to no property, tried for reading and for writing.
  for (int type : {0, 1, 5, 20, -1}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(config->GetProperty(type, &value), E_UNEXPECTED);
    EXPECT_EQ(config->SetProperty(type, 1), E_UNEXPECTED);
  }
  // The statistics can be read but not written. No frame has run through this filter, so all of
  // them are 0.
  for (int type = TWProperty_FramesProcessed; type <= TWProperty_Timestamp2; ++type) {
    SCOPED_TRACE(type);
    EXPECT_EQ(config->SetProperty(type, 1), E_UNEXPECTED);
    EXPECT_EQ(Property(type), 0);
  }
  EXPECT_EQ(config->GetProperty(TWProperty_Width, nullptr), E_POINTER);
  EXPECT_EQ(config->Command(TWCommand_ResetStatistics, nullptr), S_OK);
  EXPECT_EQ(config->Command(3, nullptr), E_UNEXPECTED);
  EXPECT_EQ(config->Command(-1, nullptr), E_UNEXPECTED);
  // No capture chain is bound: there is no device to show.
  EXPECT_EQ(config->Command(TWCommand_LeftDeviceProperties, nullptr), E_FAIL);
  EXPECT_EQ(config->Command(TWCommand_RightDeviceProperties, nullptr), E_FAIL);
}

TEST_F(ConfigInterface, SetLayoutCommand) {
  ASSERT_EQ(SetFormat({720, 576, 1, TWLayout_SideBySideRF, 400000}), S_OK);
  // A layout set as part of a format does not count as commanded; only the command below raises
  // the flag.
  EXPECT_EQ(Property(TWProperty_Options) & TWOption_LayoutCommanded, 0);
  EXPECT_EQ(config->Command(TWCommand_SetLayout, nullptr), E_POINTER);
  int layout = TWLayout_DualStream;
  EXPECT_EQ(config->Command(TWCommand_SetLayout, &layout), S_OK);
  EXPECT_EQ(OutputFormat(), (Format{720, 576, 1, TWLayout_DualStream, 400000}));
  EXPECT_EQ(Property(TWProperty_Options) & TWOption_LayoutCommanded, TWOption_LayoutCommanded);

  std::vector<std::wstring> ids;
  ComPtr<IEnumPins> pins;
  ASSERT_EQ(filter->EnumPins(pins.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IPin> pin;
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    LPWSTR id = nullptr;
    ASSERT_EQ(pin->QueryId(&id), S_OK);
    ids.push_back(id);
    CoTaskMemFree(id);
  }
  // The order is part of the check, and the second output is there as soon as the command has set
  // the dual layout.
  EXPECT_EQ(ids, (std::vector<std::wstring>{L"Input 1", L"Input 2", L"Output 1", L"~Output 2"}));

  // A layout the format check refuses leaves the flag as it was and returns the refusal.
  ASSERT_EQ(SetFormat({16384, 4096, 4, TWLayout_DualStream, 0}), S_OK);
  // At this size two pictures side by side would be 32768 wide, past the limit of a side.
  layout = TWLayout_SideBySideLF;
  EXPECT_EQ(config->Command(TWCommand_SetLayout, &layout), E_INVALIDARG);
  EXPECT_EQ(OutputFormat().layout, TWLayout_DualStream);
}

TEST_F(ConfigInterface, AspectRatioWithNothingConnected) {
  struct Case {
    int width, height, layout;
    bool deinterlace;
    int x, y;
  };
  // The numbers are the composed picture's size, reduced. Side by side doubles the width: 1440 to
  // 576 is 5 to 2. The deinterlaced rows match half the height: 1440 to 288 goes by 2 down to 45
  // to 9 and by 3 to 15 to 3, where the 3 is no longer divided out. For the same reason 4 to 2
  // stays and 1440 to 480 ends at 15 to 5.
  const Case cases[] = {
      {720, 576, 0, false, 5, 2},  {720, 576, 2, false, 5, 8}, {720, 576, 4, false, 5, 4},
      {720, 576, 0, true, 15, 3},  // a factor equal to the smaller number stays
      {640, 480, 0, false, 8, 3},  {720, 480, 0, false, 15, 5}, {4, 2, 4, false, 4, 2},
      {720, 576, 1, true, 15, 3},  {720, 576, 3, true, 5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " layout " << c.layout << " deinterlace "
                                    << c.deinterlace);
    ASSERT_EQ(SetFormat({c.width, c.height, 0, c.layout, 0}), S_OK);
    // Writing the options replaces them as a whole, so each case also clears or sets Deinterlace
    // left by the one before.
    ASSERT_EQ(config->SetProperty(TWProperty_Options,
                                  TWOption_UseTimestamps | (c.deinterlace ? TWOption_Deinterlace : 0)), S_OK);
    int x = 0, y = 0;
    ASSERT_EQ(config->GetAspectRatio(&x, &y), S_OK);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST_F(ConfigInterface, DevicesAreCopiedAndCut) {
  struct Case {
    const char* what;
    const wchar_t* left;
    const wchar_t* right;
    std::wstring expectedLeft, expectedRight;
  };
  std::wstring longName = L"@device:sw:" + std::wstring(1489, L'x');  // 1500 characters
  // SetDevices returns S_OK for every row; a name it does not accept just becomes empty, while the
  // other side is still stored.
  const Case cases[] = {
      {"two monikers", kLeft.c_str(), kRight.c_str(), kLeft, kRight},
      {"cut to 1023 characters", longName.c_str(), kRight.c_str(), longName.substr(0, 1023), kRight},
      {"not a moniker", L"USB camera", kRight.c_str(), L"", kRight},
      {"null names", nullptr, nullptr, L"", L""},
      {"empty names", L"", L"", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(config->SetDevices(c.left, c.right), S_OK);
    EXPECT_EQ(Devices(), std::make_pair(c.expectedLeft, c.expectedRight));
  }

  ASSERT_EQ(config->SetDevices(kLeft.c_str(), kRight.c_str()), S_OK);
  WCHAR* first = nullptr;
  WCHAR* second = nullptr;
  WCHAR* names[2] = {};
  ASSERT_EQ(config->GetDevices(&first, &second), S_OK);
  ASSERT_EQ(config->GetDeviceArray(2, names), S_OK);
  // Both copies are still allocated here, so different addresses prove separate memory. All four
  // strings belong to the caller.
  EXPECT_NE(names[0], first);  // every call hands out its own copies
  EXPECT_EQ(std::wstring(names[0]), kLeft);
  EXPECT_EQ(std::wstring(names[1]), kRight);
  for (WCHAR* p : {first, second, names[0], names[1]}) CoTaskMemFree(p);

  WCHAR* out = nullptr;
  EXPECT_EQ(config->GetDevices(nullptr, &out), E_POINTER);
  EXPECT_EQ(config->GetDevices(&out, nullptr), E_POINTER);
  int count = 0;
  EXPECT_EQ(config->GetDeviceCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(config->GetDeviceCount(nullptr), E_POINTER);
  // The count must be exactly 2. A refused call hands out nothing, so there is nothing to free.
  EXPECT_EQ(config->GetDeviceArray(3, names), E_UNEXPECTED);
  EXPECT_EQ(config->GetDeviceArray(2, nullptr), E_POINTER);

  const WCHAR* swapped[2] = {kRight.c_str(), kLeft.c_str()};
  EXPECT_EQ(config->SetDeviceArray(1, swapped), E_UNEXPECTED);
  EXPECT_EQ(config->SetDeviceArray(2, nullptr), E_POINTER);
  // Neither refused call may have changed a name. The arrays hold the left device first, as the
  // swapped call then shows.
  EXPECT_EQ(Devices(), std::make_pair(kLeft, kRight));
  EXPECT_EQ(config->SetDeviceArray(2, swapped), S_OK);
  EXPECT_EQ(Devices(), std::make_pair(kRight, kLeft));
}

TEST_F(ConfigInterface, NullOutputPointers) {
  // Left without values, because each call must fail on its null pointer and the variables only
  // lend their addresses. The null is tried in first, middle and last place.
  int a, b, c, d, e;
  REFERENCE_TIME t;
  EXPECT_EQ(config->GetOutputFormat(nullptr, &b, &c, &d, &e, &t), E_POINTER);
  EXPECT_EQ(config->GetOutputFormat(&a, &b, &c, nullptr, &e, &t), E_POINTER);
  EXPECT_EQ(config->GetOutputFormat(&a, &b, &c, &d, &e, nullptr), E_POINTER);
  EXPECT_EQ(config->GetProcessing(&a, &b, &c, &d, nullptr), E_POINTER);
  EXPECT_EQ(config->GetFlips(&a, nullptr, &c, &d), E_POINTER);
  EXPECT_EQ(config->GetAspectRatio(&a, nullptr), E_POINTER);
  EXPECT_EQ(config->GetLayoutName(0, nullptr), E_POINTER);
  EXPECT_EQ(config->GetLayoutFromName(nullptr, &a), E_POINTER);
}

TEST_F(ConfigInterface, OnlyFormatAndProcessingMakeTheRecordDirty) {
  ComPtr<IPersistStream> persist;
  ASSERT_EQ(filter.As(&persist), S_OK);
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to this plain function pointer and get the
    // interface as their argument.
    HRESULT (*change)(ITWConfig*);
    HRESULT dirty;
  };
  // IsDirty answers S_OK for changed and S_FALSE for unchanged. The refused format turns its
  // expected E_INVALIDARG into S_OK so that the common check of the result holds for it too. Rows
  // that touch the same field use different values, such as gamma 12 and then 11, so each one is a
  // real change.
  const Case cases[] = {
      {"SetFlips", [](ITWConfig* c) { return c->SetFlips(1, 1, 0, 0); }, S_FALSE},
      {"flips property", [](ITWConfig* c) { return c->SetProperty(TWProperty_Flips, 3); }, S_FALSE},
      {"options property", [](ITWConfig* c) { return c->SetProperty(TWProperty_Options, 0x12); }, S_FALSE},
      {"SetDevices", [](ITWConfig* c) { return c->SetDevices(L"", L""); }, S_FALSE},
      {"refused format", [](ITWConfig* c) { return c->SetOutputFormat(641, 480, 0, 0, 0, 0) == E_INVALIDARG ? S_OK : E_FAIL; }, S_FALSE},
      {"SetProcessing", [](ITWConfig* c) { return c->SetProcessing(12, 0, 0, 0, 0); }, S_OK},
      {"gamma property", [](ITWConfig* c) { return c->SetProperty(TWProperty_Gamma, 11); }, S_OK},
      {"SetOutputFormat", [](ITWConfig* c) { return c->SetOutputFormat(720, 576, 1, 0, 0, 0); }, S_OK},
      {"width property", [](ITWConfig* c) { return c->SetProperty(TWProperty_Width, 704); }, S_OK},
      {"SetLayout command", [](ITWConfig* c) {
         int layout = TWLayout_OverUnderRT;
         return c->Command(TWCommand_SetLayout, &layout);
       }, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Saving with TRUE clears the flag. Each case needs that, because the one before may have left
    // the record dirty.
    TestStream cleared;
    ASSERT_EQ(persist->Save(&cleared, TRUE), S_OK);
    ASSERT_EQ(persist->IsDirty(), S_FALSE);
    EXPECT_EQ(c.change(config.Get()), S_OK);
    EXPECT_EQ(persist->IsDirty(), c.dirty);
    TestStream kept;
    ASSERT_EQ(persist->Save(&kept, FALSE), S_OK);
    EXPECT_EQ(persist->IsDirty(), c.dirty);  // a save that does not ask keeps the flag
  }
}
