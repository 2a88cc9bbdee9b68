// ITWOverlayConfig on the capture filter: its answers, the record's clones, and the overlay values
// in HKCU\Software\Corvane\Twinloom.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shared/tw_guids.h"
#include "shared/tw_overlay_config.h"
#include "shared/tw_registry.h"
#include "support/tw_library.h"

namespace {

// Checks the overlay interface of the capture filter: its answers to good and bad arguments, who
// owns the records and strings it passes, and how the settings travel through the registry. A
// filter reads the stored values when it is created and writes them when its last reference goes,
// so tests seed the key before Create and read it back after a release. All tests share this one
// key for the user, which is why it is deleted before and after each of them. Records that the
// filter hands out are returned to it through Clone.
class OverlayConfig : public ::testing::Test {
 protected:
  void SetUp() override { DeleteSettingsKey(); }
  // The locals of a test body are gone by now, so this also removes what the filter wrote when it
  // was released.
  void TearDown() override { DeleteSettingsKey(); }

  // The returned pointer alone keeps the filter alive, so dropping it is what makes the filter
  // save. It is null when the filter or the interface cannot be had.
  ComPtr<ITWOverlayConfig> Create() {
    ComPtr<IBaseFilter> filter = TwCreate<IBaseFilter>(CLSID_TW);
    ComPtr<ITWOverlayConfig> overlay;
    if (filter) filter->QueryInterface(IID_ITWOverlayConfig, overlay.AsVoidOut());
    return overlay;
  }
  ComInit com;
};

// Frees the clones the filter hands out.
struct Clone {
  // Takes no reference on the owner, so a Clone must be declared after the ComPtr it uses and be
  // destroyed before that pointer is reset.
  explicit Clone(ITWOverlayConfig* o) : owner(o) {}
  ~Clone() {
    // The record stays null when GetOverlay failed, and then there is nothing to give back.
    if (record) owner->FreeOverlaySettings(record);
  }
  OverlaySettings* operator->() const { return record; }
  ITWOverlayConfig* owner;
  OverlaySettings* record = nullptr;
};

// Keeps a null string apart from an empty one, and avoids building a wstring from null, which is
// undefined.
std::wstring Text(const WCHAR* s) { return s ? s : L"(null)"; }

// The byte count of a string includes its terminator. A failed ASSERT leaves only this helper, not
// the test that called it.
void SetValue(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, TWRegistryKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes);
  RegCloseKey(key);
}

bool ReadValue(const wchar_t* name, DWORD* type, std::wstring* text, DWORD* number) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, TWRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  wchar_t buffer[512] = {};
  // One character of the zeroed buffer is held back, so the text is terminated even if the stored
  // string is not. A value longer than 1022 bytes is reported as not found.
  DWORD size = sizeof(buffer) - sizeof(wchar_t);
  const bool found = RegQueryValueExW(key, name, nullptr, type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (text) *text = buffer;
  // The first four bytes are the number of a REG_DWORD; for a missing value they are still zero.
  if (number) memcpy(number, buffer, sizeof(*number));
  return found;
}

