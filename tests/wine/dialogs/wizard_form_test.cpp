// The configuration wizard driven by its controls' messages: the virtual cameras in the device boxes,
// the common formats, the frame-rate check, the choices of a finished wizard; a source of made-up
// devices for the cases the virtual cameras do not have.
#include <gtest/gtest.h>

#include "app/ui/wizard_form.h"
#include "dialogs_environment.h"
#include "support/message_box_watcher.h"
#include "test_devices_client.h"

namespace {

// Reads the rows from top to bottom, so one comparison with an expected vector checks the texts,
// their order and their number together.
std::vector<std::wstring> FormatRows(TConfigWizardForm& form) {
    std::vector<std::wstring> rows;
    for (int i = 0; i < form.FormatListView->Count(); ++i) rows.push_back(form.FormatListView->ItemText(i));
    return rows;
}

// Asks the window itself with BM_GETCHECK, so the answer is the state on screen after a real click
// and not a value kept by the form.
bool Checked(TWinControl* box) { return SendMessageW(box->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Devices without a system behind them: names and format lists only.
TCaptureDeviceSource MadeUpDevices(std::vector<std::pair<std::wstring, TWizardFormatList>> devices) {
    // Both lambdas hold this one list through a shared pointer. The parameter is gone once the
    // function returns, while the source may be copied and called much later, as in the cancel
    // test, which passes one source to three wizards.
    auto shared = std::make_shared<decltype(devices)>(std::move(devices));
    return {[shared] {
                TWizardDeviceList list;
                // The null second member is the missing moniker. The wizard can list and pair such
                // a device, but its finished choice has an empty device string.
                for (const auto& device : *shared) list.push_back({device.first, nullptr});
                return list;
            },
            [shared](const TWizardDevice& device) {
                // Looks the device up by name, so of two entries with one name the first answers
                // for both; an unknown name gets an empty format list.
                for (const auto& entry : *shared)
                    if (entry.first == device.Name) return entry.second;
                return TWizardFormatList{};
            }};
}

// Gives two virtual cameras known format lists before each test and resets them afterwards.
// GoogleTest runs TearDown even when an assertion in SetUp fails, so a half-done configuration
// does not reach the next test.
class WizardWithCameras : public ::testing::Test {
protected:
    void SetUp() override {
        // Three formats are common to both lists but stand in a different order in each, and UYVY
        // 800x600 is offered by camera 0 alone. Page 2 must therefore build the intersection and
        // rank it itself; copying either list would give other rows.
        ASSERT_EQ(TestDevices::Get().Configure(0, L"YUY2 320x240; RGB24 640x480; YUY2 640x480; UYVY 800x600"), S_OK);
        ASSERT_EQ(TestDevices::Get().Configure(1, L"YUY2 640x480; RGB24 640x480; YUY2 320x240"), S_OK);
    }
    void TearDown() override { TestDevices::Get().ResetConfiguration(); }
};

TEST_F(WizardWithCameras, LeadsThroughTheFourPagesToTheChoices) {
    // Stands before the form so that it also sees boxes raised while the wizard is built and
    // shown.
    MessageBoxWatcher boxes;
    TConfigWizardForm form(nullptr);
    form.Show();
    EXPECT_EQ(form.Text(), L"Configuration Wizard");
    EXPECT_EQ(form.HeaderLabel->Text(),
              L"This wizard will guide you thru the configuration of the Twinloom capture driver.");
    EXPECT_EQ(form.NextButton->Text(), L"&Next >");
    EXPECT_EQ(form.BackButton->Text(), L"<  &Back");
    EXPECT_EQ(form.CancelButton->Text(), L"&Cancel");
    EXPECT_FALSE(form.BackButton->Enabled());

    // Page 1: every virtual camera in both boxes, never the stereo device itself.
    const std::vector<std::wstring> left = ComboEntries(form.LeftDeviceComboBox->Handle());
    EXPECT_EQ(left, ComboEntries(form.RightDeviceComboBox->Handle()));
    EXPECT_NE(std::find(left.begin(), left.end(), L"Virtual Camera A"), left.end());
    EXPECT_EQ(std::find(left.begin(), left.end(), L"Twinloom"), left.end());
    // With at least two devices present the boxes start on different entries, 0 on the left and 1
    // on the right.
    EXPECT_EQ(form.LeftDeviceComboBox->ItemIndex(), 0);
    EXPECT_EQ(form.RightDeviceComboBox->ItemIndex(), 1);
    // Chosen by text, because other capture devices on the system may shift the cameras' positions
    // in the list.
    ChooseComboEntry(form.LeftDeviceComboBox->Handle(), L"Virtual Camera A");
    // Camera B's name is shared by two devices: the first one is camera 1.
    ChooseComboEntry(form.RightDeviceComboBox->Handle(), L"Virtual Camera B");
    EXPECT_TRUE(form.NextButton->Enabled());
    Screenshot(form.Handle(), L"wizard_page1_devices");

    // Page 2: the formats both offer, ranked; the first one selected.
    Click(form.NextButton->Handle());
    // An assertion that ends the test: everything below reads controls of page 2 and would only
    // add misleading failures on another page.
    ASSERT_EQ(form.Page, 2);
    EXPECT_TRUE(form.FormatPanel->Visible());
    EXPECT_FALSE(form.DevicesPanel->Visible());
    // YUY2 ranks before RGB 24, and within YUY2 the larger picture comes first. UYVY 800x600 is
    // absent because only the left camera offers it.
    EXPECT_EQ(FormatRows(form), (std::vector<std::wstring>{L"YUY2, 640 x 480 pixels, 16 bits per pixel",
                                                           L"YUY2, 320 x 240 pixels, 16 bits per pixel",
                                                           L"RGB 24, 640 x 480 pixels, 24 bits per pixel"}));
    EXPECT_EQ(form.FormatListView->Selected(), 0);
    Screenshot(form.Handle(), L"wizard_page2_formats");
    // Without a selected format there is nothing to finish with.
    form.FormatListView->SetSelected(-1);
    EXPECT_FALSE(form.NextButton->Enabled());
    form.FormatListView->SetSelected(0);
    EXPECT_TRUE(form.NextButton->Enabled());

    // Page 3: the preferred frame rate must be a usable number.
    Click(form.NextButton->Handle());
    ASSERT_EQ(form.Page, 3);
    EXPECT_TRUE(Checked(form.DefaultFramerateRadioButton));
    EXPECT_TRUE(form.CustomFramerateRadioButton->Enabled());
    EXPECT_EQ(ComboEntries(form.FramerateComboBox->Handle()),
              (std::vector<std::wstring>{L"30", L"29.97", L"25", L"24", L"15", L"10", L"7.5", L"5", L"3.75"}));
    // The list is filled but nothing is entered, so switching to the custom rate without typing is
    // the first refused case below.
    EXPECT_EQ(form.FramerateComboBox->Text(), L"");
    Screenshot(form.Handle(), L"wizard_page3_framerate");
    // The rate is checked only with this button chosen: the next test passes page 3 on the default
    // rate with the box left empty.
    Click(form.CustomFramerateRadioButton->Handle());
    EXPECT_FALSE(Checked(form.DefaultFramerateRadioButton));
    // Empty, not a number, zero and negative: each keeps page 3 and raises exactly one message.
    // The watcher is cleared first in each round, so the comparison sees that attempt's box alone.
    for (const wchar_t* refused : {L"", L"abc", L"0", L"-25"}) {
        boxes.Clear();
        form.FramerateComboBox->SetText(refused);
        Click(form.NextButton->Handle());
        EXPECT_EQ(form.Page, 3) << testing::PrintToString(std::wstring(refused));
        EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"Please enter a valid frame rate!"});
    }
    form.FramerateComboBox->SetText(L"29.97");
    Click(form.FlipRightVerticallyCheckBox->Handle());
    boxes.Clear();
    Click(form.NextButton->Handle());
    ASSERT_EQ(form.Page, 4);
    EXPECT_TRUE(boxes.Texts().empty());

    // Page 4: "Ignore timestamps" is checked whenever the page shows.
    EXPECT_EQ(form.NextButton->Text(), L"&Finish");
    EXPECT_TRUE(Checked(form.TimestampsCheckBox));
    EXPECT_EQ(form.SyncTapesCheckBox->Text(), L"Synchonized tape playback");
    // The box starts unchecked, so this one click is what makes SynchronizeTapes true in the
    // choices.
    Click(form.SyncTapesCheckBox->Handle());
    Screenshot(form.Handle(), L"wizard_page4_options");
    Click(form.NextButton->Handle());
    // The form was opened with Show and not modally, so it still exists after Finish and its
    // choices can be read from it.
    EXPECT_EQ(form.ModalResult, mrOk);

    const TWizardChoices choices = form.Choices();
    // Devices are returned by display name and not by the caption in the box. Only that tells the
    // two devices called "Virtual Camera B" apart and proves that the first of them was taken.
    EXPECT_EQ(choices.Device1, TestDevices::DisplayName(0));
    EXPECT_EQ(choices.Device2, TestDevices::DisplayName(1));
    EXPECT_EQ(choices.Width, 640);
    EXPECT_EQ(choices.Height, 480);
    // The first row, YUY2, was selected; its colour space number is 1, while the UYVY wizard at
    // the end yields 0.
    EXPECT_EQ(choices.Colorspace, 1);
    // A frame's duration in units of 100 ns: 10,000,000 / 29.97 gives 333667.
    EXPECT_EQ(choices.Framerate, 333667);
    EXPECT_TRUE(choices.FlipRightVertically);
    EXPECT_FALSE(choices.FlipLeftHorizontally);
    // The field is the reverse of the check box: "Ignore timestamps" is still checked, so
    // timestamps are not used.
    EXPECT_FALSE(choices.UseTimestamps);
    EXPECT_TRUE(choices.SynchronizeTapes);
    EXPECT_FALSE(choices.RenderAudio);
}

TEST_F(WizardWithCameras, BackKeepsTheDevicesAndShowingPageFourChecksIgnoreTimestampsAgain) {
    MessageBoxWatcher boxes;
    TConfigWizardForm form(nullptr);
    form.Show();
    ChooseComboEntry(form.LeftDeviceComboBox->Handle(), L"Virtual Camera B");
    ChooseComboEntry(form.RightDeviceComboBox->Handle(), L"Virtual Camera A");
    // Pages 1 to 4 with the first format and the default frame rate, so no page has a reason to
    // refuse.
    for (int i = 0; i < 3; ++i) Click(form.NextButton->Handle());
    ASSERT_EQ(form.Page, 4);
    // The box is checked when the page appears, so the click clears it.
    Click(form.TimestampsCheckBox->Handle());
    EXPECT_FALSE(Checked(form.TimestampsCheckBox));
    // Going back to page 3 and forward again shows page 4 anew, which sets the check and drops the
    // user's change.
    Click(form.BackButton->Handle());
    Click(form.NextButton->Handle());
    EXPECT_TRUE(Checked(form.TimestampsCheckBox));
    for (int i = 0; i < 3; ++i) Click(form.BackButton->Handle());
    ASSERT_EQ(form.Page, 1);
    // The caption must return from "&Finish" once page 4 is left.
    EXPECT_EQ(form.NextButton->Text(), L"&Next >");
    EXPECT_EQ(form.LeftDeviceComboBox->Text(), L"Virtual Camera B");
    EXPECT_EQ(form.RightDeviceComboBox->Text(), L"Virtual Camera A");
    EXPECT_TRUE(boxes.Texts().empty());
    Screenshot(form.Handle(), L"wizard_page1_again");
}

TEST(Wizard, WithoutDevicesItSaysSoAndNextStaysDisabled) {
    MessageBoxWatcher boxes;
    // The source does return one device, but it is the stereo device itself, which the wizard
    // leaves out. A list that is empty only after this filtering must also give the message.
    TConfigWizardForm form(nullptr, MadeUpDevices({{L"Twinloom", {}}}));
    form.Show();
    EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"No capture devices found!"});
    EXPECT_EQ(form.LeftDeviceComboBox->Count(), 0);
    EXPECT_FALSE(form.NextButton->Enabled());
    Click(form.NextButton->Handle());
    EXPECT_EQ(form.Page, 1);
    // Enter presses the default button even while it is disabled: the page stays.
    form.NextButton->Click();
    EXPECT_EQ(form.Page, 1);
}

