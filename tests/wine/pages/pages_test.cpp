// The capture filter's property pages driven through IPropertyPage: initial controls from the filter's
// settings, changes made at the controls, the dirty flag, Apply through ITWConfig, disconnection.
#include <gtest/gtest.h>


#include <algorithm>

#include "chain_environment.h"
#include "chain_graph.h"
#include "filters/pages/about_text.h"
#include "shared/tw_device_control.h"
#include "shared/tw_overlay_config.h"
#include "filters/pages/page_resources.h"
#include "page_harness.h"
#include "shared/tw_config.h"
#include "shared/tw_guids.h"

namespace {

using Texts = std::vector<std::wstring>;

// All fields start at zero, so a RecordingConfig that was never applied to holds an all-zero
// format.
struct Format {
  int width = 0, height = 0, colorspace = 0, reserved = 0, layout = 0;
  REFERENCE_TIME frameTime = 0;
};

Format OutputFormat(ITWConfig* config) {
  Format f;
  // EXPECT rather than ASSERT, because an ASSERT can't be used in a function that returns a value.
  // A failure is reported and the format is still returned.
  EXPECT_EQ(config->GetOutputFormat(&f.width, &f.height, &f.colorspace, &f.reserved, &f.layout, &f.frameTime), S_OK);
  return f;
}

int Options(ITWConfig* config) {
  int options = 0;
  EXPECT_EQ(config->GetProperty(TWProperty_Options, &options), S_OK);
  return options;
}

// References held on an object right now (the AddRef/Release pair's answer).
ULONG References(IUnknown* object) {
  // AddRef makes the following Release safe to call without dropping a reference of someone
  // else's. The number returned is the count after the pair has cancelled out.
  object->AddRef();
  return object->Release();
}

// An ITWConfig that only records what a page applies (the real filter refuses formats past its limits,
// which would hide what the page passed).
class RecordingConfig : public ITWConfig {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_ITWConfig) {
      *ppv = static_cast<ITWConfig*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  // As the tests hold this object on the stack, a count of zero deletes nothing; the test compares
  // the count with its starting value of 1.
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP GetDevices(WCHAR** left, WCHAR** right) override {
    *left = *right = nullptr;
    return S_OK;
  }
  STDMETHODIMP SetDevices(const WCHAR*, const WCHAR*) override { return S_OK; }
  // The calls that answer E_NOTIMPL are ones the Source page test gets by without. A page that
  // comes to depend on one of them would see a failure here.
  STDMETHODIMP GetDeviceCount(int*) override { return E_NOTIMPL; }
  STDMETHODIMP GetDeviceArray(int, WCHAR**) override { return E_NOTIMPL; }
  STDMETHODIMP SetDeviceArray(int, const WCHAR**) override { return E_NOTIMPL; }
  // A fixed starting state: 640 by 480, YUY2, dual stream and a frame time of 0. The zero frame
  // time makes the Source page start with its default rate box checked.
  STDMETHODIMP GetOutputFormat(int* w, int* h, int* c, int* r, int* l, REFERENCE_TIME* t) override {
    *w = 640, *h = 480, *c = TWColorspace_YUY2, *r = 0, *l = TWLayout_DualStream, *t = 0;
    return S_OK;
  }
  STDMETHODIMP SetOutputFormat(int w, int h, int c, int r, int l, REFERENCE_TIME t) override {
    // Stored unjudged, so a test sees the exact numbers the page worked out from the typed text.
    applied = {w, h, c, r, l, t};
    return S_OK;
  }
  STDMETHODIMP GetProcessing(int*, int*, int*, int*, int*) override { return E_NOTIMPL; }
  STDMETHODIMP SetProcessing(int, int, int, int, int) override { return E_NOTIMPL; }
  STDMETHODIMP GetFlips(int*, int*, int*, int*) override { return E_NOTIMPL; }
  STDMETHODIMP SetFlips(int, int, int, int) override { return E_NOTIMPL; }
  // The options report a disconnected output, the state in which the Source page lets size and
  // rate be edited. Every other property reads as 0.
  STDMETHODIMP GetProperty(int type, int* value) override {
    *value = type == TWProperty_Options ? TWOption_OutputDisconnected : 0;
    return S_OK;
  }
  STDMETHODIMP SetProperty(int, int) override { return S_OK; }
  STDMETHODIMP Command(int, int*) override { return S_OK; }
  STDMETHODIMP GetAspectRatio(int*, int*) override { return E_NOTIMPL; }
  STDMETHODIMP GetLayoutName(int, const WCHAR**) override { return E_NOTIMPL; }
  STDMETHODIMP GetLayoutFromName(const WCHAR*, int*) override { return E_NOTIMPL; }

