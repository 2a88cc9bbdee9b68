/*
 * Checks the two stored forms of the settings: a fixed-size binary record and single registry
 * values. The record is encoded, inspected at byte offsets and decoded again, then judged for
 * validity together with a layout that it does not contain itself. Registry values are decoded by
 * declared type and byte count, and a mismatch is reported as a failure instead of being
 * converted. The string cases concentrate on whether a terminator is present or still fits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/persist_record.h"
#include "formats/registry_values.h"
#include "shared/tw_types.h"

namespace tw {
namespace {

// Copies the bytes, so the offset needs no alignment. The value is in host order, which matches
// the record on a little-endian machine.
int32_t Int32At(const uint8_t* bytes, size_t at) {
  int32_t v;
  std::memcpy(&v, bytes + at, 4);
  return v;
}

TEST(PersistRecord, FieldsInRecordOrderLittleEndian) {
  PersistRecord r;
  r.Width = 720;
  r.Height = 576;
  r.Colorspace = TWColorspace_RGB24;
  r.BitsPerPixel = 24;
  // Both halves are non-zero and different, so swapped or truncated halves would show at offsets
  // 16 and 20.
  r.Framerate = 0x100000005LL;
  r.Gamma = 12;
  r.FlipRightVertically = 1;
  r.SynchronizeTapes = -3;
  uint8_t bytes[kPersistRecordSize];
  EncodePersistRecord(r, bytes);
  EXPECT_EQ(Int32At(bytes, 0), 720);
  EXPECT_EQ(Int32At(bytes, 12), 24);
  EXPECT_EQ(Int32At(bytes, 16), 5) << "frame time low half";
  EXPECT_EQ(Int32At(bytes, 20), 1) << "frame time high half";
  EXPECT_EQ(Int32At(bytes, 24), 12) << "gamma";
  EXPECT_EQ(Int32At(bytes, 60), 1) << "right vertical flip";
  EXPECT_EQ(Int32At(bytes, 72), -3) << "last field";

  PersistRecord back;
  ASSERT_TRUE(DecodePersistRecord(bytes, sizeof bytes, &back));
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
  // The size must match exactly; a longer buffer is refused just like a shorter one.
  EXPECT_FALSE(DecodePersistRecord(bytes, sizeof bytes - 1, &back));
  EXPECT_FALSE(DecodePersistRecord(bytes, sizeof bytes + 1, &back));
  EXPECT_FALSE(DecodePersistRecord(nullptr, sizeof bytes, &back));
}

// Stricter than OutputFormatFits alone, which takes 0x0 and negative sides by magnitude: a record
// needs positive sides, and also the bit count of its colour space.
TEST(PersistRecord, ValidityUsesTheOutputFormatCheck) {
  struct Case {
    const char* what;
    int32_t width, height, colorspace, bits;
    int64_t frameTime;
    int layout;
    bool valid;
  };
  // A frame time of 0 is valid, as the accepted dual stream row shows, so the rejected rows with 0
  // fail for the reason they name.
  const Case cases[] = {
      {"usual", 640, 480, TWColorspace_UYVY, 16, 400000, TWLayout_SideBySideRF, true},
      {"bits not the colour space's", 640, 480, TWColorspace_UYVY, 24, 0, TWLayout_SideBySideRF, false},
      {"colour space outside the list", 640, 480, 7, 32, 0, TWLayout_SideBySideRF, false},
      {"zero width", 0, 480, TWColorspace_UYVY, 16, 0, TWLayout_SideBySideRF, false},
      {"negative height", 640, -480, TWColorspace_RGB24, 24, 0, TWLayout_SideBySideRF, false},
      {"negative frame time", 640, 480, TWColorspace_UYVY, 16, -1, TWLayout_SideBySideRF, false},
      {"odd 4:2:2 width", 641, 480, TWColorspace_YUY2, 16, 0, TWLayout_DualStream, false},
      {"eye at the side limit, dual stream", 16384, 2048, TWColorspace_UYVY, 16, 0, TWLayout_DualStream, true},
      {"same eye doubled side by side", 16384, 2048, TWColorspace_UYVY, 16, 0, TWLayout_SideBySideRF, false},
  };
  for (const Case& c : cases) {
    PersistRecord r;
    r.Width = c.width;
    r.Height = c.height;
    r.Colorspace = c.colorspace;
    r.BitsPerPixel = c.bits;
    r.Framerate = c.frameTime;
    EXPECT_EQ(IsPersistRecordValid(r, c.layout), c.valid) << c.what;
  }
}

// Writes the low byte of each unit first; the optional terminator is two zero bytes.
std::vector<uint8_t> Utf16(const std::u16string& text, bool terminated) {
  std::vector<uint8_t> bytes;
  for (char16_t ch : text) {
    bytes.push_back(uint8_t(ch));
    bytes.push_back(uint8_t(ch >> 8));
  }
  if (terminated) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

TEST(RegistryValues, NumbersAndFrameTimeByTypeAndSize) {
  // 0x051763 = 333667, and the upper four bytes are zero, so the 4-byte and the 8-byte reading
  // give the same number.
  const uint8_t eight[8] = {0x63, 0x17, 0x05, 0, 0, 0, 0, 0};  // 333667
  int32_t number = -1;
  EXPECT_TRUE(DecodeNumberValue(kRegDword, eight, 4, &number));
  EXPECT_EQ(number, 333667);
  EXPECT_FALSE(DecodeNumberValue(kRegBinary, eight, 4, &number)) << "a number of the wrong type is missing";
  EXPECT_FALSE(DecodeNumberValue(kRegDword, eight, 3, &number));
  EXPECT_FALSE(DecodeNumberValue(kRegString, eight, 4, &number)) << "text is never read as a number";
  int64_t frameTime = -1;
  EXPECT_TRUE(DecodeFrameTimeValue(kRegBinary, eight, 8, &frameTime)) << "as the application writes it";
  EXPECT_EQ(frameTime, 333667);
  EXPECT_TRUE(DecodeFrameTimeValue(kRegQword, eight, 8, &frameTime)) << "as the filter writes it";
  // A 4-byte number is not widened to a frame time; both accepted types need all 8 bytes.
  EXPECT_FALSE(DecodeFrameTimeValue(kRegDword, eight, 4, &frameTime));
  EXPECT_FALSE(DecodeFrameTimeValue(kRegQword, eight, 7, &frameTime));
}

TEST(RegistryValues, StringsStayInsideTheirBuffer) {
  struct Case {
    const char* what;
    uint32_t type;
    std::vector<uint8_t> data;
    // Counted in UTF-16 units with room for the terminator: "abc" with its terminator fills 4,
    // while an unterminated "abcd" leaves no room for one and is refused.
    size_t capacity;
    bool ok;
    size_t length;
  };
  // Seven bytes: three whole units and a stray byte, which is left out of the length.
  std::vector<uint8_t> odd = Utf16(u"abc", false);
  odd.push_back('d');
  // Five units: a, b, 0, c, d. The last is no terminator, so a capacity of 5 fails and 6 leaves
  // room for one; the length then stops at the first zero and is 2.
  std::vector<uint8_t> inner = Utf16(u"ab", true);
  const std::vector<uint8_t> tail = Utf16(u"cd", false);
  inner.insert(inner.end(), tail.begin(), tail.end());
  const Case cases[] = {
      {"terminated", kRegString, Utf16(u"abc", true), 8, true, 3},
      {"expandable", kRegExpandString, Utf16(u"abc", true), 8, true, 3},
      {"unterminated with room", kRegString, Utf16(u"abc", false), 4, true, 3},
      {"unterminated filling the buffer", kRegString, Utf16(u"abcd", false), 4, false, 0},
      {"terminated filling the buffer", kRegString, Utf16(u"abc", true), 4, true, 3},
      {"over the buffer", kRegString, Utf16(u"abcde", true), 4, false, 0},
      {"odd last byte", kRegString, odd, 8, true, 3},
      {"empty", kRegString, {}, 4, true, 0},
      {"inner terminator in a full buffer", kRegString, inner, 5, false, 0},
      {"inner terminator with room", kRegString, inner, 6, true, 2},
      {"no string", kRegDword, Utf16(u"ab", true), 8, false, 0},
  };
  for (const Case& c : cases) {
    // The data in an allocation of its own size, so that a read past it is caught.
    std::vector<uint8_t> data(c.data);
    data.reserve(data.size());
    size_t length = 99;
    // An empty vector's data() may be null, so the empty case passes a real address with size 0.
    const uint8_t dummy = 0;
    const bool ok = DecodeStringValue(c.type, data.empty() ? &dummy : data.data(), data.size(), c.capacity, &length);
    EXPECT_EQ(ok, c.ok) << c.what;
    // The length is compared only after success; on failure the test makes no demand on it.
    if (ok && c.ok) {
      EXPECT_EQ(length, c.length) << c.what;
    }
  }
}

}  // namespace
}  // namespace tw