TEST(Wizard, OneDeviceIsNoPairNextWaitsForARightDevice) {
    MessageBoxWatcher boxes;
    TConfigWizardForm form(nullptr, MadeUpDevices({{L"Left Cam", {{FourCCOf("YUY2"), 640, 480, 16}}}}));
    form.Show();
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(form.LeftDeviceComboBox->ItemIndex(), 0);
    // The right box would start on entry 1, which does not exist here, so it has no selection and
    // Next stays disabled.
    EXPECT_EQ(form.RightDeviceComboBox->ItemIndex(), -1);
    EXPECT_FALSE(form.NextButton->Enabled());
    form.NextButton->Click();
    EXPECT_EQ(form.Page, 1);
    // Next asks for a choice on both sides, not for two different devices: the same camera may
    // serve as left and right.
    ChooseComboEntry(form.RightDeviceComboBox->Handle(), L"Left Cam");
    EXPECT_TRUE(form.NextButton->Enabled());
}

TEST(Wizard, DvDevicesGetDecodedFormatsAndNoFrameRate) {
    MessageBoxWatcher boxes;
    const TWizardFormatList dv{{FourCCOf("dvsd"), 720, 480, 24}};
    TConfigWizardForm form(nullptr, MadeUpDevices({{L"DV Left", dv}, {L"DV Right", dv}}));
    form.Show();
    Click(form.NextButton->Handle());
    ASSERT_EQ(form.Page, 2);
    // Each device offers a single DV format, yet eight rows appear: the page lists what the
    // decoded picture can be, from 720 x 480 down to 360 x 240, with the bit depth of each decoded
    // format instead of the 24 given above.
    EXPECT_EQ(form.FormatListView->Count(), 8);
    EXPECT_EQ(form.FormatListView->ItemText(0), L"YUY2, 720 x 480 pixels, 16 bits per pixel");
    EXPECT_EQ(form.FormatListView->ItemText(7), L"RGB 24, 360 x 240 pixels, 24 bits per pixel");
    Click(form.NextButton->Handle());
    ASSERT_EQ(form.Page, 3);
    EXPECT_FALSE(form.DefaultFramerateRadioButton->Enabled());
    EXPECT_FALSE(form.CustomFramerateRadioButton->Enabled());
    EXPECT_FALSE(form.FramerateComboBox->Enabled());
    // Only the frame rate is closed to DV devices; the flip options on the same page stay usable.
    EXPECT_TRUE(form.FlipLeftHorizontallyCheckBox->Enabled());
}