  Format applied;
  ULONG refs = 1;
};

struct PagesTest : ::testing::Test {
  void SetUp() override {
    // The settings key is removed before the filter is created, so that values stored by an
    // earlier test do not become this one's starting state.
    DeleteSettingsKey();
    filter = TwCreate<IBaseFilter>(CLSID_TW);
    ASSERT_TRUE(filter);
    ASSERT_EQ(filter->QueryInterface(IID_ITWConfig, config.AsVoidOut()), S_OK);
  }
  void TearDown() override {
    // The interface and the filter are released before the key is deleted, since the filter writes
    // its settings when it is destroyed and would otherwise put the key back.
    config.Reset();
    filter.Reset();
    DeleteSettingsKey();
  }
  ComPtr<IBaseFilter> filter;
  ComPtr<ITWConfig> config;
};

TEST_F(PagesTest, EachPageHasItsTitleAndASize) {
  const struct {
    const CLSID* clsid;
    const wchar_t* title;
  } pages[] = {{&CLSID_TWOutputProperties, L"Source"},
               {&CLSID_TWProcessingProperties, L"Processing"},
               {&CLSID_TWQualityProperties, L"Quality"},
               {&CLSID_AboutProperties, L"About"}};
  for (const auto& p : pages) {
    // Narrows the title one character at a time for the trace, which is enough because the four
    // titles are plain ASCII.
    SCOPED_TRACE(std::string(p.title, p.title + wcslen(p.title)));
    ComPtr<IPropertyPage> page = TwCreate<IPropertyPage>(*p.clsid);
    ASSERT_TRUE(page);
    PROPPAGEINFO info = {};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_STREQ(info.pszTitle, p.title);
    EXPECT_GT(info.size.cx, 0);
    EXPECT_GT(info.size.cy, 0);
    // The title string belongs to the caller of GetPageInfo, so it is freed on each pass.
    CoTaskMemFree(info.pszTitle);
  }
}

TEST_F(PagesTest, PageReleasedWithoutDisconnectingLetsTheFilterGo) {
  // The comparison is with the count before the connection, not with a fixed number, because the
  // fixture holds references of its own.
  ULONG before = References(filter.Get());
  {
    ComPtr<IPropertyPage> page = TwCreate<IPropertyPage>(CLSID_TWOutputProperties);
    ASSERT_TRUE(page);
    IUnknown* object = filter.Get();
    ASSERT_EQ(page->SetObjects(1, &object), S_OK);
    // Shows that the page really took a reference; without this the final comparison could pass
    // for a page that held nothing.
    EXPECT_GT(References(filter.Get()), before);
    // Released as Wine's frame does it: no SetObjects(0) first.
  }
  EXPECT_EQ(References(filter.Get()), before);
}

TEST_F(PagesTest, ApplyNeedsAnObjectAndASiteAndDisconnectNeedsAConnection) {
  ComPtr<IPropertyPage> page = TwCreate<IPropertyPage>(CLSID_TWProcessingProperties);
  ASSERT_TRUE(page);
  // A new page has neither object nor site, so applying is refused, and so is disconnecting, as
  // there is nothing to disconnect.
  EXPECT_EQ(page->Apply(), E_UNEXPECTED);
  EXPECT_EQ(page->SetObjects(0, nullptr), E_UNEXPECTED);
  ComPtr<IUnknown> notAFilter = TwCreate<IUnknown>(CLSID_MSB);
  IUnknown* object = notAFilter.Get();
  EXPECT_EQ(page->SetObjects(1, &object), E_NOINTERFACE);
  // The page takes exactly one object. Only one pointer stands behind this argument, so the count
  // has to be refused before a second element is read.
  EXPECT_EQ(page->SetObjects(2, &object), E_UNEXPECTED);
}

// ---- Source

TEST_F(PagesTest, SourceShowsTheColorspacesAndFrameratesInOrder) {
  // HDYC is the third entry, so the selection check below can't pass merely because the first
  // entry is selected by default.
  ASSERT_EQ(config->SetOutputFormat(640, 480, TWColorspace_HDYC, 0, 0, 0), S_OK);
  PageUnderTest p(CLSID_TWOutputProperties);
  ASSERT_EQ(p.Connect(filter.Get()), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  EXPECT_EQ(p.ComboEntries(IDC_COLORSPACE),
            (Texts{L"UYVY (YUV 4:2:2)", L"YUY2 (YUV 4:2:2)", L"HDYC (HD YUV 4:2:2)", L"RGB 24", L"RGB 32"}));
  // The selected index is compared with the colour space constant itself, so the order of the list
  // has to follow the constants' values. Inserting an entry in the middle would break this link.
  EXPECT_EQ(p.ComboSelection(IDC_COLORSPACE), TWColorspace_HDYC);
  EXPECT_EQ(p.ComboEntries(IDC_FRAMERATE), (Texts{L"30", L"29.97", L"25", L"24", L"15", L"10", L"7.5", L"5", L"3.75"}));
  EXPECT_EQ(p.Text(IDC_WIDTH), L"640");
  EXPECT_EQ(p.Text(IDC_HEIGHT), L"480");
}

TEST_F(PagesTest, SourceShowsTheFrameTimeAsAFrameRate) {
  // Frame times are in units of 100 nanoseconds, so the rate is 10,000,000 divided by the time:
  // 400000 gives 25, 333333 gives 30.00003, shown as 30, and 333667 gives 29.97. A time of 0 means
  // no rate was chosen: the default box is checked and 29.97 appears in a disabled control.
  const struct {
    REFERENCE_TIME frameTime;
    const wchar_t* shown;
    bool useDefault;
  } cases[] = {{0, L"29.97", true}, {333333, L"30", false}, {400000, L"25", false}, {333667, L"29.97", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame time " << c.frameTime);
    ASSERT_EQ(config->SetOutputFormat(640, 480, 0, 0, 0, c.frameTime), S_OK);
    PageUnderTest p(CLSID_TWOutputProperties);
    ASSERT_EQ(p.Connect(filter.Get()), S_OK);
    ASSERT_EQ(p.Activate(), S_OK);
    EXPECT_EQ(p.Text(IDC_FRAMERATE), c.shown);
    EXPECT_EQ(p.Checked(IDC_DEFAULT_FRAMERATE), c.useDefault);
    EXPECT_EQ(p.Enabled(IDC_FRAMERATE), !c.useDefault);
  }
}

TEST(SourcePage, AppliesSizeAndFrameRateAsTyped) {
  // The width is rounded down to an even number, 641 to 640, while the height of 481 stays odd.
  // Sizes are held between 0 and 10000, so 20000 becomes 10000 and -5 becomes 0. Text that is no
  // number counts as 0, and a rate of 0 gives a frame time of 0. At 3.75 frames a second the time
  // is 2666666.67, cut to 2666666.
  const struct {
    const wchar_t* width;
    const wchar_t* height;
    const wchar_t* fps;
    int expectedWidth, expectedHeight;
    REFERENCE_TIME expectedFrameTime;
  } cases[] = {
      {L"641", L"481", L"25", 640, 481, 400000},     {L"20000", L"20000", L"29.97", 10000, 10000, 333667},
      {L"-5", L"abc", L"0", 0, 0, 0},                {L"720", L"576", L"abc", 720, 576, 0},
      {L"320", L"240", L"3.75", 320, 240, 2666666},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.expectedWidth << " height " << c.expectedHeight);
    // Declared outside the inner block so that it outlives the page, which holds a pointer to it,
    // and can be examined once the page is gone.
    RecordingConfig config;
    {
      PageUnderTest p(CLSID_TWOutputProperties);
      ASSERT_EQ(p.Connect(&config), S_OK);
      ASSERT_EQ(p.Activate(), S_OK);
      p.Click(IDC_DEFAULT_FRAMERATE);  // off: the typed rate counts
      ASSERT_FALSE(p.Checked(IDC_DEFAULT_FRAMERATE));
      EXPECT_TRUE(p.Enabled(IDC_FRAMERATE));
      p.SetText(IDC_WIDTH, c.width);
      p.SetText(IDC_HEIGHT, c.height);
      p.SetText(IDC_FRAMERATE, c.fps);
      ASSERT_EQ(p.page->IsPageDirty(), S_OK);
      ASSERT_EQ(p.page->Apply(), S_OK);
      // A successful Apply clears the dirty flag that the edits had set.
      EXPECT_EQ(p.page->IsPageDirty(), S_FALSE);
    }
    EXPECT_EQ(config.applied.width, c.expectedWidth);
    EXPECT_EQ(config.applied.height, c.expectedHeight);
    EXPECT_EQ(config.applied.frameTime, c.expectedFrameTime);
    // The colour space was not touched at the controls, so it has to come back just as
    // GetOutputFormat gave it.
    EXPECT_EQ(config.applied.colorspace, TWColorspace_YUY2);
    // GetOutputFormat answered dual stream, yet side by side is expected: the page sends this
    // layout of its own instead of handing back the one it read.
    EXPECT_EQ(config.applied.layout, TWLayout_SideBySideRF);
    EXPECT_EQ(config.refs, 1u) << "the page let the object go";
  }
}

// The same path as above but through the real filter, which has to accept the format and report it
// back. The width shows the even rounding again, 721 to 720, and the layout changes from dual
// stream to side by side.
TEST_F(PagesTest, SourceAppliesAFormatToTheFilter) {
  ASSERT_EQ(config->SetOutputFormat(640, 480, TWColorspace_YUY2, 0, TWLayout_DualStream, 0), S_OK);
  PageUnderTest p(CLSID_TWOutputProperties);
  ASSERT_EQ(p.Connect(filter.Get()), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  p.SetText(IDC_WIDTH, L"721");
  p.SelectCombo(IDC_COLORSPACE, TWColorspace_RGB32);
  ASSERT_EQ(p.page->Apply(), S_OK);
  Format f = OutputFormat(config.Get());
  EXPECT_EQ(f.width, 720);
  EXPECT_EQ(f.colorspace, TWColorspace_RGB32);
  EXPECT_EQ(f.layout, TWLayout_SideBySideRF);
}

TEST_F(PagesTest, SourceAppliesTheOptionBoxesAndKeepsTheOtherBits) {
  // The first two bits have no box among those clicked and must survive Apply. The third starts
  // set so that the test can see it being cleared.
  ASSERT_EQ(config->SetProperty(TWProperty_Options, TWOption_ConvertToITU | TWOption_SwapEyes | TWOption_UseTimestamps),
            S_OK);
  PageUnderTest p(CLSID_TWOutputProperties);
  ASSERT_EQ(p.Connect(filter.Get()), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  // This box is the inverse of its option: with the timestamps in use it is unchecked, and
  // checking it clears the bit.
  EXPECT_FALSE(p.Checked(IDC_IGNORE_TIMESTAMPS));
  // The other four options start cleared, so one click on each box is expected to set its bit.
  for (int box : {IDC_IGNORE_TIMESTAMPS, IDC_SYNCHRONIZE_TAPES, IDC_RENDER_AUDIO, IDC_DEINTERLACE, IDC_LOCK_PROPERTIES})
    p.Click(box);
  ASSERT_EQ(p.page->Apply(), S_OK);
  int options = Options(config.Get());
  EXPECT_EQ(options & (TWOption_ConvertToITU | TWOption_SwapEyes), TWOption_ConvertToITU | TWOption_SwapEyes);
  EXPECT_EQ(options & TWOption_UseTimestamps, 0);
  // The lock box is the one behind this bit; the two names differ, but they stand for the same
  // setting.
  EXPECT_EQ(options & TWOption_SuspendMirroring, TWOption_SuspendMirroring);
  EXPECT_EQ(options & TWOption_SynchronizeTapes, TWOption_SynchronizeTapes);
  EXPECT_EQ(options & TWOption_RenderAudio, TWOption_RenderAudio);
  EXPECT_EQ(options & TWOption_Deinterlace, TWOption_Deinterlace);
}

TEST_F(PagesTest, SourceBecomesDirtyOnlyFromItsSettingsWhileActive) {
  PageUnderTest p(CLSID_TWOutputProperties);
  ASSERT_EQ(p.Connect(filter.Get()), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  int before = p.site.dirtyNotifications;  // setting up the controls notifies nothing
  EXPECT_EQ(before, 0);
  // No device is bound: the device's pages do not open, and nothing becomes dirty.
  p.Click(IDC_LEFT_PROPERTIES);
  p.Click(IDC_RIGHT_PROPERTIES);
  EXPECT_EQ(p.site.dirtyNotifications, 0);
  EXPECT_EQ(p.page->IsPageDirty(), S_FALSE);
  p.Click(IDC_IGNORE_TIMESTAMPS);
  // One click gives exactly one notification, where the two property buttons before it gave none.
  EXPECT_EQ(p.site.dirtyNotifications, 1);
  EXPECT_EQ(p.page->IsPageDirty(), S_OK);
}

TEST_F(PagesTest, SourceListsTheDevicesButNotTheCaptureFilterItself) {
  // The left device is the second virtual camera and the right one a name that matches no device,
  // so one list must find its selection and the other must cope with having none.
  ASSERT_EQ(config->SetDevices(TestDevices::DisplayName(1).c_str(), L"@device:sw:not-present"), S_OK);
  PageUnderTest p(CLSID_TWOutputProperties);
  ASSERT_EQ(p.Connect(filter.Get()), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  Texts left = p.ComboEntries(IDC_LEFT_DEVICE);
  EXPECT_EQ(left, p.ComboEntries(IDC_RIGHT_DEVICE));
  // The capture filter is a device in its own right, and offering it here would let it be chosen
  // as its own source.
  EXPECT_EQ(std::count(left.begin(), left.end(), L"Twinloom"), 0);
  // The virtual cameras in enumeration order; two share a friendly name.
  auto a = std::find(left.begin(), left.end(), L"Virtual Camera A");
  ASSERT_NE(a, left.end());
  // Makes sure that two more entries follow camera A before the iterators to them are read below.
  ASSERT_LE(a + 3, left.end());
  EXPECT_EQ(*(a + 1), L"Virtual Camera B");
  EXPECT_EQ(*(a + 2), L"Virtual Camera B");
  // Device1 is camera B; Device2 is not present, so the right list has no selection.
  EXPECT_EQ(p.ComboSelection(IDC_LEFT_DEVICE), static_cast<int>(a - left.begin()) + 1);
  EXPECT_EQ(p.ComboSelection(IDC_RIGHT_DEVICE), -1);

  // Applying without touching the lists keeps both configured names, the absent one too.
  p.Click(IDC_SYNCHRONIZE_TAPES);
  ASSERT_EQ(p.page->Apply(), S_OK);
  p.Click(IDC_SYNCHRONIZE_TAPES);
  ASSERT_EQ(p.page->Apply(), S_OK);
  WCHAR* l = nullptr;
  WCHAR* r = nullptr;
  ASSERT_EQ(config->GetDevices(&l, &r), S_OK);
  EXPECT_STREQ(l, TestDevices::DisplayName(1).c_str());
  // The right list shows no selection at this point, and that must not be taken as a wish to clear
  // the configured name.
  EXPECT_STREQ(r, L"@device:sw:not-present");
  // GetDevices hands out strings that the caller frees. They are released here because the same
  // two pointers are filled again below.
  CoTaskMemFree(l);
  CoTaskMemFree(r);

  // A new selection is applied by its display name.
  p.SelectCombo(IDC_RIGHT_DEVICE, static_cast<int>(a - left.begin()));
  ASSERT_EQ(p.page->Apply(), S_OK);
  ASSERT_EQ(config->GetDevices(&l, &r), S_OK);
  EXPECT_STREQ(r, TestDevices::DisplayName(0).c_str());
  CoTaskMemFree(l);
  CoTaskMemFree(r);
}

// ---- Processing

TEST_F(PagesTest, ProcessingEnablesTheCorrectionsByColorspace) {
  // The gamma, sharpness and level controls go with the three YUV formats and are disabled for
  // both RGB ones. The ITU conversion is offered for UYVY and YUY2 but not for HDYC, which is why
  // the two columns differ in that row alone.
  const struct {
    int colorspace;
    bool levels;
    bool itu;
  } cases[] = {{TWColorspace_UYVY, true, true},
               {TWColorspace_YUY2, true, true},
               {TWColorspace_HDYC, true, false},
               {TWColorspace_RGB24, false, false},
               {TWColorspace_RGB32, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "colour space " << c.colorspace);
    ASSERT_EQ(config->SetOutputFormat(640, 480, c.colorspace, 0, 0, 0), S_OK);
    // A new page for each format, because the controls are enabled according to the format found
    // when the page connects and activates.
    PageUnderTest p(CLSID_TWProcessingProperties);
    ASSERT_EQ(p.Connect(filter.Get()), S_OK);
    ASSERT_EQ(p.Activate(), S_OK);
    for (int id : {IDC_GAMMA, IDC_SHARPNESS, IDC_WHITELEVEL, IDC_BLACKLEVEL, IDC_RESET_LEVELS})
      EXPECT_EQ(p.Enabled(id), c.levels) << id;
    EXPECT_EQ(p.Enabled(IDC_CONVERT_TO_ITU), c.itu);
    // Flipping does not depend on the colour space, so these four boxes stay enabled in each case.
    for (int id : {IDC_FLIP_LEFT_H, IDC_FLIP_LEFT_V, IDC_FLIP_RIGHT_H, IDC_FLIP_RIGHT_V}) EXPECT_TRUE(p.Enabled(id));
  }
}

TEST_F(PagesTest, ProcessingShowsMovesResetsAndApplies) {
  // Gamma is kept as an integer in tenths: 12 is shown as 1.2, and moving the slider to 15 shows
  // 1.5. The other values are shown as they are, sign included.
  ASSERT_EQ(config->SetProcessing(12, 64, 20, -30, 0), S_OK);
  // The order is left horizontal, left vertical, right horizontal, right vertical, so the left
  // picture starts flipped horizontally and the right one vertically.
  ASSERT_EQ(config->SetFlips(1, 0, 0, 1), S_OK);
  PageUnderTest p(CLSID_TWProcessingProperties);
  ASSERT_EQ(p.Connect(filter.Get()), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  EXPECT_EQ(p.Text(IDC_GAMMA_VALUE), L"1.2");
  EXPECT_EQ(p.Text(IDC_SHARPNESS_VALUE), L"64");
  EXPECT_EQ(p.Text(IDC_WHITELEVEL_VALUE), L"20");
  EXPECT_EQ(p.Text(IDC_BLACKLEVEL_VALUE), L"-30");
  EXPECT_TRUE(p.Checked(IDC_FLIP_LEFT_H));
  EXPECT_TRUE(p.Checked(IDC_FLIP_RIGHT_V));

  p.MoveSlider(IDC_GAMMA, 15);
  EXPECT_EQ(p.Text(IDC_GAMMA_VALUE), L"1.5");
  p.MoveSlider(IDC_SHARPNESS, 256);
  EXPECT_EQ(p.Text(IDC_SHARPNESS_VALUE), L"256");
  // Resets the white and black levels only; the gamma of 15 and the sharpness of 256 set just
  // before must still be there after Apply.
  p.Click(IDC_RESET_LEVELS);
  EXPECT_EQ(p.Text(IDC_WHITELEVEL_VALUE), L"0");
  EXPECT_EQ(p.Text(IDC_BLACKLEVEL_VALUE), L"0");
  p.Click(IDC_CONVERT_TO_ITU);
  // Adds the left vertical flip to the two already set, turning 1, 0, 0, 1 into 1, 1, 0, 1.
  p.Click(IDC_FLIP_LEFT_V);
  ASSERT_EQ(p.page->IsPageDirty(), S_OK);
  ASSERT_EQ(p.page->Apply(), S_OK);

  int gamma, sharpness, white, black, itu, flips[4];
  ASSERT_EQ(config->GetProcessing(&gamma, &sharpness, &white, &black, &itu), S_OK);
  // Read back from the filter, not from the controls, to show that Apply carried over the moved
  // sliders, the reset levels and the new conversion flag together.
  EXPECT_EQ((std::vector<int>{gamma, sharpness, white, black, itu}), (std::vector<int>{15, 256, 0, 0, 1}));
  ASSERT_EQ(config->GetFlips(&flips[0], &flips[1], &flips[2], &flips[3]), S_OK);
  EXPECT_EQ((std::vector<int>(flips, flips + 4)), (std::vector<int>{1, 1, 0, 1}));
}

TEST_F(PagesTest, ProcessingForRgbAppliesTheValuesReadAtConnection) {
  ASSERT_EQ(config->SetOutputFormat(640, 480, TWColorspace_RGB24, 0, 0, 0), S_OK);
  // The five values all differ from 0, so a page that sent zeros for its disabled controls would
  // be noticed.
  ASSERT_EQ(config->SetProcessing(14, 32, 10, -10, 1), S_OK);
  PageUnderTest p(CLSID_TWProcessingProperties);
  ASSERT_EQ(p.Connect(filter.Get()), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  // The flip box still works for RGB, and clicking it gives Apply a change to carry out. The
  // corrections can't be edited in this format and have to reach the filter unchanged.
  p.Click(IDC_FLIP_RIGHT_H);
  ASSERT_EQ(p.page->Apply(), S_OK);
  int gamma, sharpness, white, black, itu;
  ASSERT_EQ(config->GetProcessing(&gamma, &sharpness, &white, &black, &itu), S_OK);
  EXPECT_EQ((std::vector<int>{gamma, sharpness, white, black, itu}), (std::vector<int>{14, 32, 10, -10, 1}));
}

// ---- Quality and About

TEST_F(PagesTest, QualityShowsCountersAndNoTimestampsOnAFreshFilterAndNeverBecomesDirty) {
  PageUnderTest p(CLSID_TWQualityProperties);
  ASSERT_EQ(p.Connect(filter.Get()), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  // With no frame delivered yet the counters are real zeros, whereas a timestamp does not exist
  // and is shown as n/a.
  for (int id : {IDC_FRAMES_PROCESSED, IDC_FRAMES_DROPPED1, IDC_FRAMES_DROPPED2}) EXPECT_EQ(p.Text(id), L"0");
  for (int id : {IDC_TIMESTAMP1, IDC_TIMESTAMP2, IDC_TIMESTAMP_DIFFERENCE}) EXPECT_EQ(p.Text(id), L"n/a");
  // The button acts on statistics and not on a setting, so the page stays clean and Apply succeeds
  // with nothing to write.
  p.Click(IDC_RESET_STATISTICS);
  EXPECT_EQ(p.page->IsPageDirty(), S_FALSE);
  EXPECT_EQ(p.page->Apply(), S_OK);
  EXPECT_EQ(p.site.dirtyNotifications, 0);
}

TEST(AboutText, ShowsAsManyVersionPartsAsAreSet) {
  const struct {
    unsigned v[4];
    const wchar_t* text;
  } cases[] = {{{1, 2, 0, 0}, L"Corvane Twinloom\nVersion 1.2"},
               {{1, 2, 3, 0}, L"Corvane Twinloom\nVersion 1.2.3"},
               {{1, 2, 0, 4}, L"Corvane Twinloom\nVersion 1.2.0.4"},
               {{1, 2, 3, 4}, L"Corvane Twinloom\nVersion 1.2.3.4"},
               {{0, 0, 0, 0}, L"Corvane Twinloom\nVersion 0.0"}};
  for (const auto& c : cases) EXPECT_EQ(AboutText(c.v[0], c.v[1], c.v[2], c.v[3]), c.text);
}

TEST_F(PagesTest, AboutShowsTheLibrarysProductVersion) {
  PageUnderTest p(CLSID_AboutProperties);
  ASSERT_EQ(p.Connect(filter.Get()), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  // Two parts only, so by the rule tested above the library's last two version numbers are zero.
  EXPECT_EQ(p.Text(IDC_NAME_AND_VERSION), L"Corvane Twinloom\nVersion 1.0");
  EXPECT_FALSE(p.Text(IDC_LEGAL_WARNING).empty());
}

TEST_F(PagesTest, OverlayAppliesToTheFilterWhichForgetsAnEmptiedImageWhenDestroyed) {
  PageUnderTest p(CLSID_TWOverlayProperties);
  ASSERT_EQ(p.Connect(filter.Get()), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  // A path is applied first and then emptied, so the filter has to replace a stored image and not
  // merely keep an initial blank.
  p.SetText(IDC_OVERLAY_IMAGE1, L"C:\\left.png");
  p.SelectCombo(IDC_OVERLAY_ALIGNMENT, TWOverlayPosition_RightBottom);
  ASSERT_EQ(p.page->Apply(), S_OK);
  p.SetText(IDC_OVERLAY_IMAGE1, L"");
  ASSERT_EQ(p.page->Apply(), S_OK);

  ComPtr<ITWOverlayConfig> overlay;
  ASSERT_EQ(filter->QueryInterface(IID_ITWOverlayConfig, overlay.AsVoidOut()), S_OK);
  OverlaySettings* record = nullptr;
  ASSERT_EQ(overlay->GetOverlay(0, &record), S_OK);
  // The cleared path is held as an empty string, not null, for as long as the filter lives.
  ASSERT_NE(record->Image1, nullptr);
  EXPECT_STREQ(record->Image1, L"");
  EXPECT_EQ(record->Position, TWOverlayPosition_RightBottom);
  // The record came from the filter's GetOverlay and goes back the same way, and the interface is
  // released at once because it would keep the filter alive below.
  overlay->FreeOverlaySettings(record);
  overlay.Reset();

  // The filter writes its settings when it is destroyed; an empty image path is deleted, not written.
  p.Deactivate();
  p.Disconnect();
  config.Reset();
  filter.Reset();
  HKEY key;
  // SetUp deleted this key, so finding it shows that the filter has written its settings.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Corvane\\Twinloom", 0, KEY_READ, &key), ERROR_SUCCESS);
  // With null for type, data and size the call only asks whether the value exists.
  EXPECT_EQ(RegQueryValueExW(key, L"OverlayImage1", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  // The size goes in as the room available, which is enough for the one DWORD expected.
  DWORD position = 0, size = sizeof(position);
  EXPECT_EQ(RegQueryValueExW(key, L"OverlayPosition", nullptr, nullptr, reinterpret_cast<BYTE*>(&position), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(position, static_cast<DWORD>(TWOverlayPosition_RightBottom));
  RegCloseKey(key);
}

// ---- With "Output 1" connected

struct ConnectedPagesTest : ::testing::Test {
  // The settings are written before the filter is added to the graph, and rendering then makes the
  // connection. Two different virtual cameras are configured, so the tests can tell left from
  // right.
  void SetUp() override {
    TestDevices::Get().ResetConfiguration();
    ChainSettings s;
    s.device1 = TestDevices::DisplayName(0);
    s.device2 = TestDevices::DisplayName(1);
    s.colorspace = TWColorspace_YUY2;
    WriteChainSettings(s);
    ASSERT_EQ(graph.AddTwinloom(), S_OK);
    ASSERT_EQ(graph.Render(), S_OK);
    ASSERT_EQ(graph.twinloom->QueryInterface(IID_ITWConfig, config.AsVoidOut()), S_OK);
  }
  void TearDown() override {
    config.Reset();
    DeleteSettingsKey();
  }
  CaptureGraph graph;
  ComPtr<ITWConfig> config;
};

// The pages a filter lists, by its output connection and the controls its cameras share.
std::vector<CLSID> ListedPages(IBaseFilter* filter) {
  ComPtr<ISpecifyPropertyPages> specify;
  CAUUID pages = {};
  std::vector<CLSID> list;
  // If the filter lacks the interface or GetPages fails, the list stays empty, and the comparison
  // in the calling test fails with the pages it expected.
  if (SUCCEEDED(filter->QueryInterface(IID_ISpecifyPropertyPages, specify.AsVoidOut())) &&
      SUCCEEDED(specify->GetPages(&pages))) {
    list.assign(pages.pElems, pages.pElems + pages.cElems);
    // The array is allocated by GetPages and freed by its caller, after the class identifiers have
    // been copied out.
    CoTaskMemFree(pages.pElems);
  }
  return list;
}

TEST(ListedPages, FollowTheConnectionAndTheControlsBothCamerasHave) {
  TestDevices::Get().ResetConfiguration();
  ChainSettings s;
  s.device1 = TestDevices::DisplayName(0);
  s.device2 = TestDevices::DisplayName(1);
  s.colorspace = TWColorspace_YUY2;
  WriteChainSettings(s);
  // The camera control and image pages each appear only if both cameras offer that kind of
  // control, so the third case loses the camera page although the left camera has those controls.
  // The vectors are compared element by element, which fixes the order of the pages as well.
  const struct {
    const char* what;
    bool leftImage, leftCamera, rightImage, rightCamera;
    std::vector<CLSID> connected;
  } cases[] = {
      {"both kinds on both", true, true, true, true,
       {CLSID_TWOutputProperties, CLSID_TWProcessingProperties, CLSID_TWCameraControlProperties,
        CLSID_TWProcAmpProperties, CLSID_TWOverlayProperties, CLSID_TWQualityProperties, CLSID_AboutProperties}},
      {"image controls only", true, false, true, false,
       {CLSID_TWOutputProperties, CLSID_TWProcessingProperties, CLSID_TWProcAmpProperties, CLSID_TWOverlayProperties,
        CLSID_TWQualityProperties, CLSID_AboutProperties}},
      {"camera controls on one side only", true, true, true, false,
       {CLSID_TWOutputProperties, CLSID_TWProcessingProperties, CLSID_TWProcAmpProperties, CLSID_TWOverlayProperties,
        CLSID_TWQualityProperties, CLSID_AboutProperties}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The controls on offer are set before the graph and its filter exist, and each case builds a
    // new graph so that nothing is carried over from the one before.
    ASSERT_EQ(TestDevices::Get().OfferControls(0, c.leftImage, c.leftCamera), S_OK);
    ASSERT_EQ(TestDevices::Get().OfferControls(1, c.rightImage, c.rightCamera), S_OK);
    CaptureGraph graph;
    ASSERT_EQ(graph.AddTwinloom(), S_OK);
    // Before rendering, the list is the same three pages whatever the cameras offer; the remaining
    // ones come with the connection.
    EXPECT_EQ(ListedPages(graph.twinloom.Get()),
              (std::vector<CLSID>{CLSID_TWOutputProperties, CLSID_TWOverlayProperties, CLSID_AboutProperties}));
    ASSERT_EQ(graph.Render(), S_OK);
    EXPECT_EQ(ListedPages(graph.twinloom.Get()), c.connected);
  }
  // The virtual devices are shared by all tests, so the controls taken away here are restored for
  // the next one.
  TestDevices::Get().ResetControls();
  DeleteSettingsKey();
}

TEST_F(ConnectedPagesTest, SourceActsOnlyOnTheOptions) {
  // Taken before the page touches anything, as the reference for the format that must not change
  // while the output is connected.
  Format before = OutputFormat(config.Get());
  PageUnderTest p(CLSID_TWOutputProperties);
  ASSERT_EQ(p.Connect(graph.twinloom.Get()), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  for (int id : {IDC_LEFT_DEVICE, IDC_RIGHT_DEVICE, IDC_COLORSPACE, IDC_WIDTH, IDC_HEIGHT, IDC_RENDER_AUDIO,
                 IDC_DEINTERLACE, IDC_DEFAULT_FRAMERATE, IDC_FRAMERATE})
    EXPECT_FALSE(p.Enabled(id)) << id;
  for (int id : {IDC_LEFT_PROPERTIES, IDC_RIGHT_PROPERTIES, IDC_IGNORE_TIMESTAMPS, IDC_SYNCHRONIZE_TAPES,
                 IDC_LOCK_PROPERTIES})
    EXPECT_TRUE(p.Enabled(id)) << id;
  // Setting the text from code works even on a disabled edit. The 320 therefore reaches the
  // control, and the checks below show that Apply leaves it out.
  p.SetText(IDC_WIDTH, L"320");
  // This option stays editable during a connection, and it shows that Apply did run and was not
  // skipped altogether.
  p.Click(IDC_LOCK_PROPERTIES);
  ASSERT_EQ(p.page->Apply(), S_OK);
  Format after = OutputFormat(config.Get());
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.height, before.height);
  EXPECT_EQ(after.colorspace, before.colorspace);
  EXPECT_EQ(Options(config.Get()) & TWOption_SuspendMirroring, TWOption_SuspendMirroring);
}

TEST_F(ConnectedPagesTest, QualityFollowsTheFramesWhileTheyFlow) {
  PageUnderTest p(CLSID_TWQualityProperties);
  // Connected and activated before the graph runs, so the page has to pick up the counters by
  // refreshing itself and not from its first display.
  ASSERT_EQ(p.Connect(graph.twinloom.Get()), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  ASSERT_EQ(graph.Run(), S_OK);
  // The page refreshes from its own timer: pump its messages until the counter moves.
  bool counted = WaitUntil(
      [&] {
        // The null window in the call below takes messages for any window of this thread, the
        // page's dialog included. Timer messages come through this queue, so without the loop the
        // text would not change.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        // Both conditions are needed, because the timestamp is examined next and must no longer
        // read n/a. The counter's text is converted to a number, and text without digits gives 0.
        return _wtoi(p.Text(IDC_FRAMES_PROCESSED).c_str()) > 0 && p.Text(IDC_TIMESTAMP1) != L"n/a";
      },
      10000);
  EXPECT_TRUE(counted) << "frames processed: " << testing::PrintToString(p.Text(IDC_FRAMES_PROCESSED));
  // A real timestamp carries its unit, which sets it apart from the placeholder.
  EXPECT_NE(p.Text(IDC_TIMESTAMP1).find(L" ms"), std::wstring::npos);
  ASSERT_EQ(graph.Stop(), S_OK);
}

TEST_F(ConnectedPagesTest, ImageSettingsSliderReachesTheLeftCameraAndThroughMirroringTheRight) {
  constexpr long kBrightness = 0;  // record index and property id of the first row
  ASSERT_EQ(graph.Run(), S_OK);
  PageUnderTest p(CLSID_TWProcAmpProperties);
  ASSERT_EQ(p.Connect(graph.twinloom.Get()), S_OK);
  ASSERT_EQ(p.Activate(), S_OK);
  // Confirms that row 1 is the brightness row before its slider is moved, as the camera values are
  // read by the brightness index.
  ASSERT_EQ(p.Text(DEVICE_CONTROL_ID(1, DEVICE_CONTROL_NAME)), L"Brightness:");
  // The right camera follows only when this row's box is checked. The state found is remembered so
  // that it can be put back at the end.
  const bool syncWasOff = !p.Checked(DEVICE_CONTROL_ID(1, DEVICE_CONTROL_SYNC));
  if (syncWasOff) p.Click(DEVICE_CONTROL_ID(1, DEVICE_CONTROL_SYNC));

  const long before = TestDevices::Get().ControlValue(0, twdev::TwDevKindProcAmp, kBrightness);
  // The target must differ from the present value, or the wait would succeed without the slider
  // having done anything: 77 as a rule, 78 if the camera is already at 77.
  const long wanted = before == 77 ? 78 : 77;
  p.MoveSlider(DEVICE_CONTROL_ID(1, DEVICE_CONTROL_SLIDER), wanted);
  EXPECT_EQ(p.Text(DEVICE_CONTROL_ID(1, DEVICE_CONTROL_VALUE)), std::to_wstring(wanted));
  // The cameras are polled, as the new value need not have arrived when MoveSlider returns. The
  // left one is checked first, being the one the slider sets directly; the right one receives the
  // value through mirroring.
  EXPECT_TRUE(WaitUntil([&] { return TestDevices::Get().ControlValue(0, twdev::TwDevKindProcAmp, kBrightness) == wanted; },
                        5000))
      << "left camera";
  EXPECT_TRUE(WaitUntil([&] { return TestDevices::Get().ControlValue(1, twdev::TwDevKindProcAmp, kBrightness) == wanted; },
                        5000))
      << "right camera, through mirroring";
  // The per-property options live in the user's registry: leave them as they were.
  if (syncWasOff) p.Click(DEVICE_CONTROL_ID(1, DEVICE_CONTROL_SYNC));
  // The page lets the filter go while the graph is still running, and the graph is stopped
  // afterwards.
  p.Deactivate();
  p.Disconnect();
  ASSERT_EQ(graph.Stop(), S_OK);
}

}  // namespace
