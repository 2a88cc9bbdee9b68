// The Overlay page on an overlay interface of the test's own: the record's fields in the controls, the
// alignment's effect on the position edits, Apply writing the record back, and disconnection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "page_harness.h"
#include "filters/pages/page_resources.h"
#include "shared/tw_guids.h"
#include "shared/tw_overlay_config.h"

namespace {

// Makes a CoTaskMemAlloc copy that the receiver must free. Null stays null while an empty string
// becomes a block holding just the terminator, so a path that was never set and one that was
// cleared remain different values.
WCHAR* Copy(const wchar_t* text) {
  if (!text) return nullptr;
  // The added one is the terminator: "overlay" has 7 characters, so 8 are copied, 16 bytes with
  // two-byte characters.
  size_t bytes = (wcslen(text) + 1) * sizeof(WCHAR);
  WCHAR* copy = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
  memcpy(copy, text, bytes);
  return copy;
}

// Keeps one record, hands out clones of it and takes clones of what is set; strings by CoTaskMemAlloc.
class FakeOverlayConfig : public ITWOverlayConfig {
 public:
  FakeOverlayConfig() {
    record.Size = TWOverlaySettingsSize;
    record.Name = Copy(L"overlay");
    record.Image1 = Copy(L"C:\\left.png");
    record.Image2 = nullptr;
    record.Enabled = 1;
    record.Position = TWOverlayPosition_CenterMiddle;
    record.Left = 5;
    record.Top = 6;
    record.Border = 3;
    record.Depth = 7;
    record.Reserved1 = 0x11;
    record.Reserved2[0] = 0x22;
  }
  ~FakeOverlayConfig() { FreeStrings(record); }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_ITWOverlayConfig) {
      *ppv = static_cast<ITWOverlayConfig*>(this);
      ++refs;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  // Releasing the last reference deletes nothing, because the tests keep this object on the stack.
  // The count starts at 1 for the test itself, so a value of 1 afterwards means that every
  // reference the page took was given back.
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP GetOverlayCount(int* count) override {
    *count = 1;
    return S_OK;
  }
  STDMETHODIMP GetOverlay(int, OverlaySettings** settings) override {
    if (failGet) return E_FAIL;
    // Counted after the failure check, so a refused call leaves no clone owed. FreeOverlaySettings
    // counts down again, and zero means that each record handed out came back.
    ++outstanding;
    return CloneOverlaySettings(&record, settings);
  }
  STDMETHODIMP SetOverlay(int, const OverlaySettings* settings) override {
    ++sets;
    // The old strings must go before the assignment overwrites their pointers. The assignment then
    // borrows the caller's pointers, which the three copies below replace, since the caller keeps
    // its own strings. The argument must not be this object's own record, whose strings are freed
    // here.
    FreeStrings(record);
    record = *settings;
    record.Name = Copy(settings->Name);
    record.Image1 = Copy(settings->Image1);
    record.Image2 = Copy(settings->Image2);
    return S_OK;
  }
  STDMETHODIMP Reserved6(int) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved7(int, int) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved8(int) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved9(int, int) override { return E_NOTIMPL; }
  STDMETHODIMP FreeOverlaySettings(OverlaySettings* settings) override {
    --outstanding;
    // Strings first, then the block that holds their pointers.
    FreeStrings(*settings);
    CoTaskMemFree(settings);
    return S_OK;
  }
  STDMETHODIMP CloneOverlaySettings(const OverlaySettings* source, OverlaySettings** clone) override {
    auto* c = static_cast<OverlaySettings*>(CoTaskMemAlloc(sizeof(OverlaySettings)));
    *c = *source;
    // The structure copy duplicated the pointers only. Giving the clone its own strings lets
    // source and clone be freed independently; sharing them would free the same blocks twice.
    c->Name = Copy(source->Name);
    c->Image1 = Copy(source->Image1);
    c->Image2 = Copy(source->Image2);
    *clone = c;
    return S_OK;
  }

  static void FreeStrings(OverlaySettings& s) {
    CoTaskMemFree(s.Name);
    CoTaskMemFree(s.Image1);
    CoTaskMemFree(s.Image2);
    // Nulling the pointers makes a second call harmless, since CoTaskMemFree accepts null.
    s.Name = s.Image1 = s.Image2 = nullptr;
  }

  OverlaySettings record = {};
  ULONG refs = 1;
  int outstanding = 0;
  int sets = 0;
  bool failGet = false;
};

TEST(OverlayPage, ShowsTheRecordAndEnablesThePositionOnlyForTheCustomAlignment) {
  FakeOverlayConfig config;
  PageUnderTest p(CLSID_TWOverlayProperties);
  ASSERT_EQ(p.Connect(&config), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  EXPECT_EQ(p.ComboEntries(IDC_OVERLAY_ALIGNMENT),
            (std::vector<std::wstring>{L"Custom position", L"Left top", L"Center top", L"Right top", L"Left middle",
                                       L"Center middle", L"Right middle", L"Left bottom", L"Center bottom",
                                       L"Right bottom"}));
  // The record holds the centre-middle position, which is the sixth entry, index 5. Index 0 is the
  // custom position, the one for which the left and top edits become usable.
  EXPECT_EQ(p.ComboSelection(IDC_OVERLAY_ALIGNMENT), 5);
  EXPECT_EQ(p.Text(IDC_OVERLAY_IMAGE1), L"C:\\left.png");
  EXPECT_EQ(p.Text(IDC_OVERLAY_IMAGE2), L"");
  EXPECT_EQ(p.Text(IDC_OVERLAY_BORDER), L"3");
  EXPECT_TRUE(p.Checked(IDC_OVERLAY_ENABLED));
  EXPECT_FALSE(p.Enabled(IDC_OVERLAY_LEFT));
  EXPECT_FALSE(p.Enabled(IDC_OVERLAY_TOP));
  EXPECT_TRUE(p.Enabled(IDC_OVERLAY_BORDER));
  // Filling the controls from the record must not look like a change made by the user.
  EXPECT_EQ(p.site.dirtyNotifications, 0);

  p.SelectCombo(IDC_OVERLAY_ALIGNMENT, 0);
  EXPECT_TRUE(p.Enabled(IDC_OVERLAY_LEFT));
  EXPECT_TRUE(p.Enabled(IDC_OVERLAY_TOP));
  EXPECT_EQ(p.page->IsPageDirty(), S_OK);
}

TEST(OverlayPage, ApplyWritesTheFieldsAndKeepsTheOthers) {
  FakeOverlayConfig config;
  {
    PageUnderTest p(CLSID_TWOverlayProperties);
    ASSERT_EQ(p.Connect(&config), S_OK);
    ASSERT_EQ(p.Activate(), S_OK);
    // Image1 goes from a path to empty and Image2 from null to a path, so both directions of
    // change are covered.
    p.SetText(IDC_OVERLAY_IMAGE1, L"");
    p.SetText(IDC_OVERLAY_IMAGE2, L"C:\\right.png");
    p.SelectCombo(IDC_OVERLAY_ALIGNMENT, 0);
    p.SetText(IDC_OVERLAY_LEFT, L"12");
    p.SetText(IDC_OVERLAY_TOP, L"-3");
    // Text that is not a number is expected to apply as 0. The record started with a border of 3,
    // so the 0 checked below shows that the field was really written.
    p.SetText(IDC_OVERLAY_BORDER, L"abc");
    p.Click(IDC_OVERLAY_ENABLED);
    ASSERT_EQ(p.page->Apply(), S_OK);
  }
  // Checked after the inner block, when the harness has already disconnected and released the
  // page. Only then can the clone and reference counts be back at their starting values.
  EXPECT_EQ(config.sets, 1);
  // A cleared edit is stored as an empty string rather than null.
  ASSERT_NE(config.record.Image1, nullptr);
  EXPECT_STREQ(config.record.Image1, L"");
  EXPECT_STREQ(config.record.Image2, L"C:\\right.png");
  EXPECT_EQ(config.record.Position, 0u);
  EXPECT_EQ(config.record.Left, 12);
  EXPECT_EQ(config.record.Top, -3);
  EXPECT_EQ(config.record.Border, 0);
  EXPECT_EQ(config.record.Enabled, 0u);
  // What the page does not edit comes back as it was read.
  EXPECT_STREQ(config.record.Name, L"overlay");
  EXPECT_EQ(config.record.Depth, 7);
  EXPECT_EQ(config.record.Reserved1, 0x11u);
  EXPECT_EQ(config.record.Reserved2[0], 0x22u);
  // The page's copy went back to its owner, and the page let the object go.
  EXPECT_EQ(config.outstanding, 0);
  EXPECT_EQ(config.refs, 1u);
}

TEST(OverlayPage, AConnectionWithoutARecordFailsAndKeepsNothing) {
  FakeOverlayConfig config;
  config.failGet = true;
  PageUnderTest p(CLSID_TWOverlayProperties);
  // GetOverlay fails inside the connection attempt, and its error is the one returned. The page
  // must drop any reference it took by then, and the later disconnect is refused because no
  // connection was made.
  EXPECT_EQ(p.Connect(&config), E_FAIL);
  EXPECT_EQ(config.refs, 1u);
  EXPECT_EQ(p.Disconnect(), E_UNEXPECTED);
}

}  // namespace
