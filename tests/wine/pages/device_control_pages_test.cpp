// The Image Settings and Camera Control pages on a device-control object of the test's own: which rows
// they show, scrolling, and the calls that the sliders, boxes and Push make at once.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "page_harness.h"
#include <commctrl.h>

#include "filters/pages/page_resources.h"
#include "shared/tw_device_control.h"
#include "shared/tw_guids.h"

namespace {

// Opens the two property pages on a fake device object and works their controls by messages, the
// way a user would. The fake serves both interfaces from one map keyed by property index; an index
// missing from the map counts as unsupported, and the page must show no row for it. Every change
// that a page makes is stored in the map and added to a log as text, so a test can click or drag
// and then compare the log line by line. The pages act at once, which is why they never become
// dirty.
struct Property {
  // The bits of caps are 0x1 for automatic, 0x2 for manual and 0x4 for one push, so the default of
  // 0x3 has no Push button.
  long min = 0, max = 100, step = 1, def = 50, caps = 0x3;
  // The flags use the same bits for the present state; 2 is manual.
  long value = 50, flags = 2;
  // Sync, correction and save can be changed through the interface, while calibration and error
  // are only reported and are set by the test.
  BOOL sync = FALSE, calibration = FALSE, correction = FALSE, save = FALSE, error = FALSE;
};

// Both twin interfaces over one table of properties by record index, with a log of the calls that change.
class FakeDeviceControl : public ITWProcAmp, public ITWCameraControl {
 public:
  // A request for IUnknown gets the ITWProcAmp pointer whichever interface it is made on, so the
  // object keeps one identity. The two bases have different addresses, hence the explicit casts.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_ITWProcAmp) {
      *ppv = static_cast<ITWProcAmp*>(this);
    } else if (riid == IID_ITWCameraControl) {
      *ppv = static_cast<ITWCameraControl*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    ++refs;
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  // Never deletes, since the object lives on the test's stack. It therefore has to be declared
  // before the page, so that it is destroyed after it.
  STDMETHODIMP_(ULONG) Release() override { return --refs; }

  HRESULT Range(int i, long* mn, long* mx, long* st, long* df, long* caps) {
    auto p = props.find(i);
    // The caller's outputs stay untouched for an unsupported property; the page goes by the result
    // alone.
    if (p == props.end()) return E_PROP_ID_UNSUPPORTED;
    *mn = p->second.min, *mx = p->second.max, *st = p->second.step, *df = p->second.def, *caps = p->second.caps;
    return S_OK;
  }
  HRESULT Put(int i, long value, long flags) {
    // The order is index, value, flags: "Set 7 42 2" puts property 7 at 42, manual.
    log.push_back(L"Set " + std::to_wstring(i) + L" " + std::to_wstring(value) + L" " + std::to_wstring(flags));
    props[i].value = value;
    props[i].flags = flags;
    return S_OK;
  }
  HRESULT Read(int i, long* value, long* flags) {
    auto p = props.find(i);
    if (p == props.end()) return E_PROP_ID_UNSUPPORTED;
    *value = p->second.value, *flags = p->second.flags;
    return S_OK;
  }
  HRESULT PutOptions(int i, BOOL sync, BOOL correction, BOOL save) {
    // The three digits are sync, correction and save: "Options 0 101" means that sync and save are
    // on and correction is off.
    log.push_back(L"Options " + std::to_wstring(i) + L" " + std::to_wstring(sync) + std::to_wstring(correction) +
                  std::to_wstring(save));
    props[i].sync = sync, props[i].correction = correction, props[i].save = save;
    return S_OK;
  }
  HRESULT ReadOptions(int i, BOOL* sync, BOOL* calibration, BOOL* correction, BOOL* save, BOOL* error) {
    auto p = props.find(i);
    if (p == props.end()) return E_PROP_ID_UNSUPPORTED;
    *sync = p->second.sync, *calibration = p->second.calibration, *correction = p->second.correction;
    *save = p->second.save, *error = p->second.error;
    return S_OK;
  }

  STDMETHODIMP GetProcAmpRange(int i, long* a, long* b, long* c, long* d, long* e) override { return Range(i, a, b, c, d, e); }
  STDMETHODIMP SetProcAmp(int i, long v, long f) override { return Put(i, v, f); }
  STDMETHODIMP GetProcAmp(int i, long* v, long* f) override { return Read(i, v, f); }
  STDMETHODIMP GetProcAmpName(int i, const WCHAR** name) override {
    // Names depend only on the index range and not on the map, so a property has a name even when
    // it is unsupported.
    if (i < 0 || i >= TWProcAmpCount) return E_PROP_ID_UNSUPPORTED;
    *name = TWProcAmpNames[i];
    return S_OK;
  }
  STDMETHODIMP SetProcAmpSettings(int i, BOOL s, BOOL c, BOOL v) override { return PutOptions(i, s, c, v); }
  STDMETHODIMP GetProcAmpSettings(int i, BOOL* a, BOOL* b, BOOL* c, BOOL* d, BOOL* e) override {
    return ReadOptions(i, a, b, c, d, e);
  }
  // Answers yes even with an empty map; what is supported shows only from the single properties.
  STDMETHODIMP IsProcAmpSupported(BOOL* s) override {
    *s = TRUE;
    return S_OK;
  }
  STDMETHODIMP GetCameraControlRange(int i, long* a, long* b, long* c, long* d, long* e) override {
    return Range(i, a, b, c, d, e);
  }
  STDMETHODIMP SetCameraControl(int i, long v, long f) override { return Put(i, v, f); }
  STDMETHODIMP GetCameraControl(int i, long* v, long* f) override { return Read(i, v, f); }
  STDMETHODIMP GetCameraControlName(int i, const WCHAR** name) override {
    if (i < 0 || i >= TWCameraControlCount) return E_PROP_ID_UNSUPPORTED;
    *name = TWCameraControlNames[i];
    return S_OK;
  }
  STDMETHODIMP SetCameraControlSettings(int i, BOOL s, BOOL c, BOOL v) override { return PutOptions(i, s, c, v); }
  STDMETHODIMP GetCameraControlSettings(int i, BOOL* a, BOOL* b, BOOL* c, BOOL* d, BOOL* e) override {
    return ReadOptions(i, a, b, c, d, e);
  }
  STDMETHODIMP IsCameraControlSupported(BOOL* s) override {
    *s = TRUE;
    return S_OK;
  }

  std::map<int, Property> props;
  std::vector<std::wstring> log;
  ULONG refs = 1;
};

// Rows count from 1, and k picks the control within the row.
int Id(int row, int k) { return DEVICE_CONTROL_ID(row, k); }

// Reads the control's own style bit. IsWindowVisible would also want every parent window to be
// visible and could say no for a row that the page does show.
bool Shown(const PageUnderTest& p, int id) { return (GetWindowLongW(p.Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }

// Goes through the rows from top to bottom and skips hidden ones, so the result is both the set of
// rows shown and their order.
std::vector<std::wstring> RowNames(const PageUnderTest& p) {
  std::vector<std::wstring> names;
  for (int row = 1; row <= DEVICE_CONTROL_ROWS; ++row)
    if (Shown(p, Id(row, DEVICE_CONTROL_NAME))) names.push_back(p.Text(Id(row, DEVICE_CONTROL_NAME)));
  return names;
}

void Scroll(const PageUnderTest& p, int code) {
  // The message goes to the dialog with the scroll bar's handle, as the bar itself would send it.
  // SendMessage returns when the page has handled it, so the rows can be read at once.
  SendMessageW(p.Dialog(), WM_VSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(p.Item(IDC_DEVICE_CONTROL_SCROLL)));
}

TEST(DeviceControlPages, TitlesAndNeverDirty) {
  const struct {
    const CLSID* clsid;
    const wchar_t* title;
  } pages[] = {{&CLSID_TWProcAmpProperties, L"Image Settings"}, {&CLSID_TWCameraControlProperties, L"Camera Control"}};
  for (const auto& page : pages) {
    FakeDeviceControl control;
    // One supported property is enough to give both pages a first row to click in.
    control.props[0] = Property();
    PageUnderTest p(*page.clsid);
    ASSERT_TRUE(p.Created());
    PROPPAGEINFO info = {};
    ASSERT_EQ(p.page->GetPageInfo(&info), S_OK);
    EXPECT_STREQ(info.pszTitle, page.title);
    CoTaskMemFree(info.pszTitle);
    // The camera page gets an ITWProcAmp pointer as well and has to ask the object for the
    // interface it needs.
    ASSERT_EQ(p.Connect(static_cast<ITWProcAmp*>(&control)), S_OK);
    ASSERT_EQ(p.Activate(), S_OK);
    // The click changes the device straight away, so the page has nothing left to apply and the
    // site hears of no change.
    p.Click(Id(1, DEVICE_CONTROL_SYNC));
    EXPECT_EQ(p.page->IsPageDirty(), S_FALSE);
    EXPECT_EQ(p.page->Apply(), S_OK);
    EXPECT_EQ(p.site.dirtyNotifications, 0);
  }
}

TEST(DeviceControlPages, CameraControlShowsOnlyTheSupportedPropertiesInItsOrder) {
  FakeDeviceControl control;
  // Added in the opposite order to the expected rows, which follow the property index: 3 before 6.
  control.props[6] = Property();  // Focus
  control.props[3] = Property();  // Zoom
  PageUnderTest p(CLSID_TWCameraControlProperties);
  ASSERT_EQ(p.Connect(static_cast<ITWCameraControl*>(&control)), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  EXPECT_EQ(RowNames(p), (std::vector<std::wstring>{L"Zoom:", L"Focus:"}));
  // Two properties fill two rows, so all eight controls of each further row have to be hidden, and
  // no scroll bar is needed.
  for (int row = 3; row <= DEVICE_CONTROL_ROWS; ++row)
    for (int k = 0; k <= 7; ++k) EXPECT_FALSE(Shown(p, Id(row, k))) << "row " << row << " control " << k;
  EXPECT_FALSE(Shown(p, IDC_DEVICE_CONTROL_SCROLL));
}

TEST(DeviceControlPages, TwelveImagePropertiesScrollByPage) {
  FakeDeviceControl control;
  for (int i = 0; i < TWProcAmpCount; ++i) control.props[i] = Property();
  PageUnderTest p(CLSID_TWProcAmpProperties);
  ASSERT_EQ(p.Connect(static_cast<ITWProcAmp*>(&control)), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  EXPECT_TRUE(Shown(p, IDC_DEVICE_CONTROL_SCROLL));
  EXPECT_EQ(RowNames(p), (std::vector<std::wstring>{L"Brightness:", L"Contrast:", L"Hue:", L"Saturation:",
                                                    L"Sharpness:", L"Gamma:"}));
  Scroll(p, SB_LINEUP);  // stays at the top
  EXPECT_EQ(RowNames(p).front(), L"Brightness:");
  Scroll(p, SB_PAGEDOWN);
  EXPECT_EQ(RowNames(p), (std::vector<std::wstring>{L"Color Enable:", L"White Balance:", L"Backlight Compensation:",
                                                    L"Gain:", L"Balance Green-Red:", L"Balance Yellow-Blue:"}));
  // A slider of row 2 now acts on the eighth property.
  SendMessageW(p.Item(Id(2, DEVICE_CONTROL_SLIDER)), TBM_SETPOS, TRUE, 42);
  SendMessageW(p.Dialog(), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
               reinterpret_cast<LPARAM>(p.Item(Id(2, DEVICE_CONTROL_SLIDER))));
  EXPECT_EQ(p.Text(Id(2, DEVICE_CONTROL_VALUE)), L"42");
  // After the page down, row 1 stands for index 6 and row 2 for index 7. An offset left out of the
  // calculation would log index 1 instead.
  EXPECT_EQ(control.log, (std::vector<std::wstring>{L"Set 7 42 2"}));
}

TEST(DeviceControlPages, RowsShowCapabilitiesCalibrationAndErrors) {
  FakeDeviceControl control;
  Property plain;
  plain.caps = 0x2;  // manual only
  Property full;
  full.caps = 0x7;  // automatic, manual, one push
  full.calibration = TRUE;
  full.error = TRUE;
  Property wide;
  // These bounds and the value do not fit in a signed 16-bit word, which ends at 32767, so they
  // would come back changed if the page packed the range into one message parameter.
  wide.min = -70000;
  wide.max = 70000;
  wide.value = 65000;
  control.props[0] = plain;
  control.props[1] = full;
  control.props[2] = wide;
  PageUnderTest p(CLSID_TWProcAmpProperties);
  ASSERT_EQ(p.Connect(static_cast<ITWProcAmp*>(&control)), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  // Without the automatic bit the box is disabled but still there, while the Push button is hidden
  // altogether.
  EXPECT_FALSE(p.Enabled(Id(1, DEVICE_CONTROL_AUTO)));
  EXPECT_FALSE(Shown(p, Id(1, DEVICE_CONTROL_PUSH)));
  // The correction box depends on calibration, which is off for this property and on for the next.
  EXPECT_FALSE(p.Enabled(Id(1, DEVICE_CONTROL_CORR)));
  EXPECT_EQ(p.Text(Id(1, DEVICE_CONTROL_VALUE)), L"50");
  EXPECT_TRUE(p.Enabled(Id(2, DEVICE_CONTROL_AUTO)));
  EXPECT_TRUE(Shown(p, Id(2, DEVICE_CONTROL_PUSH)));
  EXPECT_TRUE(p.Enabled(Id(2, DEVICE_CONTROL_CORR)));
  // The error takes the place of the number; the property's value is still 50.
  EXPECT_EQ(p.Text(Id(2, DEVICE_CONTROL_VALUE)), L"Error");
  // Ranges past 16 bits keep their bounds.
  HWND slider = p.Item(Id(3, DEVICE_CONTROL_SLIDER));
  EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMIN, 0, 0), -70000);
  EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0), 70000);
  EXPECT_EQ(p.SliderPosition(Id(3, DEVICE_CONTROL_SLIDER)), 65000);
}

TEST(DeviceControlPages, AutoPushAndTheOptionBoxesActAtOnce) {
  FakeDeviceControl control;
  Property p0;
  p0.caps = 0x7;
  p0.value = 30;
  // Set on the device before the page opens, so the box must come up checked.
  p0.sync = TRUE;
  p0.calibration = TRUE;
  control.props[0] = p0;
  PageUnderTest p(CLSID_TWProcAmpProperties);
  ASSERT_EQ(p.Connect(static_cast<ITWProcAmp*>(&control)), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  EXPECT_TRUE(p.Checked(Id(1, DEVICE_CONTROL_SYNC)));

  p.Click(Id(1, DEVICE_CONTROL_AUTO));
  // While the device sets the value by itself the slider is locked; the second click returns to
  // manual and frees it.
  EXPECT_FALSE(p.Enabled(Id(1, DEVICE_CONTROL_SLIDER)));
  p.Click(Id(1, DEVICE_CONTROL_AUTO));
  EXPECT_TRUE(p.Enabled(Id(1, DEVICE_CONTROL_SLIDER)));
  p.Click(Id(1, DEVICE_CONTROL_PUSH));
  p.Click(Id(1, DEVICE_CONTROL_SAVE));  // Sync and correction keep their states
  p.Click(Id(1, DEVICE_CONTROL_CORR));
  // The value stays 30 while the flags go 1 for automatic, 2 for manual and 4 for one push. Save
  // is then added to the sync that was already on, giving 101, and correction makes it 111.
  EXPECT_EQ(control.log, (std::vector<std::wstring>{L"Set 0 30 1", L"Set 0 30 2", L"Set 0 30 4", L"Options 0 101",
                                                    L"Options 0 111"}));
}

}  // namespace