TEST(Wizard, CancelEscapeAndCloseBoxEndTheModalWizardWithoutChoices) {
    MessageBoxWatcher boxes;
    const TWizardFormatList formats{{FourCCOf("YUY2"), 640, 480, 16}};
    auto source = MadeUpDevices({{L"Left Cam", formats}, {L"Right Cam", formats}});
    const std::pair<const char*, std::function<void(HWND)>> ends[] = {
        {"Cancel", [](HWND wizard) { Click(FindWindowExW(wizard, nullptr, L"Button", L"&Cancel")); }},
        {"Escape", [](HWND wizard) {
             // Posted and not sent, so that the key passes through the modal loop, where dialog
             // keys are handled. It goes to the focused control as a real key press would, or to
             // the wizard if nothing has the focus.
             PostMessageW(GetFocus() ? GetFocus() : wizard, WM_KEYDOWN, VK_ESCAPE, 0);
         }},
        {"close box", [](HWND wizard) { PostMessageW(wizard, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& [name, end] : ends) {
        TWizardChoices choices;
        // A marker that must survive: a cancelled wizard may not write to the caller's choices.
        choices.Device1 = L"untouched";
        bool shown = false;
        // Set up before the call below, which does not return until the wizard closes. The copy
        // "end = end" is needed because a lambda could not capture a structured binding directly
        // before C++20.
        InsideModalLoop inside([&, end = end] {
            // RunConfigWizard creates the form itself, so the test has no handle and finds the
            // window by class and caption.
            HWND wizard = FindWindowW(L"TConfigWizardForm", L"Configuration Wizard");
            shown = wizard && IsWindowVisible(wizard);
            if (wizard) end(wizard);
        });
        EXPECT_FALSE(RunConfigWizard(nullptr, choices, source)) << name;
        EXPECT_TRUE(shown) << name;
        EXPECT_EQ(choices.Device1, L"untouched") << name;
    }
}

TEST(Wizard, FinishedModalWizardFillsAConfiguration) {
    MessageBoxWatcher boxes;
    const TWizardFormatList formats{{FourCCOf("UYVY"), 720, 576, 16}};
    // The starting values differ from the expected results, so each checked field shows whether it
    // was written; Gamma alone is expected to keep its value.
    struct Config {
        std::wstring Device1 = L"x", Device2 = L"x";
        int Width = 320, Height = 240, Colorspace = 1;
        int64_t Framerate = 5;
        int Gamma = 17;
        bool FlipLeftHorizontally = true, FlipLeftVertically = true, FlipRightHorizontally = true,
             FlipRightVertically = true, UseTimestamps = true, SynchronizeTapes = true, RenderAudio = true,
             Deinterlace = true;
    } config;
    InsideModalLoop inside([] {
        HWND wizard = FindWindowW(L"TConfigWizardForm", L"Configuration Wizard");
        // The fourth caption differs because page 4 renames the button. The first format and the
        // default rate are accepted as they stand.
        for (const wchar_t* caption : {L"&Next >", L"&Next >", L"&Next >", L"&Finish"})
            Click(FindWindowExW(wizard, nullptr, L"Button", caption));
    });
    ASSERT_TRUE(ExecuteConfigWizard(config, nullptr, MadeUpDevices({{L"Left Cam", formats}, {L"Right Cam", formats}})));
    EXPECT_EQ(config.Width, 720);
    EXPECT_EQ(config.Height, 576);
    EXPECT_EQ(config.Colorspace, 0);
    EXPECT_EQ(config.Framerate, 0) << "the default frame rate";
    EXPECT_EQ(config.Gamma, 17) << "processing values are not the wizard's";
    EXPECT_FALSE(config.FlipLeftHorizontally);
    EXPECT_FALSE(config.UseTimestamps);
    EXPECT_FALSE(config.Deinterlace);
    EXPECT_EQ(config.Device1, L"") << "made-up devices have no moniker";
}

}  // namespace