TEST_F(OverlayConfig, AnswersOfEverySlot) {
  ComPtr<ITWOverlayConfig> o = Create();
  ASSERT_TRUE(o);
  int count = 0;
  EXPECT_EQ(o->GetOverlayCount(&count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(o->GetOverlayCount(nullptr), E_POINTER);
  Clone got(o.Get());
  EXPECT_EQ(o->GetOverlay(0, nullptr), E_POINTER);
  // There is one overlay, so index 1 is already out of range, and the output pointer has to stay
  // null.
  EXPECT_EQ(o->GetOverlay(1, &got.record), E_FAIL);
  EXPECT_EQ(got.record, nullptr);
  ASSERT_EQ(o->GetOverlay(0, &got.record), S_OK);
  // Copies the structure but not the strings, which still belong to the record in got.
  OverlaySettings record = *got.record;
  EXPECT_EQ(o->SetOverlay(0, nullptr), E_POINTER);
  EXPECT_EQ(o->SetOverlay(1, &record), E_FAIL);
  record.Size = 76;
  // A second change next to the wrong size: had the refused record been taken even in part, the
  // position read at the end would be 9 and not 5.
  record.Position = 9;
  EXPECT_EQ(o->SetOverlay(0, &record), E_INVALIDARG);
  EXPECT_EQ(o->Reserved6(0), E_FAIL);
  EXPECT_EQ(o->Reserved7(0, 0), E_FAIL);
  EXPECT_EQ(o->Reserved8(0), E_FAIL);
  EXPECT_EQ(o->Reserved9(0, 0), E_FAIL);
  EXPECT_EQ(o->FreeOverlaySettings(nullptr), E_POINTER);
  OverlaySettings* clone = nullptr;
  EXPECT_EQ(o->CloneOverlaySettings(nullptr, &clone), E_POINTER);
  EXPECT_EQ(o->CloneOverlaySettings(&record, nullptr), E_POINTER);
  EXPECT_EQ(o->CloneOverlaySettings(&record, &clone), E_INVALIDARG) << "size 76";
  EXPECT_EQ(clone, nullptr);

  Clone after(o.Get());
  ASSERT_EQ(o->GetOverlay(0, &after.record), S_OK);
  EXPECT_EQ(after->Position, 5u) << "a refused record changes nothing";
}

TEST_F(OverlayConfig, FreshFilterHasTheDefaults) {
  for (bool emptyKey : {false, true}) {
    // The filter of the round before wrote its settings on release, so they have to go before the
    // next one is created.
    DeleteSettingsKey();
    // The second round has a key without any overlay value, which must give the same defaults as
    // no key at all.
    if (emptyKey) SetValue(L"Unrelated", REG_DWORD, "\0\0\0\0", 4);
    ComPtr<ITWOverlayConfig> o = Create();
    Clone r(o.Get());
    ASSERT_EQ(o->GetOverlay(0, &r.record), S_OK);
    EXPECT_EQ(r->Size, 72u);
    EXPECT_EQ(r->Enabled, 1u);
    EXPECT_EQ(r->Position, 5u);
    EXPECT_EQ(r->Left, 0);
    EXPECT_EQ(r->Top, 0);
    EXPECT_EQ(r->Border, 0);
    EXPECT_EQ(r->Depth, 0);
    EXPECT_EQ(r->Name, nullptr);
    EXPECT_EQ(r->Image1, nullptr);
    EXPECT_EQ(r->Image2, nullptr);
  }
}

TEST_F(OverlayConfig, ClonesOwnTheirStrings) {
  ComPtr<ITWOverlayConfig> o = Create();
  wchar_t image[] = L"a.png";
  OverlaySettings source = {};
  source.Size = 72;
  source.Image1 = image;
  // The reserved fields are filled to show that a clone carries them over unchanged.
  source.Reserved1 = 0x1234;
  source.Reserved2[6] = 0x5678;
  Clone c(o.Get());
  ASSERT_EQ(o->CloneOverlaySettings(&source, &c.record), S_OK);
  EXPECT_EQ(c->Name, nullptr);
  EXPECT_EQ(c->Image2, nullptr);
  ASSERT_NE(c->Image1, nullptr);
  // Equal text at another address: the string was copied and not shared.
  EXPECT_NE(c->Image1, source.Image1);
  EXPECT_EQ(Text(c->Image1), L"a.png");
  EXPECT_EQ(c->Reserved1, 0x1234u);
  EXPECT_EQ(c->Reserved2[6], 0x5678u);

  // The filter keeps a clone too: the caller's record may go away.
  {
    wchar_t name[] = L"caption", right[] = L"right.png";
    OverlaySettings given = source;
    given.Name = name;
    given.Image2 = right;
    ASSERT_EQ(o->SetOverlay(0, &given), S_OK) << "S_OK although the files do not exist";
    // Spoils the caller's strings after the call; a filter that had kept the pointers would now
    // return "Xaption" and "Xight.png".
    name[0] = right[0] = L'X';
  }
  Clone back(o.Get());
  ASSERT_EQ(o->GetOverlay(0, &back.record), S_OK);
  EXPECT_EQ(Text(back->Name), L"caption");
  EXPECT_EQ(Text(back->Image2), L"right.png");
}

TEST_F(OverlayConfig, RegistryRoundTrip) {
  {
    ComPtr<ITWOverlayConfig> o = Create();
    wchar_t path[] = L"C:\\logos\\left.png";
    OverlaySettings s = {};
    s.Size = 72;
    s.Image1 = path;
    s.Enabled = 0;
    s.Position = 3;
    s.Left = -5;
    s.Top = 7;
    s.Border = 10;
    s.Depth = 4;
    ASSERT_EQ(o->SetOverlay(0, &s), S_OK);
  }  // the filter writes its settings when it goes
  DWORD type = 0, number = 0;
  std::wstring text;
  ASSERT_TRUE(ReadValue(TWRegOverlayImage1, &type, &text, nullptr));
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(text, L"C:\\logos\\left.png");
  EXPECT_FALSE(ReadValue(TWRegOverlayImage2, &type, nullptr, nullptr)) << "no path, no value";
  // Negative numbers are stored as their 32-bit pattern, so -5 is expected as 0xFFFFFFFB.
  const std::pair<const wchar_t*, DWORD> numbers[] = {{TWRegOverlayEnabled, 0}, {TWRegOverlayPosition, 3},
                                                      {TWRegOverlayLeft, DWORD(-5)}, {TWRegOverlayTop, 7},
                                                      {TWRegOverlayBorder, 10}};
  for (const auto& [name, value] : numbers) {
    ASSERT_TRUE(ReadValue(name, &type, nullptr, &number)) << testing::PrintToString(std::wstring(name));
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(number, value) << testing::PrintToString(std::wstring(name));
  }
  EXPECT_FALSE(ReadValue(L"OverlayDepth", &type, nullptr, nullptr));

  // A second filter, which can know the values only from the registry.
  ComPtr<ITWOverlayConfig> o = Create();
  {
    Clone r(o.Get());
    ASSERT_EQ(o->GetOverlay(0, &r.record), S_OK);
    EXPECT_EQ(Text(r->Image1), L"C:\\logos\\left.png");
    EXPECT_EQ(r->Image2, nullptr);
    EXPECT_EQ(r->Enabled, 0u);
    EXPECT_EQ(r->Position, 3u);
    EXPECT_EQ(r->Left, -5);
    EXPECT_EQ(r->Border, 10);
    EXPECT_EQ(r->Depth, 0) << "the depth is not stored";
    wchar_t empty[] = L"";
    // Shares its string pointers with the record in r. Only the copy's Image1 is replaced, so r
    // still gives back what it was handed.
    OverlaySettings s = *r.record;
    s.Image1 = empty;
    ASSERT_EQ(o->SetOverlay(0, &s), S_OK);
  }
  o.Reset();
  EXPECT_FALSE(ReadValue(TWRegOverlayImage1, &type, nullptr, nullptr)) << "an empty path deletes the value";
}

TEST_F(OverlayConfig, OutsideValuesAreTakenAsTheyAreOrDropped) {
  // The largest and the smallest 32-bit signed value; both are expected back without being limited
  // to some range.
  const DWORD border = 0x7FFFFFFF, left = 0x80000000;
  SetValue(TWRegOverlayBorder, REG_DWORD, &border, 4);
  SetValue(TWRegOverlayLeft, REG_DWORD, &left, 4);
  // Four bytes are the character 3 and its terminator. The text is not converted to a number, so
  // the position keeps its default of 5.
  SetValue(TWRegOverlayPosition, REG_SZ, L"3", 4);  // wrong type: missing
  std::wstring longPath(40000, L'x');
  // With the terminator this is 40001 characters, or 80002 bytes.
  SetValue(TWRegOverlayImage2, REG_SZ, longPath.c_str(), DWORD((longPath.size() + 1) * 2));
  ComPtr<ITWOverlayConfig> o = Create();
  Clone r(o.Get());
  ASSERT_EQ(o->GetOverlay(0, &r.record), S_OK);
  EXPECT_EQ(r->Border, 0x7FFFFFFF);
  EXPECT_EQ(r->Left, int32_t(0x80000000));
  EXPECT_EQ(r->Position, 5u);
  // Empty and not null: Text would turn a null pointer into "(null)".
  EXPECT_EQ(Text(r->Image2), L"") << "a path too long to be one is read as empty";
}

}  // namespace
